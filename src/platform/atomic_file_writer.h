#pragma once
// Replacing whole files without ever leaving a half-written one (the share
// rules are in file_io.h).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace rq {

// Writes a whole file so that a failure never leaves a half-written file:
// the bytes go to a temporary file in the target's folder, which replaces the
// target only in commit() after a full write and fsync. The target's
// permissions are kept when it exists; a target that is a symbolic link has
// the file it leads to replaced, but a link is followed only where the
// kernel's protected_symlinks rule would follow it (else code 5). Destroying
// an uncommitted writer removes the temporary file. Opening checks the target
// the way an in-place rewrite would fail: read-only (by its mode bits, also
// for root) or a folder gives 5, a missing folder 3, another process's lock 32.
//
// The temporary file ".<name>.rowquill-XXXXXX.tmp" (temp_names.h) carries a
// write lock until the rename; opening a writer first removes the files of
// that form for the same name that are provably ours and that nobody holds
// (left by a writer that was killed). No file of any other name is touched.
//
// commit() throws Interrupted (interrupt.h) instead of renaming when a caught
// signal is pending, so an interrupted run keeps the old file.
//
// A target that is standard output ("-", /dev/stdout, /proc/self/fd/1, or
// another of our descriptors reached that way) is written as a stream to
// that descriptor: nothing is replaced and commit() only flushes.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Buffered; every underlying write() is checked against its length.
    void write(std::string_view bytes);
    void write(const char* bytes, std::size_t n) { write(std::string_view(bytes, n)); }
    void commit();
    bool isStream() const noexcept;
    const std::string& target() const noexcept { return target_; }

    // True when a writer of `target` could make its temporary file beside
    // it and take it away again: one is made there, by the writer's own name
    // rule and calls, and removed. What the folder's permissions say is not
    // always what creating a file meets (an immutable folder, a share or a
    // synced folder that refuses new files, a folder where files can be
    // added but never removed or renamed over). A probe killed between the
    // two leaves a name of the writer's form, which the next writer of
    // `target` sweeps away; one that cannot be removed stays.
    static bool canCreateBeside(const std::string& target);

private:
    // The system's side (posix/ and win32/atomic_file_writer.cpp): its
    // state and its system calls, which the shared half
    // (atomic_file_writer.cpp) makes in this order. Its failures remove the
    // temporary file before they throw.
    struct Impl;
    struct ImplDelete {
        void operator()(Impl* impl) const noexcept;
    };
    static Impl* newImpl(const std::string& target);
    // Opening: where the bytes go (true for a stream, which needs nothing
    // more); the folder the new file is made in, which must be one; the
    // existing target, refused or held for writing; the temporary files of
    // killed writes, removed; the new temporary file.
    bool resolveStream();
    std::string checkFolder();
    void holdExisting();
    void sweepTemporaries(const std::string& folder);
    void makeTemporary(const std::string& folder);
    void writeThrough(const char* bytes, std::size_t n);
    // Committing: the temporary file on the disk and closed, then moved
    // over the target (or removed, when an interrupt comes between).
    void closeTemporary();
    void discardTemporary() noexcept;
    void moveIntoPlace();
    // Shared (atomic_file_writer.cpp): the opening's and the commit's
    // order, the buffer and the writer's state.
    void replaceTarget();
    void flushBuffer();
    void checkUsable() const;
    template <typename Step>
    void remembering(Step step);

    std::string target_;
    std::unique_ptr<Impl, ImplDelete> impl_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    int failedCode_ = 0;  // a failed writer keeps failing with its code
    bool committed_ = false;
};

// True when both names lead to the same file (device and inode); the second
// may also be a stream target (see AtomicFileWriter). False when either
// cannot be examined.
bool isSameFile(const std::string& a, const std::string& b);

// True when a write to `target` would go to one of our descriptors as a
// stream (see AtomicFileWriter).
bool isStreamTarget(const std::string& target);

// Writes `bytes` as the whole content of `path` through AtomicFileWriter.
void writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace rq

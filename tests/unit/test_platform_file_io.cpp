/*
 * Checks whole-file reading, the locked read and the atomic writer against real files in scratch
 * folders: the bytes, the permissions, what is left in the folder and the number carried by
 * EInOutError. codeOf turns a thrown error into a plain integer so that tables of cases can
 * compare it, and codeOfGuarded adds a hang guard for paths that may block. ForeignLock plays the
 * other program and has to stay in scope while the call under test runs. The writer tests list the
 * folder as well as reading the target, because a temporary file left behind counts as a failure
 * too.
 */
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "platform/io_error.h"
#include "HangGuard.h"
#include "TestFiles.h"

namespace rq {
namespace {

using testing::junkBytes;
using testing::listFolder;
using testing::modeOf;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

// The I/O code `fn` throws, or 0 when it returns normally.
int codeOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EInOutError& e) {
        // Other exception types pass through, so an unexpected kind of failure is not mistaken for
        // a code.
        return e.code();
    }
    return 0;
}

// The I/O code of `fn`, failing the run (instead of hanging it) when a call
// blocks, as opening a FIFO for reading would.
int codeOfGuarded(const std::function<void()>& fn) {
    // Matches neither success (0) nor a code in the tables, so a result that was never assigned
    // cannot pass.
    int code = -1;
    testing::doesNotHang([&] { code = codeOf(fn); });
    return code;
}

// Another open file description with an OFD lock on `path`: it conflicts with
// the code under test as another process's lock would.
class ForeignLock {
public:
    ForeignLock(const std::string& path, short type) {
        // The kernel wants a descriptor open for reading for a read lock and one open for writing
        // for a write lock.
        fd_ = ::open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
        // The zeroed fields matter: l_start and l_len of 0 cover the whole file however long it
        // grows, and OFD commands require l_pid to be 0.
        struct flock lk {};
        lk.l_type = type;
        lk.l_whence = SEEK_SET;
        // F_OFD_SETLK returns at once instead of waiting. A classic F_SETLK lock belongs to the
        // process and would not conflict with the code under test. ADD_FAILURE is used because the
        // ASSERT macros return, which a constructor does not allow.
        if (fd_ < 0 || ::fcntl(fd_, F_OFD_SETLK, &lk) != 0) ADD_FAILURE() << "lock not taken";
    }
    // Closing the one descriptor of this open file description drops the lock, so the end of the
    // scope is the moment of release.
    ~ForeignLock() { ::close(fd_); }

private:
    int fd_ = -1;
};

// ---- reading ----------------------------------------------------------------

TEST(ReadWholeFile, ReturnsEveryByte) {
    ScratchDir dir;
    const struct {
        const char* name;
        // A std::string rather than a C string, since the contents include zero bytes and are
        // compared by length.
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"line ends and control bytes", std::string("a\r\nb\rc\n\x1a\0d", 11)},
        {"all byte values", junkBytes(4096, 1)},
        // Larger than any single read chunk, not a multiple of one.
        {"several megabytes", junkBytes((3u << 20) + 12345, 2)},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        writeFile(path, c.bytes);
        const ByteBuffer buf = readWholeFile(path);
        EXPECT_EQ(buf.size(), c.bytes.size()) << c.name;
        // EXPECT_TRUE on the comparison keeps megabytes of junk out of the failure message, which
        // EXPECT_EQ would print.
        EXPECT_TRUE(buf.view() == c.bytes) << c.name;
    }
}

TEST(ReadWholeFile, ReadsFilesThatReportNoSize) {
    // /proc files are regular files of size 0 that still hold text.
    const ByteBuffer buf = readWholeFile("/proc/self/status");
    // A reader that trusted the reported size would return nothing here, so it has to read until
    // the end of the file. The values change between reads, hence the search for a fixed label.
    EXPECT_NE(buf.view().find("Pid:"), std::string_view::npos);
}

// One path that must be refused: `make` builds the obstacle in a fresh folder, and `code` is the
// error expected for it.
struct RefusedRead {
    const char* name;
    std::function<std::string(const ScratchDir&)> make;  // returns the path
    int code;
};

const std::vector<RefusedRead>& refusedReads() {
    // Built once and kept for the life of the program, so the returned reference stays valid. The
    // lambdas capture nothing and get their folder as an argument.
    static const std::vector<RefusedRead> cases = {
        {"missing file", [](const ScratchDir& d) { return d / "missing.csv"; }, 2},
        {"missing folder", [](const ScratchDir& d) { return d / "nofolder/a.csv"; }, 3},
        {"through a file",
         [](const ScratchDir& d) {
             writeFile(d / "plain", "x");
             return d / "plain/a.csv";
         },
         3},
        {"empty name", [](const ScratchDir&) { return std::string(); }, 3},
        {"name too long", [](const ScratchDir& d) { return d / std::string(300, 'n'); }, 3},
        {"folder", [](const ScratchDir& d) { return d.path(); }, 5},
        {"no read permission (also for root)",
         [](const ScratchDir& d) {
             // Root may open a file of mode 0200 for reading, so code 5 for root as well means the
             // mode bits themselves have to be looked at.
             writeFile(d / "secret", "x");
             ::chmod((d / "secret").c_str(), 0200);
             return d / "secret";
         },
         5},
        {"fifo",
         [](const ScratchDir& d) {
             ::mkfifo((d / "fifo").c_str(), 0600);
             return d / "fifo";
         },
         5},
        {"character device", [](const ScratchDir&) { return std::string("/dev/zero"); }, 5},
        {"link to a folder",
         [](const ScratchDir& d) {
             ::symlink(d.path().c_str(), (d / "dirlink").c_str());
             return d / "dirlink";
         },
         5},
    };
    return cases;
}

TEST(ReadWholeFile, RefusesWhatIsNoReadableRegularFile) {
    for (const auto& c : refusedReads()) {
        ScratchDir dir;
        const std::string path = c.make(dir);
        EXPECT_EQ(codeOfGuarded([&] { readWholeFile(path); }), c.code) << c.name;
        // The constructor alone must refuse, with the same code as readWholeFile, before anything
        // is read.
        EXPECT_EQ(codeOfGuarded([&] { LockedReadFile file(path); }), c.code) << c.name;
    }
}

TEST(ReadWholeFile, AnotherWritersLockIsASharingViolation) {
    ScratchDir dir;
    const std::string path = dir / "busy.csv";
    writeFile(path, "a,b\r\n");
    {
        ForeignLock writer(path, F_WRLCK);
        EXPECT_EQ(codeOf([&] { readWholeFile(path); }), 32);
        EXPECT_EQ(codeOf([&] { LockedReadFile file(path); }), 32);
    }
    {
        // A read lock still conflicts with an exclusive request, so this passes only if the reader
        // asks for a shared lock.
        ForeignLock reader(path, F_RDLCK);  // readers share
        EXPECT_EQ(readWholeFile(path).view(), "a,b\r\n");
    }
}

TEST(ReadWholeFile, InjectedFailuresReachTheCaller) {
    ScratchDir dir;
    const std::string path = dir / "a";
    writeFile(path, "abc");
    // The count starts at the arming: call 1 is the open, where EMFILE becomes 4. Below, call 3 is
    // the read, where EIO becomes 30.
    fault::arm(1, EMFILE);
    EXPECT_EQ(codeOf([&] { readWholeFile(path); }), 4);
    fault::arm(3, EIO);  // open, lock, then the read fails
    EXPECT_EQ(codeOf([&] { readWholeFile(path); }), 30);
    fault::disarm();
    EXPECT_EQ(readWholeFile(path).view(), "abc");
}

// ---- writing ----------------------------------------------------------------

TEST(AtomicFileWriter, NewFileGetsTheUsualPermissions) {
    ScratchDir dir;
    // A plain new file asks for 0666, and 0666 without the bits of 027 is the 0640 expected below.
    // The mask belongs to the whole process, so it is put back before the checks.
    const mode_t old = ::umask(027);
    writeWholeFile(dir / "new.twp", "data");
    ::umask(old);
    EXPECT_EQ(readFile(dir / "new.twp"), "data");
    EXPECT_EQ(modeOf(dir / "new.twp"), 0640u);
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"new.twp"});
}

TEST(AtomicFileWriter, ReplacingKeepsTheFilesPermissions) {
    // Some of these modes cannot come from plain creation: under a umask of 022, for example, 0666
    // would end up as 0644. The old mode has to be set on the replacement explicitly.
    for (const unsigned mode : {0600u, 0640u, 0604u, 0755u, 0666u}) {
        ScratchDir dir;
        const std::string path = dir / "f";
        // Longer than the new text, so an overwrite in place without truncation would leave a
        // visible tail.
        writeFile(path, "old contents, longer than the new");
        ::chmod(path.c_str(), mode);
        writeWholeFile(path, "new");
        EXPECT_EQ(readFile(path), "new") << std::oct << mode;
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"f"});
    }
}

TEST(AtomicFileWriter, ALinkHasItsTargetReplacedAndStaysALink) {
    ScratchDir dir;
    ::mkdir((dir / "real").c_str(), 0700);
    const struct {
        const char* name;
        // A relative target is resolved from the folder of the link, not from the current one:
        // "real/rel.twp" in <dir>/link-relative leads to <dir>/real/rel.twp.
        std::string linkTo;      // as stored in the link
        std::string targetPath;  // where the bytes must land
        bool targetExists;
    } cases[] = {
        {"absolute", dir / "real/abs.twp", dir / "real/abs.twp", true},
        {"relative", "real/rel.twp", dir / "real/rel.twp", true},
        {"dangling", "real/notyet.twp", dir / "real/notyet.twp", false},
    };
    for (const auto& c : cases) {
        const std::string link = dir / (std::string("link-") + c.name);
        if (c.targetExists) {
            writeFile(c.targetPath, "old");
            ::chmod(c.targetPath.c_str(), 0640);
        }
        ASSERT_EQ(::symlink(c.linkTo.c_str(), link.c_str()), 0);
        writeWholeFile(link, "new");
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and could not tell whether the link
        // was replaced by a file.
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name;
        EXPECT_EQ(readFile(c.targetPath), "new") << c.name;
        // A file first created through the dangling link gets a mode that depends on the umask, so
        // a fixed one is expected just for replaced targets.
        if (c.targetExists) {
            EXPECT_EQ(modeOf(c.targetPath), 0640u) << c.name;
        }
    }
    // A link to a link leads to the same file.
    ::symlink("link-absolute", (dir / "link2").c_str());
    writeWholeFile(dir / "link2", "newer");
    EXPECT_EQ(readFile(dir / "real/abs.twp"), "newer");
}

TEST(AtomicFileWriter, RefusedTargetsStayAsTheyWere) {
    const struct {
        const char* name;
        std::function<std::string(const ScratchDir&)> make;
        int code;
    } cases[] = {
        {"read-only file (also for root)",
         [](const ScratchDir& d) {
             // Renaming over a file needs rights on the folder, not on the file, so mode 0444
             // protects it only if the writer checks the target.
             writeFile(d / "ro.twp", "keep");
             ::chmod((d / "ro.twp").c_str(), 0444);
             return d / "ro.twp";
         },
         5},
        {"folder",
         [](const ScratchDir& d) {
             ::mkdir((d / "sub").c_str(), 0700);
             return d / "sub";
         },
         5},
        {"missing folder", [](const ScratchDir& d) { return d / "nofolder/x.twp"; }, 3},
        {"through a file",
         [](const ScratchDir& d) {
             writeFile(d / "plain", "keep");
             return d / "plain/x.twp";
         },
         3},
        {"read-only folder (also for root)",
         [](const ScratchDir& d) {
             ::mkdir((d / "rof").c_str(), 0500);
             return d / "rof/x.twp";
         },
         5},
        {"fifo",
         [](const ScratchDir& d) {
             ::mkfifo((d / "fifo").c_str(), 0600);
             return d / "fifo";
         },
         5},
        {"empty name", [](const ScratchDir&) { return std::string(); }, 3},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string path = c.make(dir);
        // Taken after the obstacle is set up and before the write, so the comparison also catches
        // a stray temporary file.
        const auto before = testing::folderSnapshot(dir.path());
        EXPECT_EQ(codeOfGuarded([&] { writeWholeFile(path, "new"); }), c.code) << c.name;
        EXPECT_EQ(testing::folderSnapshot(dir.path()), before) << c.name;
    }
}

TEST(AtomicFileWriter, AnotherProcesssLockIsASharingViolation) {
    // A shared lock is enough to stop the writer, since it needs the file exclusively.
    for (const short type : {short{F_RDLCK}, short{F_WRLCK}}) {
        ScratchDir dir;
        const std::string path = dir / "f";
        writeFile(path, "keep");
        ForeignLock other(path, type);
        EXPECT_EQ(codeOf([&] { writeWholeFile(path, "new"); }), 32);
        EXPECT_EQ(readFile(path), "keep");
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"f"});
    }
}

TEST(AtomicFileWriter, TheTargetIsLockedUntilCommit) {
    ScratchDir dir;
    const std::string path = dir / "f";
    writeFile(path, "old");
    {
        AtomicFileWriter w(path);
        w.write("new");
        // Both attempts come from the same process, so the writer's lock cannot be a classic
        // per-process one, which would let them through.
        EXPECT_EQ(codeOf([&] { readWholeFile(path); }), 32);
        EXPECT_EQ(codeOf([&] { AtomicFileWriter second(path); }), 32);
        w.commit();
    }
    EXPECT_EQ(readWholeFile(path).view(), "new");
}

TEST(AtomicFileWriter, WithoutCommitNothingChanges) {
    ScratchDir dir;
    const std::string path = dir / "f";
    writeFile(path, "old");
    {
        AtomicFileWriter w(path);
        w.write(junkBytes(3u << 20, 4));  // spills to the temporary file
        // The target and the temporary file. They share a folder, which keeps the final rename
        // within one file system.
        EXPECT_EQ(listFolder(dir.path()).size(), 2u);
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"f"});
}

TEST(AtomicFileWriter, PiecesOfEverySizeArriveInOrder) {
    ScratchDir dir;
    // More than twice the 8 MiB after which the disk is asked to start
    // writing, so that the bytes cross that step and end in a partial one.
    const std::string all = junkBytes((19u << 20) + 3, 5);
    // Small writes that fill the buffer unevenly, one larger than the buffer,
    // one that just misses fitting, and a tail.
    const std::size_t sizes[] = {1, 7, 4096, (1u << 20) - 1, 2, (2u << 20) + 11, 65536, 999};
    AtomicFileWriter w(dir / "f");
    std::size_t at = 0;
    for (std::size_t i = 0; at < all.size(); ++i) {
        const std::size_t n = std::min(sizes[i % std::size(sizes)], all.size() - at);
        w.write(all.data() + at, n);
        at += n;
    }
    w.commit();
    EXPECT_TRUE(readFile(dir / "f") == all);
}

TEST(AtomicFileWriter, FullDiskKeepsThePreviousFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    ScratchDir dir;
    const std::string mnt = dir / "small";
    ::mkdir(mnt.c_str(), 0700);
    // 64 KiB holds the 8 bytes of the old file but not the 256 KiB written over it, so space runs
    // out partway.
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount tmpfs: " << std::strerror(errno);
    const std::string path = mnt + "/project.twp";
    writeFile(path, "previous");
    const int code = codeOf([&] { writeWholeFile(path, junkBytes(256u << 10, 7)); });
    // Collected before the unmount because the files vanish with the tmpfs; the checks come after
    // it, so the mount is gone whatever they find.
    const std::string after = readFile(path);
    const auto names = listFolder(mnt);
    ::umount(mnt.c_str());
    EXPECT_EQ(code, 101);
    EXPECT_EQ(after, "previous");
    EXPECT_EQ(names, std::vector<std::string>{"project.twp"});
}

}  // namespace
}  // namespace rq

// The temporary files of the whole-file writer, on both systems: their
// names, and the sweep of those a killed write left, which must remove only
// files that are provably the writer's own and never a file of anyone else
// that lies beside the target (a backup, a copy tool's file in progress).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/atomic_file_writer.h"
#include "platform/temp_names.h"
#include "TestFiles.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rq {
namespace {

using testing::ScratchDir;

// Holds a file as a live writer holds its temporary file: a write lock on
// POSIX systems, opened without sharing on Windows.
class HeldLikeAWriter {
public:
    explicit HeldLikeAWriter(const std::string& path) {
#ifdef _WIN32
        handle_ = ::CreateFileW(testing::fsPath(path).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        held_ = handle_ != INVALID_HANDLE_VALUE;
#else
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lk {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lk) == 0;
#endif
    }
    ~HeldLikeAWriter() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
#else
        if (fd_ >= 0) ::close(fd_);
#endif
    }
    HeldLikeAWriter(const HeldLikeAWriter&) = delete;
    HeldLikeAWriter& operator=(const HeldLikeAWriter&) = delete;
    bool held() const { return held_; }

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    bool held_ = false;
};

bool isOurTemporary(const std::string& name, const std::string& target) {
    return temp_names::isTemporaryName(std::string_view(name), std::string_view(temp_names::prefixFor(target)));
}

TEST(TemporaryNames, CarryTheMarkerAndTheEndingAndNothingElseMatches) {
    EXPECT_EQ(temp_names::nameFor("/data/items.twp", "AbC123"), ".items.twp.rowquill-AbC123.tmp");
    EXPECT_TRUE(isOurTemporary(".items.twp.rowquill-AbC123.tmp", "items.twp"));
    EXPECT_TRUE(isOurTemporary(".items.twp.rowquill-000000.tmp", "items.twp"));
    const char* notOurs[] = {
        ".items.twp.backup",          ".items.twp.Orig42",
        ".items.twp.AbC123",  // a copy tool's file in progress
        ".items.twp.rowquill-AbC123", ".items.twp.rowquill-AbC12.tmp",
        ".items.twp.rowquill-AbC1234.tmp",     ".items.twp.rowquill-AbC-12.tmp",
        ".items.twp.rowquill-AbC123.tmp~",     ".items.twp.rowquill-AbC123.TMP",
        ".items.twp.ROWQUILL-AbC123.tmp",      ".items.twp.rowquill-AbC123.tmp.part",
        "items.twp.rowquill-AbC123.tmp",       ".other.twp.rowquill-AbC123.tmp",
        ".items.twp.rowquill-.tmp",            ".items.twp.rowquill-\xe3\x81\x82\xe3\x81\x82.tmp",
    };
    for (const char* name : notOurs) EXPECT_FALSE(isOurTemporary(name, "items.twp")) << name;
    // A long name is cut between characters: "あ" is three bytes, the 200th
    // byte is inside the 67th.
    std::string longName;
    for (int i = 0; i < 70; ++i) longName += "\xe3\x81\x82";
    const std::string cut = temp_names::prefixFor(longName);
    EXPECT_EQ(cut.substr(0, 200), "." + longName.substr(0, 198) + "~");
    EXPECT_EQ(cut.size(), 1 + 198 + 1 + 8 + 1 + 9u);
    EXPECT_LE(temp_names::nameFor(longName, "AbC123").size(), 255u);
    EXPECT_EQ(temp_names::prefixFor(longName.substr(0, 198)), "." + longName.substr(0, 198) + ".rowquill-");
}

// Two long names that differ only after their first 200 bytes: the sweep
// for one leaves the other's leftover alone.
TEST(TemporarySweep, ALongNameSweepsOnlyItsOwnLeftovers) {
    ScratchDir dir;
    const std::string stem(200, 'b');
    const std::string a = dir / (stem + " A.twp");
    const std::string b = dir / (stem + " B.twp");
    EXPECT_NE(temp_names::prefixFor(a), temp_names::prefixFor(b));
    const std::string leftoverOfA = temp_names::nameFor(a, "Left01");
    testing::writeFile(dir / leftoverOfA, "half of A");
    EXPECT_FALSE(isOurTemporary(leftoverOfA, b));
    writeWholeFile(b, "B");
    EXPECT_EQ(testing::readFile(dir / leftoverOfA), "half of A");
    writeWholeFile(a, "A");
    EXPECT_FALSE(std::filesystem::exists(testing::fsPath(dir / leftoverOfA)));
}

// The writer's temporary file has our name while it is written, and a second
// writer's sweep leaves it alone because its writer still holds it.
TEST(TemporarySweep, AFileBeingWrittenIsOursAndStays) {
    ScratchDir dir;
    const std::string target = dir / "new.twp";
    AtomicFileWriter first(target);
    first.write("first");
    const std::vector<std::string> during = testing::listFolder(dir.path());
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(isOurTemporary(during[0], target)) << during[0];

    AtomicFileWriter second(target);  // sweeps the folder
    second.write("second");
    const std::vector<std::string> both = testing::listFolder(dir.path());
    EXPECT_EQ(both.size(), 2u);
    EXPECT_NE(std::find(both.begin(), both.end(), during[0]), both.end());
    first.commit();
    EXPECT_EQ(testing::readFile(target), "first");
    second.commit();
    EXPECT_EQ(testing::readFile(target), "second");
    EXPECT_EQ(testing::listFolder(dir.path()), std::vector<std::string>{"new.twp"});
}

// Files of other programs and users beside the target survive a write
// whatever their names; a leftover of ours that nobody holds is removed.
TEST(TemporarySweep, RemovesOnlyOurOwnLeftoversThatNobodyHolds) {
    ScratchDir dir;
    const std::string target = dir / "items.twp";
    testing::writeFile(target, "old");
    std::vector<std::pair<std::string, std::string>> survivors = {
        {".items.twp.backup", "precious"},
        {".items.twp.Orig42", "x"},
        {".items.twp.AbC123", "a copy tool's file in progress"},
        {".items.twp.zq9XW0", "another one"},
        {".items.twp.rowquill-AbC123", "no ending"},
        {".items.twp.rowquill-AbC12.tmp", "short"},
        {".items.twp.rowquill-AbC123.tmp.part", "longer"},
        {".other.twp.rowquill-AbC123.tmp", "another target"},
        {"items.twp.rowquill-AbC123.tmp", "not hidden"},
        {".items.twp.rowquill-held01.tmp", "being written"},
        {".items.twp.rowquill-fold01.tmp/inside", "in a folder of that name"},
    };
    std::filesystem::create_directory(testing::fsPath(dir / ".items.twp.rowquill-fold01.tmp"));
    for (const auto& [name, bytes] : survivors) testing::writeFile(dir / name, bytes);
    const std::vector<std::string> leftovers = {".items.twp.rowquill-Left01.tmp", ".items.twp.rowquill-zz0000.tmp"};
    for (const std::string& name : leftovers) testing::writeFile(dir / name, "half a page");
#ifndef _WIN32
    // A link of our name, to a file and to a folder: neither the link nor
    // what it leads to goes.
    ASSERT_EQ(::symlink(".items.twp.backup", (dir / ".items.twp.rowquill-link01.tmp").c_str()), 0);
    ASSERT_EQ(::symlink(".items.twp.rowquill-fold01.tmp", (dir / ".items.twp.rowquill-link02.tmp").c_str()), 0);
    survivors.emplace_back(".items.twp.rowquill-link01.tmp", "<link>");
    survivors.emplace_back(".items.twp.rowquill-link02.tmp", "<link>");
    if (::geteuid() == 0) {
        // Another user's file of our name.
        const std::string foreign = ".items.twp.rowquill-nobody.tmp";
        testing::writeFile(dir / foreign, "another user's");
        ASSERT_EQ(::chown((dir / foreign).c_str(), 65534, 65534), 0);
        survivors.emplace_back(foreign, "another user's");
    }
#endif
    // A file of our name that is also someone's data under another name.
    testing::writeFile(dir / "notes.txt", "a user's notes");
    std::filesystem::create_hard_link(testing::fsPath(dir / "notes.txt"),
                                      testing::fsPath(dir / ".items.twp.rowquill-Hard01.tmp"));
    survivors.emplace_back("notes.txt", "a user's notes");
    survivors.emplace_back(".items.twp.rowquill-Hard01.tmp", "a user's notes");
    survivors.emplace_back(".items.twp.rowquill-fold01.tmp", "<folder>");
    {
        HeldLikeAWriter held(dir / ".items.twp.rowquill-held01.tmp");
        ASSERT_TRUE(held.held());
        writeWholeFile(target, "new");
    }  // let go, so that it can be read below

    survivors.emplace_back("items.twp", "new");
    std::sort(survivors.begin(), survivors.end());
    auto after = testing::folderSnapshot(dir.path());
    for (auto& entry : after) std::replace(entry.first.begin(), entry.first.end(), '\\', '/');
    EXPECT_EQ(after, survivors);
}

}  // namespace
}  // namespace rq

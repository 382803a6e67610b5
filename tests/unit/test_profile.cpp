/*
 * Exercises profile::readString and profile::writeString on real files holding sections of
 * key=value lines. Each test works in its own ScratchDir: it lays down a file's exact bytes, calls
 * one or both functions, and compares the returned value or the whole file with what it expects.
 * Table tests reuse one path for their cases, so every case must first reset what the previous one
 * left there. The memory tests run the calls in a forked child with a capped address space, so the
 * limit never touches the test process itself. The permission cases rely on mode bits being
 * enforced, which root bypasses, so they need an unprivileged user.
 */
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/profile.h"
#include "TestFiles.h"

namespace rq {
namespace {

using testing::junkBytes;
using testing::listFolder;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

// No case stores this text as a value, so getting it back can only mean "not found". An empty
// default could not be told apart from a key whose value is empty.
const std::string kDefault = "<default>";

struct ReadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    const char* section;
    const char* key;
    // The value returned, not file content; kDefault stands for a section or key that is not
    // found.
    std::string expected;
};

TEST(ProfileRead, Cases) {
    // The longest value a read returns whole. Adding one "w" makes 2048 bytes, and the expected
    // result is again these 2047, so the cut drops the tail and does not reject the value.
    const std::string v2047(2047, 'v');
    // The NUL case passes its length because a std::string made from a bare literal would stop at
    // the NUL: 10 bytes of section line, 8 of "CurFile=" and 5 of value make 23. In the Shift-JIS
    // case the byte 5C is the second half of a character; a reader treating it as a backslash
    // escape would damage the name.
    const ReadCase cases[] = {
        {"no file", std::nullopt, "TWPsub", "CurFile", kDefault},
        {"empty file", "", "TWPsub", "CurFile", kDefault},
        {"plain", "[TWPsub]\r\nCurFile=C:/a.csv\r\nTwpFile=b.twp\r\n", "TWPsub", "TwpFile", "b.twp"},
        {"LF line ends", "[TWPsub]\nCurFile=a\nTwpFile=b\n", "TWPsub", "TwpFile", "b"},
        {"CR line ends", "[TWPsub]\rCurFile=a\rTwpFile=b\r", "TWPsub", "TwpFile", "b"},
        {"no line end at the end", "[TWPsub]\r\nCurFile=a", "TWPsub", "CurFile", "a"},
        {"section and key ignore ASCII case", "[twpSUB]\r\ncurFILE=a\r\n", "TWPsub", "CurFile", "a"},
        {"blanks around names and value", "  [ TWPsub ]\t\r\n  CurFile \t= \t/x y.csv \r\n", "TWPsub",
         "CurFile", "/x y.csv"},
        {"quotes around the value", "[TWPsub]\r\nCurFile=\"  spaced  \"\r\n", "TWPsub", "CurFile",
         "  spaced  "},
        {"one quote stays", "[TWPsub]\r\nCurFile=\"a\r\n", "TWPsub", "CurFile", "\"a"},
        {"empty value is not the default", "[TWPsub]\r\nCurFile=\r\n", "TWPsub", "CurFile", ""},
        {"value holding =", "[TWPsub]\r\nCurFile=a=b\r\n", "TWPsub", "CurFile", "a=b"},
        {"key in another section", "[Other]\r\nCurFile=x\r\n[TWPsub]\r\nTwpFile=y\r\n", "TWPsub", "CurFile",
         kDefault},
        {"key before any section", "CurFile=x\r\n[TWPsub]\r\n", "TWPsub", "CurFile", kDefault},
        {"first of duplicate sections counts", "[TWPsub]\r\nA=1\r\n[X]\r\n[TWPsub]\r\nA=2\r\nB=3\r\n",
         "TWPsub", "B", kDefault},
        {"first of duplicate keys counts", "[TWPsub]\r\nCurFile=1\r\ncurfile=2\r\n", "TWPsub", "CurFile",
         "1"},
        {"missing ] makes no section", "[TWPsub\r\nCurFile=x\r\n", "TWPsub", "CurFile", kDefault},
        {"missing ] does not end the section before", "[TWPsub]\r\n[Other\r\nCurFile=x\r\n", "TWPsub",
         "CurFile", "x"},
        {"junk lines are passed over",
         std::string("\x01\x02junk\r\n[TWPsub]\r\nno equals sign\r\n=no key\r\n\xff\xfe\r\nCurFile=x\r\n"),
         "TWPsub", "CurFile", "x"},
        {"comment line is no key", "[TWPsub]\r\n;CurFile=x\r\n", "TWPsub", "CurFile", kDefault},
        {"key name is whole, not a prefix", "[TWPsub]\r\nCurFileX=x\r\n", "TWPsub", "CurFile", kDefault},
        {"2047 bytes come back whole", "[TWPsub]\r\nCurFile=" + v2047 + "\r\n", "TWPsub", "CurFile", v2047},
        {"2048 bytes are cut to 2047", "[TWPsub]\r\nCurFile=" + v2047 + "w\r\n", "TWPsub", "CurFile", v2047},
        {"10 MB value is cut to 2047", "[TWPsub]\r\nCurFile=" + std::string(10u << 20, 'v') + "\r\nTwpFile=t",
         "TWPsub", "CurFile", v2047},
        {"NUL ends the value", std::string("[TWPsub]\r\nCurFile=ab\0cd\r\n", 23), "TWPsub", "CurFile", "ab"},
        {"Shift-JIS bytes unchanged", "[TWPsub]\r\nCurFile=\x83\x5c\x83\x74\x83\x67.csv\r\n", "TWPsub",
         "CurFile", "\x83\x5c\x83\x74\x83\x67.csv"},
        {"binary junk file", junkBytes(64u << 10, 11), "TWPsub", "CurFile", kDefault},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        const std::string path = dir / "Inkmere";
        ::unlink(path.c_str());
        // For nullopt nothing is written, and the unlink has already removed the previous case's
        // file, so the read meets a path that does not exist. An empty string is different: it
        // creates a file of zero bytes.
        if (c.file) writeFile(path, *c.file);
        EXPECT_EQ(profile::readString(path, c.section, c.key, kDefault), c.expected) << c.name;
    }
}

TEST(ProfileRead, UnreadableSettingsGiveTheDefault) {
    ScratchDir dir;
    ::mkdir((dir / "folder").c_str(), 0700);
    // The file does hold the key, so a reader that got past mode 0 would return "x" and fail the
    // check.
    writeFile(dir / "locked", "[TWPsub]\r\nCurFile=x\r\n");
    ::chmod((dir / "locked").c_str(), 0);
    // /dev/zero opens normally and delivers zero bytes without end, so a reader that waits for end
    // of file would never return. The last entry is an empty path.
    for (const std::string& path : {dir / "folder", dir / "locked", dir / "no/such/folder/Inkmere",
                                    std::string("/dev/zero"), std::string()}) {
        EXPECT_EQ(profile::readString(path, "TWPsub", "CurFile", kDefault), kDefault) << path;
    }
}

// Unlike ReadCase, `expected` is the complete file after the write, so bytes the write had no
// business touching are checked as well.
struct WriteCase {
    const char* name;
    std::optional<std::string> file;
    const char* section;
    const char* key;
    std::string value;
    std::string expected;
};

TEST(ProfileWrite, Cases) {
    // Replacing keeps the line up to and including "=" and its own line end: "  curfile = \"old\"
    // \n" given n becomes "  curfile =n\n", losing the blanks and quotes after the "=". A new key
    // goes behind the section's last key line, or behind the section line if it has none, which is
    // why it lands above a comment or blank lines. Added lines end in CR LF even in an LF file,
    // and a last line without an end gets one only when something must follow it.
    const WriteCase cases[] = {
        {"no file: created with CR LF", std::nullopt, "TWPsub", "CurFile", "/a.csv",
         "[TWPsub]\r\nCurFile=/a.csv\r\n"},
        {"empty file", "", "TWPsub", "CurFile", "x", "[TWPsub]\r\nCurFile=x\r\n"},
        {"value replaced in place, all else kept byte for byte",
         "; note\n[A]\nx = 1\n[TWPsub]\r\nCurFile=old\r\nTwpFile=t\r\n\r\n[B]\rz=2\r", "TWPsub", "CurFile",
         "new", "; note\n[A]\nx = 1\n[TWPsub]\r\nCurFile=new\r\nTwpFile=t\r\n\r\n[B]\rz=2\r"},
        {"spelling and blanks before = kept", "[twpsub]\r\n  curfile = \"old\" \n", "TWPsub", "CurFile", "n",
         "[twpsub]\r\n  curfile =n\n"},
        {"replace in last line without end", "[TWPsub]\r\nCurFile=old", "TWPsub", "CurFile", "new",
         "[TWPsub]\r\nCurFile=new"},
        {"new key after the section's last key, before its blank lines",
         "[TWPsub]\r\nCurFile=a\r\n\r\n[B]\r\n", "TWPsub", "TwpFile", "t",
         "[TWPsub]\r\nCurFile=a\r\nTwpFile=t\r\n\r\n[B]\r\n"},
        {"new key in a section without keys", "[TWPsub]\r\n\r\n[B]\r\nk=v\r\n", "TWPsub", "TwpFile", "t",
         "[TWPsub]\r\nTwpFile=t\r\n\r\n[B]\r\nk=v\r\n"},
        {"new key after a last line without end", "[TWPsub]\r\nCurFile=a", "TWPsub", "TwpFile", "t",
         "[TWPsub]\r\nCurFile=a\r\nTwpFile=t\r\n"},
        {"new key after a section line without end", "[TWPsub]", "TWPsub", "CurFile", "a",
         "[TWPsub]\r\nCurFile=a\r\n"},
        {"new section after a last line without end", "[A]\r\nx=1", "TWPsub", "CurFile", "a",
         "[A]\r\nx=1\r\n[TWPsub]\r\nCurFile=a\r\n"},
        {"new section after LF ends", "[A]\nx=1\n", "TWPsub", "CurFile", "a",
         "[A]\nx=1\n[TWPsub]\r\nCurFile=a\r\n"},
        {"first of duplicate sections is written", "[TWPsub]\r\nA=1\r\n[TWPsub]\r\nCurFile=2\r\n", "TWPsub",
         "CurFile", "n", "[TWPsub]\r\nA=1\r\nCurFile=n\r\n[TWPsub]\r\nCurFile=2\r\n"},
        {"first of duplicate keys is written", "[TWPsub]\r\nCurFile=1\r\nCurFile=2\r\n", "TWPsub", "CurFile",
         "n", "[TWPsub]\r\nCurFile=n\r\nCurFile=2\r\n"},
        {"missing ] makes no section", "[TWPsub\r\nCurFile=x\r\n", "TWPsub", "CurFile", "n",
         "[TWPsub\r\nCurFile=x\r\n[TWPsub]\r\nCurFile=n\r\n"},
        {"commented key is not replaced", "[TWPsub]\r\n;CurFile=x\r\n", "TWPsub", "CurFile", "n",
         "[TWPsub]\r\nCurFile=n\r\n;CurFile=x\r\n"},
        {"empty value keeps the key", "[TWPsub]\r\nCurFile=old\r\n", "TWPsub", "CurFile", "",
         "[TWPsub]\r\nCurFile=\r\n"},
        {"blanks at the ends are quoted to survive", std::nullopt, "TWPsub", "CurFile", " a b ",
         "[TWPsub]\r\nCurFile=\" a b \"\r\n"},
        {"quoted value is quoted again", std::nullopt, "TWPsub", "CurFile", "\"q\"",
         "[TWPsub]\r\nCurFile=\"\"q\"\"\r\n"},
        // A name holding a line end would add lines of its own: stored empty.
        {"CR LF cannot add a line", std::nullopt, "TWPsub", "CurFile", "a\r\n[Evil]\r\nk=v",
         "[TWPsub]\r\nCurFile=\r\n"},
        {"LF cannot add a line", "[TWPsub]\r\nCurFile=old\r\n", "TWPsub", "CurFile", "a\nTwpFile=evil",
         "[TWPsub]\r\nCurFile=\r\n"},
        {"CR cannot add a line", std::nullopt, "TWPsub", "CurFile", "a\rb", "[TWPsub]\r\nCurFile=\r\n"},
        {"NUL cannot cut the line", std::nullopt, "TWPsub", "CurFile", std::string("a\0b", 3),
         "[TWPsub]\r\nCurFile=\r\n"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        const std::string path = dir / "Inkmere";
        ::unlink(path.c_str());
        if (c.file) writeFile(path, *c.file);
        profile::writeString(path, c.section, c.key, c.value);
        // Comparing whole contents also catches a lost line, a changed line end or a second copy
        // of the key.
        EXPECT_EQ(readFile(path), c.expected) << c.name;
    }
}

TEST(ProfileWrite, EveryValueReadsBackAsWritten) {
    ScratchDir dir;
    const std::string path = dir / "Inkmere";
    // The file is not removed between rounds: the first value creates it and each later one
    // replaces its predecessor, so long, quoted and empty values follow one another in the same
    // line. "=;[x]" checks that separator, comment and section characters mean nothing inside a
    // value.
    for (const std::string& v :
         {std::string("/home/u/a b.csv"), std::string(" lead"), std::string("trail\t"),
          std::string("\"quoted\""), std::string("\""), std::string("=;[x]"),
          std::string("\x83\x5c\x95\x5c.csv"), std::string(2047, 'z'), std::string()}) {
        profile::writeString(path, "TWPsub", "CurFile", v);
        // This second write has to carry the line holding v through unchanged, so the checks below
        // cover both storing v and surviving a later edit of a neighbouring key.
        profile::writeString(path, "TWPsub", "TwpFile", "other");
        EXPECT_EQ(profile::readString(path, "TWPsub", "CurFile", kDefault), v) << v;
        EXPECT_EQ(profile::readString(path, "TWPsub", "TwpFile", kDefault), "other") << v;
    }
}

TEST(ProfileWrite, BadFilesLoseNothing) {
    ScratchDir dir;
    const std::string path = dir / "Inkmere";
    const std::string junk = junkBytes(256u << 10, 12);
    writeFile(path, junk);
    profile::writeString(path, "TWPsub", "CurFile", "a");
    const std::string after = readFile(path);
    // If the file came out shorter than the junk, compare gives nonzero and the check fails too.
    // EXPECT_TRUE reports just the condition, where EXPECT_EQ would print 256 KiB of binary.
    EXPECT_TRUE(after.compare(0, junk.size(), junk) == 0);
    EXPECT_EQ(profile::readString(path, "TWPsub", "CurFile", kDefault), "a");

    // Reads cut a value at 2047 bytes, but a write to another key must keep all 10 MiB of this
    // one. The cut belongs to the returned value and must never reach the file.
    const std::string huge = "[TWPsub]\r\nCurFile=" + std::string(10u << 20, 'v') + "\r\n";
    writeFile(path, huge);
    profile::writeString(path, "TWPsub", "TwpFile", "t");
    EXPECT_TRUE(readFile(path) == huge + "TwpFile=t\r\n");
}

// Runs `body` in a child whose address space may grow by at most `extra`
// bytes; true when it returned true. A settings file is read and written in
// memory linear in its size, whatever its number of lines.
bool withinAddressSpace(std::size_t extra, const std::function<bool()>& body) {
    // The limit needs a process of its own: a lowered hard limit cannot be raised again without
    // privilege, so setting it here would starve the tests that follow.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // If the size cannot be read this stays 0 and the limit becomes `extra` alone, which is
        // stricter than intended, never looser.
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // The first number in statm is the total mapped size in pages, the quantity RLIMIT_AS
        // limits. With 2500 pages of 4096 bytes, `now` is 10,240,000; adding an `extra` of 16 MiB
        // (16,777,216) gives a limit of 27,017,216 bytes.
        const auto now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const rlimit limit{now + extra, now + extra};
        ::setrlimit(RLIMIT_AS, &limit);
        bool ok = false;
        // Running out of address space shows up as std::bad_alloc; it is caught here and leaves
        // `ok` false. The child then leaves through _exit, which skips exit handlers and stdio
        // flushing, so it neither continues the test run nor prints the parent's buffered output
        // twice.
        try {
            // `body` reports through its return value because a gtest failure recorded in the
            // child would be lost with it; just the exit status reaches the parent.
            ok = body();
        } catch (...) {}
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal, such as a crash after a failed allocation, did not exit normally
    // and so counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ProfileRead, MillionsOfBlankLinesCostNoMemoryPerLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    ScratchDir dir;
    const std::string path = dir / "Inkmere";
    for (const char* blank : {"\r\n", "\n", "\r"}) {
        std::string content;
        // Keeps the file at 20 MiB for every line end: 10,485,760 lines of CR LF, or 20,971,520 of
        // a single byte. Three copies take 60 of the 100 MiB allowed, so even 8 bytes of state per
        // line, at least 80 MiB, would break the limit.
        const std::size_t lines = (20u << 20) / std::strlen(blank);
        // The extra 64 bytes cover the 33 bytes of section and key appended after the blank lines,
        // so the string does not regrow and copy itself at the end.
        content.reserve(lines * std::strlen(blank) + 64);
        for (std::size_t i = 0; i < lines; ++i) content += blank;
        content += "[TWPsub]\r\nCurFile=/home/u/a.csv\r\n";
        writeFile(path, content);
        // clear alone keeps the capacity; shrink_to_fit asks for the buffer to be released before
        // the fork, so that the child does not start with this copy of the content.
        content.clear();
        content.shrink_to_fit();
        // The file three times over (read, the text to write, the temporary
        // copy) plus room for the libraries: no state per line.
        EXPECT_TRUE(withinAddressSpace(
            std::size_t{100} << 20,
            [&] {
                if (profile::readString(path, "TWPsub", "CurFile", kDefault) != "/home/u/a.csv") return false;
                // TwpFile is not in the file yet, so this cannot take the path that leaves an
                // unchanged file alone; the whole text has to be built and written within the
                // limit.
                profile::writeString(path, "TWPsub", "TwpFile", "b.twp");
                return profile::readString(path, "TWPsub", "TwpFile", kDefault) == "b.twp";
            }))
            << "blank lines ending in "
            << (blank[0] == '\r' && blank[1] ? "CR LF"
                : blank[0] == '\r'           ? "CR"
                                             : "LF");
    }
}

// A file of tens of megabytes after its keys is read only as far as the
// keys: within an address space far smaller than the file, the values come
// back and writing the value a key already holds leaves the file alone.
TEST(ProfileRead, OnlyAsFarAsTheKeysNeed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    ScratchDir dir;
    const std::string path = dir / "Inkmere";
    const std::string keys = "[TWPsub]\r\nCurFile=/home/u/a.csv\r\n[Other]\r\n";
    // The filler is one 64 MiB line inside [Other], four times the 16 MiB allowed below. TwpFile
    // comes after it, within [Other], so it must not be found under [TWPsub].
    writeFile(path, keys + std::string(64u << 20, 'x') + "\r\nTwpFile=later\r\n");
    // The comma expression turns the write into a true operand of the && chain; should the write
    // throw, withinAddressSpace catches it and reports false.
    EXPECT_TRUE(withinAddressSpace(std::size_t{16} << 20, [&] {
        return profile::readString(path, "TWPsub", "CurFile", kDefault) == "/home/u/a.csv" &&
               // the section ends before the filler: no need to read on
               profile::readString(path, "TWPsub", "TwpFile", kDefault) == kDefault &&
               (profile::writeString(path, "TWPsub", "CurFile", "/home/u/a.csv"), true);
    }));
    // Runs without the limit, since finding this key means getting past the filler. It also proves
    // the line is there, so the default returned above came from the end of the section and not
    // from a missing key.
    EXPECT_EQ(profile::readString(path, "Other", "TwpFile", kDefault), "later");
}

// The file would get the bytes it has: it is not replaced (same file, same
// modification time). Any other value, even one differing only in how it is
// stored, replaces it.
TEST(ProfileWrite, TheBytesItHasAreNotWrittenAgain) {
    // What decides is the stored bytes, not the value read: "CurFile= /a.csv" already reads as
    // /a.csv, yet it is rewritten because the blank would not be stored. A key found just in a
    // second [TWPsub] counts as missing, as reads look in the first.
    const struct {
        const char* name;
        const char* file;
        const char* value;
        bool rewritten;
    } cases[] = {
        {"the same value", "[TWPsub]\r\nCurFile=/a.csv\r\nTwpFile=t\r\n", "/a.csv", false},
        {"the same value in the last line without end", "[TWPsub]\r\nCurFile=/a.csv", "/a.csv", false},
        {"a quoted value with its blanks", "[TWPsub]\r\nCurFile=\" a \"\r\n", " a ", false},
        {"the same spelling of the key ignored", "[twpsub]\r\ncurfile=/a.csv\r\n", "/a.csv", false},
        {"a blank after =", "[TWPsub]\r\nCurFile= /a.csv\r\n", "/a.csv", true},
        {"another value", "[TWPsub]\r\nCurFile=/a.csv\r\n", "/b.csv", true},
        {"the key missing", "[TWPsub]\r\nTwpFile=t\r\n", "/a.csv", true},
        {"the key only in a later section of the name", "[TWPsub]\r\n[TWPsub]\r\nCurFile=/a.csv\r\n",
         "/a.csv", true},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "Inkmere";
        writeFile(path, c.file);
        // Sets access and modification time far into the past. Otherwise a file created and
        // rewritten within the same second would show equal tv_sec values and pass as untouched.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        profile::writeString(path, "TWPsub", "CurFile", c.value);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // Both parts are needed: renaming a new file into place changes the inode, while writing
        // into the existing file keeps the inode and changes the time.
        const bool same = after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec;
        EXPECT_EQ(!same, c.rewritten);
        if (!c.rewritten) {
            EXPECT_EQ(readFile(path), c.file);
        }
        // Holds for both outcomes: whether the write was skipped or done, the file must now yield
        // the value asked for.
        EXPECT_EQ(profile::readString(path, "TWPsub", "CurFile", kDefault), c.value);
    }
}

// The exact message the window shows, for every way the file can refuse.
TEST(ProfileWrite, FailureSaysWhichFileCannotBeWritten) {
    // Each path refuses in its own way. "ro" lies in a writable folder, where renaming a new file
    // over it would succeed, so the writer has to respect the file's own mode. "unreadable" may be
    // written but not read; replacing it blindly would lose its Other=keep line.
    ScratchDir dir;
    ::mkdir((dir / "folder").c_str(), 0700);
    ::mkdir((dir / "rofolder").c_str(), 0500);
    writeFile(dir / "ro", "[TWPsub]\r\nCurFile=keep\r\n");
    ::chmod((dir / "ro").c_str(), 0444);
    writeFile(dir / "unreadable", "[TWPsub]\r\nOther=keep\r\n");
    ::chmod((dir / "unreadable").c_str(), 0200);
    for (const std::string& path : {dir / "folder", dir / "rofolder/Inkmere", dir / "ro", dir / "unreadable",
                                    dir / "missing/Inkmere"}) {
        // Taken anew for each path and compared after the exception, so a refused write must leave
        // the scratch folder as the snapshot recorded it.
        const auto before = testing::folderSnapshot(dir.path());
        try {
            profile::writeString(path, "TWPsub", "CurFile", "new");
            ADD_FAILURE() << "no exception for " << path;
        } catch (const std::runtime_error& e) {
            // The text is the path exactly as passed in, followed by the Japanese for "cannot be
            // written to"; a change to the wording or the spacing fails here.
            EXPECT_EQ(std::string(e.what()), path + " に書き込めません");
        }
        EXPECT_EQ(testing::folderSnapshot(dir.path()), before) << path;
    }
}

}  // namespace
}  // namespace rq

// Targets and texts an adversary picks: links planted in a sticky folder, the
// source or standard output as the target, a signal just before the rename,
// line breaks in one-line texts, bytes that only look like UTF-8.
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "text/cp932.h"
#include "platform/file_io.h"
#include "platform/interrupt.h"
#include "platform/io_error.h"
#include "platform/profile.h"
#include "project/ProjectWriter.h"
#include "MemoryTable.h"
#include "TestFiles.h"

namespace rq {
namespace {

using testing::listFolder;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

// Plays the user who is neither root nor, in most rows, the folder's owner. chown takes the bare
// number, so no account with this id has to exist.
constexpr uid_t kNobody = 65534;

// A link in a folder of the given mode and owner, owned by `linkOwner`,
// leading to a file in another folder. The kernel's protected_symlinks rule
// follows it unless the folder is sticky and world-writable and the link is
// neither ours nor the folder owner's.
struct LinkCase {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    // When false, reads and writes through the link must fail and the file it leads to must keep
    // its bytes.
    bool followed;
};

// Only the first row meets every condition for refusal: 01777 carries both the sticky and the
// world-write bit, and the link's owner is neither us (0) nor the folder's owner (0). Each later
// row lifts the refusal by changing the link's owner, the folder's owner or one of the two mode
// bits, so a check that drops a condition fails on some row.
const LinkCase kLinkCases[] = {
    {"another user's link in a sticky world-writable folder", 01777, 0, kNobody, false},
    {"our own link there", 01777, 0, 0, true},
    {"the folder owner's link there", 01777, kNobody, kNobody, true},
    {"another user's link in a world-writable folder that is not sticky", 0777, 0, kNobody, true},
    {"another user's link in a sticky folder that is not world-writable", 01755, 0, kNobody, true},
};

// Each case builds two folders: `home` holds the file, `shared` gets the case's mode and owner and
// holds both links. The same expectations then run for a link as the last part of the path and for
// a link in the middle of it, since a check of the last part alone would miss the second.
TEST(PlantedLinks, FollowedOnlyWhereTheKernelWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "owning a link as another user needs root";
    const std::string settings = "[TWPsub]\r\nCurFile=/home/u/a.csv\r\n";
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.name);
        ScratchDir home;
        ScratchDir shared;
        // chmod sets the bits exactly as given, whatever the umask is.
        ASSERT_EQ(::chmod(shared.path().c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(shared.path().c_str(), c.folderOwner, 0), 0);
        const std::string victim = home / "victim";
        // The file does not exist yet, which symlink allows; each round below writes it before
        // use.
        ASSERT_EQ(::symlink(victim.c_str(), (shared / "link").c_str()), 0);
        // lchown changes the link itself. chown would follow it to the missing file and fail, and
        // for the folder link below it would change the owner of `home` instead.
        ASSERT_EQ(::lchown((shared / "link").c_str(), c.linkOwner, 0), 0);
        ASSERT_EQ(::symlink(home.path().c_str(), (shared / "folder").c_str()), 0);
        ASSERT_EQ(::lchown((shared / "folder").c_str(), c.linkOwner, 0), 0);
        // The link as the file's name, and as a folder on the way to it.
        for (const std::string& link : {shared / "link", shared / "folder/victim"}) {
            SCOPED_TRACE(link);

            // Reading, the settings file's reading, writing, the settings file's writing.
            writeFile(victim, settings);
            // Zero stands for "no error thrown", so one comparison covers both outcomes.
            int code = 0;
            try {
                (void)readWholeFile(link);
            } catch (const EInOutError& e) {
                code = e.code();
            }
            EXPECT_EQ(code, c.followed ? 0 : kIoAccessDenied);
            // The settings read does not throw on a refused link but gives the caller's default,
            // so a link followed by mistake would show up as the path from the file.
            EXPECT_EQ(profile::readString(link, "TWPsub", "CurFile", "default"),
                      c.followed ? "/home/u/a.csv" : "default");

            code = 0;
            try {
                writeWholeFile(link, "new");
            } catch (const EInOutError& e) {
                code = e.code();
                EXPECT_STREQ(e.what(), "ファイルへのアクセスが拒否されました");
            }
            EXPECT_EQ(code, c.followed ? 0 : kIoAccessDenied);
            // A refused write must leave the earlier settings whole, not merely fail after
            // emptying the file.
            EXPECT_EQ(readFile(victim), c.followed ? "new" : settings);

            // Where the link was followed the file now holds "new", so the settings are put back
            // before the next write.
            writeFile(victim, settings);
            bool written = true;
            try {
                profile::writeString(link, "TWPsub", "CurFile", "/evil");
            } catch (const std::runtime_error&) {
                written = false;
            }
            EXPECT_EQ(written, c.followed);
            EXPECT_EQ(readFile(victim).find("/evil") != std::string::npos, c.followed);
            // Neither writer may leave an extra file behind, in the folder of the link or in that
            // of its target, whether it succeeded or was refused.
            EXPECT_EQ(listFolder(shared.path()), (std::vector<std::string>{"folder", "link"}));
            EXPECT_EQ(listFolder(home.path()), std::vector<std::string>{"victim"});
        }
    }
}

// Sameness goes by the file reached, not by spelling or content: a symbolic link, a hard link and
// a "./" detour all match, while other.csv with equal bytes does not. A target that does not
// exist, directly or behind a dangling link, gives false and no error.
TEST(SameFile, TellsTheSourceFromOtherTargets) {
    ScratchDir d;
    writeFile(d / "data.csv", "A,B\r\n");
    writeFile(d / "other.csv", "A,B\r\n");
    // The link text is relative, so it resolves from the scratch folder and not from the working
    // directory.
    ASSERT_EQ(::symlink("data.csv", (d / "soft").c_str()), 0);
    ASSERT_EQ(::link((d / "data.csv").c_str(), (d / "hard").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (d / "dangling").c_str()), 0);
    const struct {
        std::string target;
        bool same;
    } cases[] = {
        {d / "data.csv", true},   {d / "soft", true},     {d / "hard", true},      {d / "./data.csv", true},
        {d / "other.csv", false}, {d / "new.twp", false}, {d / "dangling", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSameFile(d / "data.csv", c.target), c.same) << c.target;
}

// A path counts when it leads to a descriptor of this process, under any of its /dev or /proc
// spellings. Ordinary files named "fd" or "-" inside a folder do not, nor does a descriptor listed
// under process 1.
TEST(StreamTargets, OwnDescriptorsAreStreams) {
    ScratchDir d;
    // Nothing in this link's own path says stream, so the answer has to come from where it leads.
    ASSERT_EQ(::symlink("/dev/stdout", (d / "to-stdout").c_str()), 0);
    writeFile(d / "fd", "");
    const struct {
        std::string target;
        bool stream;
    } cases[] = {
        {"-", true},
        {"/dev/stdout", true},
        {"/dev/stderr", true},
        {"/dev/fd/1", true},
        {"/proc/self/fd/1", true},
        {"/proc/" + std::to_string(::getpid()) + "/fd/1", true},
        {"/proc/thread-self/fd/1", true},
        {d / "to-stdout", true},
        {d / "fd", false},
        {d / "-", false},
        {"/proc/1/fd/1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isStreamTarget(c.target), c.stream) << c.target;
}

// The handler must be in place before the signal is raised, because the default action of SIGINT
// would end the test process. The commit then finds the recorded signal and throws in place of
// renaming.
TEST(AtomicFileWriter, ASignalBeforeTheRenameKeepsThePreviousFile) {
    ScratchDir d;
    const std::string target = d / "out.twp";
    writeFile(target, "previous");
    catchInterrupts();
    {
        // The inner scope ends the writer's life before the folder is listed, so anything its
        // destructor failed to remove would show there.
        AtomicFileWriter w(target);
        w.write("new content");
        ::raise(SIGINT);  // caught: only recorded
        try {
            w.commit();
            ADD_FAILURE() << "committed despite the signal";
        } catch (const Interrupted& stop) {
            EXPECT_EQ(stop.signal, SIGINT);
        }
    }
    // The record and the handler outlive this test within the process, so both are reset for the
    // tests that run after it.
    forgetInterrupt();
    std::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_EQ(listFolder(d.path()), std::vector<std::string>{"out.twp"});
}

TEST(ProjectWriter, RefusesLineBreaksInOneLineTexts) {
    const SourceTable table = rq::testing::tableOf(std::string_view("A,B,C\r\nt,e,k\r\n"));
    const struct {
        const char* name;
        std::string title, copyright, lineBreak;
        bool refused;
    } cases[] = {
        {"CR LF in the title", "a\r\nb", "C", "", true},
        {"CR alone in the title", "My Help\r", "C", "", true},
        {"LF in the copyright", "T", "(C)\nX", "", true},
        {"break text holding CR LF", "T", "C", "\r\n", false},
    };
    for (const auto& c : cases) {
        ScratchDir d;
        PageInputs in;
        in.title = c.title;
        in.copyright = c.copyright;
        in.lineBreakText = c.lineBreak;
        bool refused = false;
        try {
            writeProjectFile(d / "out.twp", table, in);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused) << c.name;
        // A refusal must leave the folder empty, without even a partial file; success leaves one
        // file.
        EXPECT_EQ(listFolder(d.path()).size(), c.refused ? 0u : 1u) << c.name;
    }
}

// U+FFFD as the stopping character is ambiguous: malformed bytes report it, and so does text that
// really holds it, so `invalidUtf8` has to tell them apart. The malformed rows include sequences
// whose bits would give a value if decoded carelessly: C0 AF gives 2F, a solidus, ED A0 80 gives
// D800, and F4 90 80 80 gives 110000, one past the last code point.
TEST(Cp932FromUtf8, BytesThatAreNotUtf8AreNamedAsSuch) {
    const struct {
        const char* name;
        std::string text;
        bool invalid;
        char32_t stop;
    } cases[] = {
        {"overlong solidus", "a\xC0\xAF", true, 0xFFFD},
        {"overlong three-byte form", "\xE0\x80\xAF", true, 0xFFFD},
        {"surrogate", "\xED\xA0\x80", true, 0xFFFD},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", true, 0xFFFD},
        {"cut short", "\xE3\x81", true, 0xFFFD},
        {"stray continuation byte", "\x80", true, 0xFFFD},
        {"character CP932 lacks", "\xF0\x9F\x98\x80", false, 0x1F600},
        {"a real U+FFFD", "\xEF\xBF\xBD", false, 0xFFFD},
    };
    for (const auto& c : cases) {
        const cp932::Encoded e = cp932::fromUtf8(c.text);
        // Must be an ASSERT: `unencodable` is dereferenced below, which needs a failed result.
        ASSERT_FALSE(e.ok()) << c.name;
        EXPECT_EQ(e.invalidUtf8, c.invalid) << c.name;
        EXPECT_EQ(*e.unencodable, c.stop) << c.name;
    }
}

}  // namespace
}  // namespace rq

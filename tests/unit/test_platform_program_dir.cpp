#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/fault_injection.h"
#include "platform/path_names.h"
#include "platform/profile.h"
#include "platform/program_dir.h"
#include "TestFiles.h"

namespace rq {
namespace {

using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

TEST(ProgramFolder, IsTheExecutablesFolderWithItsSeparator) {
    overrideProgramFolder("");
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + nameOf(exe), exe);
    // Run by a user who may write the build tree, the settings file is there.
    if (detail::folderWritable(folder)) {
        EXPECT_EQ(settingsFilePath(), folder + "Inkmere");
    }
}

TEST(ProgramFolder, OverrideMovesTheSettingsFile) {
    ScratchDir dir;
    const std::string folder = dir.path() + "/";
    overrideProgramFolder(folder);
    EXPECT_EQ(settingsFilePath(), folder + "Inkmere");
    overrideProgramFolder("");
    EXPECT_NE(settingsFilePath(), folder + "Inkmere");
}

// Sets an environment variable for the test's time (unset: nullptr).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const char* value) {
        if (value)
            ::setenv(name_.c_str(), value, 1);
        else
            ::unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

// Where the settings file goes. The folders are made read-only by their
// mode, which holds for root too: the tests run as root in CI.
TEST(SettingsHome, ProgramFolderFirstElseTheUsersConfigurationFolder) {
    ScratchDir dir;
    const std::string home = dir.path() + "/home";
    const std::string config = dir.path() + "/config";
    const struct {
        const char* name;
        mode_t folderMode;
        bool fileThere;
        const char* xdgConfigHome;  // nullptr: unset
        std::string expected;       // "<program>": the program folder
    } cases[] = {
        {"writable program folder", 0755, false, config.c_str(), "<program>"},
        {"writable by its group only", 0575, false, config.c_str(), config + "/rowquill/"},
        {"read-only program folder", 0555, false, config.c_str(), config + "/rowquill/"},
        {"read-only, a settings file already there", 0555, true, config.c_str(), "<program>"},
        {"read-only, XDG_CONFIG_HOME unset", 0555, false, nullptr, home + "/.config/rowquill/"},
        {"read-only, XDG_CONFIG_HOME empty", 0555, false, "", home + "/.config/rowquill/"},
        {"read-only, XDG_CONFIG_HOME relative", 0555, false, "rel/config", home + "/.config/rowquill/"},
    };
    ScopedEnv homeEnv("HOME", home.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir programDir;
        const std::string program = programDir.path() + "/";
        if (c.fileThere) writeFile(program + "Inkmere", "[TWPsub]\r\n");
        ASSERT_EQ(::chmod(programDir.path().c_str(), c.folderMode), 0);
        ScopedEnv configEnv("XDG_CONFIG_HOME", c.xdgConfigHome);
        overrideProgramFolder(program);
        const std::string expected = (c.expected == "<program>" ? program : c.expected) + "Inkmere";
        EXPECT_EQ(settingsFilePath(), expected);
        EXPECT_EQ(settingsFilePathForWriting(), expected);
        overrideProgramFolder("");
        ::chmod(programDir.path().c_str(), 0755);
    }
}

// An inode flag (FS_IOC_SETFLAGS, what chattr sets) on a folder for the
// scope's time: the folders whose permissions say yes while creating or
// removing a file there fails, for root too. Setting it needs root and a
// file system that keeps such flags; `set()` tells.
class FolderFlag {
public:
    FolderFlag(const std::string& folder, int flag) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            old_ = flags;
            flags |= flag;
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~FolderFlag() {
        if (set_) ::ioctl(fd_, FS_IOC_SETFLAGS, &old_);
        if (fd_ >= 0) ::close(fd_);
    }
    FolderFlag(const FolderFlag&) = delete;
    FolderFlag& operator=(const FolderFlag&) = delete;
    bool set() const { return set_; }

private:
    int fd_;
    int old_ = 0;
    bool set_ = false;
};

// The program folder takes the settings only when the writer can make and
// remove its temporary file there, whatever the access check says; the
// trial leaves nothing behind where it could make a file.
TEST(SettingsHome, TheProgramFolderIsTriedWithTheWritersOwnFile) {
    ScratchDir dir;
    const std::string config = dir.path() + "/config";
    ScopedEnv configEnv("XDG_CONFIG_HOME", config.c_str());
    enum class Refusal { None, CreatingFails, Immutable, AppendOnly };
    const struct {
        const char* name;
        Refusal refusal;
        bool beside;
        bool leftEmpty;
    } cases[] = {
        {"a folder that takes the file", Refusal::None, true, true},
        {"creating fails where the access check allows it", Refusal::CreatingFails, false, true},
        {"an immutable folder", Refusal::Immutable, false, true},
        // Files can be added but not removed or renamed over: the writer
        // could never replace the settings file there. The trial's own file
        // cannot go either.
        {"an append-only folder", Refusal::AppendOnly, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir programDir;
        const std::string program = programDir.path() + "/";
        overrideProgramFolder(program);
        std::optional<FolderFlag> flag;
        if (c.refusal == Refusal::Immutable) flag.emplace(programDir.path(), FS_IMMUTABLE_FL);
        if (c.refusal == Refusal::AppendOnly) flag.emplace(programDir.path(), FS_APPEND_FL);
        if (flag && !flag->set()) {
            std::cout << "skipped (needs root and a file system with inode flags): " << c.name << "\n";
            overrideProgramFolder("");
            continue;
        }
        // Where only trying tells (on Linux the access check already knows
        // an immutable folder).
        if (c.refusal == Refusal::AppendOnly || c.refusal == Refusal::CreatingFails) {
            EXPECT_TRUE(detail::folderWritable(program));
        }
        if (c.refusal == Refusal::CreatingFails) fault::arm(1, EACCES, fault::Mode::FromThenOn);
        const std::string chosen = settingsFilePath();
        fault::disarm();
        EXPECT_EQ(chosen, (c.beside ? program : config + "/rowquill/") + "Inkmere");
        flag.reset();
        EXPECT_EQ(std::filesystem::is_empty(programDir.path()), c.leftEmpty);
        overrideProgramFolder("");
    }
}

// Settings never cross between users: an install of the system layout (the
// package's /usr/bin) and a folder of another user keep them per user, even
// when a file of that name is there and the folder is writable.
TEST(SettingsHome, OnlyAPortableFolderOfTheUsersOwnHoldsThem) {
    ScratchDir dir;
    const std::string config = dir.path() + "/config";
    ScopedEnv configEnv("XDG_CONFIG_HOME", config.c_str());
    const struct {
        const char* name;
        const char* programFolder;  // under the scratch folder
        bool dataFolderBeside;      // ../share/rowquill/ exists
        bool anotherUsersFolder;    // needs root to set up
        bool portable;
    } cases[] = {
        {"the package's layout", "/pkg/usr/bin/", true, false, false},
        {"a bin folder without our data folder", "/zip/bin/", false, false, true},
        {"the data folder beside a folder not named bin", "/lib/x/", true, false, true},
        {"another user's folder, writable by all", "/theirs/", false, true, false},
        {"another user's package layout", "/root/usr/bin/", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.anotherUsersFolder && ::geteuid() != 0) continue;  // chown needs root
        const std::string program = dir.path() + c.programFolder;
        std::filesystem::create_directories(program);
        if (c.dataFolderBeside) std::filesystem::create_directories(program + "../share/rowquill");
        writeFile(program + "Inkmere", "[TWPsub]\r\nCurFile=/their/file.csv\r\n");
        if (c.anotherUsersFolder) {
            ASSERT_EQ(::chown(program.c_str(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(program.c_str(), 0777), 0);
        }
        overrideProgramFolder(program);
        const std::string expected = (c.portable ? program : config + "/rowquill/") + "Inkmere";
        EXPECT_EQ(settingsFilePath(), expected);
        EXPECT_EQ(settingsFilePathForWriting(), expected);
        overrideProgramFolder("");
    }
}

// XDG_CONFIG_HOME through a link planted in a sticky, world-writable folder
// by another user: the write is refused, and nothing is made behind the link
// before that.
TEST(SettingsHome, NoFolderIsMadeBehindALinkTheWriterRefuses) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
    ScratchDir dir;
    ScratchDir programDir;
    ASSERT_EQ(::chmod(programDir.path().c_str(), 0555), 0);
    const std::string shared = dir.path() + "/shared";
    const std::string planted = dir.path() + "/planted";
    std::filesystem::create_directories(shared);
    std::filesystem::create_directories(planted);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::symlink(planted.c_str(), (shared + "/config").c_str()), 0);
    ASSERT_EQ(::lchown((shared + "/config").c_str(), 65534, 65534), 0);
    ScopedEnv configEnv("XDG_CONFIG_HOME", (shared + "/config").c_str());
    overrideProgramFolder(programDir.path() + "/");

    const std::string file = settingsFilePathForWriting();
    EXPECT_EQ(file, shared + "/config/rowquill/Inkmere");
    EXPECT_TRUE(std::filesystem::is_empty(planted));
    EXPECT_THROW(profile::writeString(file, "TWPsub", "CurFile", "a"), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_empty(planted));
    overrideProgramFolder("");
    ::chmod(programDir.path().c_str(), 0755);
}

TEST(SettingsHome, TheConfigurationFolderIsMadePrivateAndTheFileWrittenThere) {
    ScratchDir dir;
    ScratchDir programDir;
    ASSERT_EQ(::chmod(programDir.path().c_str(), 0555), 0);
    const std::string config = dir.path() + "/no/such/config";
    ScopedEnv configEnv("XDG_CONFIG_HOME", config.c_str());
    overrideProgramFolder(programDir.path() + "/");

    // Reading does not make the folder.
    EXPECT_EQ(profile::readString(settingsFilePath(), "TWPsub", "CurFile", "none"), "none");
    EXPECT_FALSE(std::filesystem::exists(config));

    const std::string file = settingsFilePathForWriting();
    EXPECT_EQ(file, config + "/rowquill/Inkmere");
    for (const std::string& folder : {dir.path() + "/no", config, config + "/rowquill"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    profile::writeString(file, "TWPsub", "CurFile", "/data/表.csv");
    EXPECT_EQ(profile::readString(settingsFilePath(), "TWPsub", "CurFile", ""), "/data/表.csv");
    EXPECT_EQ(readFile(file), "[TWPsub]\r\nCurFile=/data/表.csv\r\n");
    EXPECT_FALSE(std::filesystem::exists(programDir.path() + "/Inkmere"));
    overrideProgramFolder("");
    ::chmod(programDir.path().c_str(), 0755);
}

TEST(SettingsHome, AFolderThatCannotBeMadeFailsTheWriteWithItsName) {
    ScratchDir dir;
    ScratchDir programDir;
    ASSERT_EQ(::chmod(programDir.path().c_str(), 0555), 0);
    writeFile(dir.path() + "/file", "");  // a file where a folder should be
    const std::string config = dir.path() + "/file/config";
    ScopedEnv configEnv("XDG_CONFIG_HOME", config.c_str());
    overrideProgramFolder(programDir.path() + "/");
    const std::string file = settingsFilePathForWriting();
    EXPECT_EQ(file, config + "/rowquill/Inkmere");
    try {
        profile::writeString(file, "TWPsub", "CurFile", "a");
        ADD_FAILURE() << "the write succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), config + "/rowquill/Inkmere に書き込めません");
    }
    overrideProgramFolder("");
    ::chmod(programDir.path().c_str(), 0755);
}

TEST(HelpFile, BesideTheProgramElseInTheInstalledDataFolder) {
    ScratchDir dir;
    const std::string bin = dir.path() + "/usr/bin/";
    const std::string data = dir.path() + "/usr/share/rowquill/";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(data);
    overrideProgramFolder(bin);
    EXPECT_EQ(helpFilePath(), bin + "Rowquill.hlp");  // neither: the name beside the program
    writeFile(data + "Rowquill.hlp", "data");
    EXPECT_EQ(helpFilePath(), bin + "../share/rowquill/Rowquill.hlp");
    writeFile(bin + "Rowquill.hlp", "beside");
    EXPECT_EQ(helpFilePath(), bin + "Rowquill.hlp");
    overrideProgramFolder("");
}

TEST(PathNames, SplitAtTheLastSeparator) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/home/u/data.csv", "/home/u", "data.csv"},
        {"data.csv", ".", "data.csv"},
        {"/home/u/", "/home/u", ""},
        {"/data.csv", "/", "data.csv"},
        {"", ".", ""},
        {"/a\\b.csv", "/", "a\\b.csv"},  // a backslash is part of a Linux name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameOf(c.path), c.name) << c.path;
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
    }
}

}  // namespace
}  // namespace rq

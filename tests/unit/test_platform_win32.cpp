// The Win32 side of the platform layer: share modes against another
// process, the named mutex, UTF-16 names, the ANSI code page of the
// settings file and the error codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/instance_lock.h"
#include "platform/interrupt.h"
#include "platform/io_error.h"
#include "platform/path_names.h"
#include "platform/profile.h"
#include "platform/program_dir.h"
#include "project/ProjectWriter.h"
#include "source/SourceTable.h"
#include "HangGuard.h"
#include "TestFiles.h"

namespace rq {
namespace {

using testing::ScratchDir;

std::wstring wide(const std::string& utf8) {
    const std::u8string u8(utf8.begin(), utf8.end());
    return std::filesystem::path(u8).wstring();
}

// tests/win_holder.exe, beside this program, holding a file or a mutex until
// it is let go (its standard input closed).
class Holder {
public:
    explicit Holder(const std::wstring& arguments) {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring program = std::filesystem::path(self).parent_path() / L"win_holder.exe";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE inRead = nullptr;
        HANDLE outWrite = nullptr;
        ::CreatePipe(&inRead, &input_, &inherit, 0);
        ::CreatePipe(&output_, &outWrite, &inherit, 0);
        ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = inRead;
        si.hStdOutput = outWrite;
        si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        std::wstring line = L"\"" + program + L"\" " + arguments;
        started_ = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                    &si, &process_) != 0;
        ::CloseHandle(inRead);
        ::CloseHandle(outWrite);
        if (!started_) return;
        // Its first line says whether it holds.
        char buffer[64] = {};
        DWORD got = 0;
        std::string said;
        while (said.find('\n') == std::string::npos &&
               ::ReadFile(output_, buffer, sizeof buffer, &got, nullptr) && got > 0)
            said.append(buffer, got);
        holds_ = said.rfind("held", 0) == 0;
    }
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool holds() const { return started_ && holds_; }
    void release() {
        if (input_ != nullptr) ::CloseHandle(input_);
        input_ = nullptr;
        if (started_) {
            ::WaitForSingleObject(process_.hProcess, 30000);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
            started_ = false;
        }
        if (output_ != nullptr) ::CloseHandle(output_);
        output_ = nullptr;
    }

private:
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    bool holds_ = false;
};

int ioCodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EInOutError& e) {
        return e.code();
    }
    return 0;
}

TEST(Win32Sharing, AnotherProcessReadingLetsUsReadButNotWrite) {
    ScratchDir dir;
    const std::string path = dir / "data.csv";
    testing::writeFile(path, "a,b\r\n1,2\r\n");
    Holder reader(L"file \"" + wide(path) + L"\" reader");
    ASSERT_TRUE(reader.holds());

    EXPECT_EQ(std::string(readWholeFile(path).view()), "a,b\r\n1,2\r\n");
    EXPECT_EQ(ioCodeOf([&] { writeWholeFile(path, "new"); }), kIoSharingViolation);
    EXPECT_EQ(testing::readFile(path), "a,b\r\n1,2\r\n");
    EXPECT_EQ(testing::listFolder(dir.path()), std::vector<std::string>{"data.csv"});
}

TEST(Win32Sharing, AnotherProcessWritingKeepsUsOut) {
    ScratchDir dir;
    const std::string path = dir / "help.twp";
    testing::writeFile(path, "earlier");
    Holder writer(L"file \"" + wide(path) + L"\" writer");
    ASSERT_TRUE(writer.holds());

    EXPECT_EQ(ioCodeOf([&] { writeWholeFile(path, "new"); }), kIoSharingViolation);
    EXPECT_EQ(ioCodeOf([&] { readWholeFile(path); }), kIoSharingViolation);
    EXPECT_EQ(ioCodeOf([&] { LockedReadFile held(path); }), kIoSharingViolation);
    writer.release();
    EXPECT_EQ(testing::readFile(path), "earlier");
    EXPECT_EQ(testing::listFolder(dir.path()), std::vector<std::string>{"help.twp"});
}

// A second writer while our writer holds the file, and readers while our
// reader holds it.
TEST(Win32Sharing, OurOwnHoldsFollowTheSameRule) {
    ScratchDir dir;
    const std::string path = dir / "help.twp";
    testing::writeFile(path, "earlier");
    {
        AtomicFileWriter first(path);
        first.write("first");
        EXPECT_EQ(ioCodeOf([&] { AtomicFileWriter second(path); }), kIoSharingViolation);
        first.commit();
    }
    EXPECT_EQ(testing::readFile(path), "first");
    {
        LockedReadFile reading(path);
        EXPECT_EQ(std::string(readWholeFile(path).view()), "first");  // a second reader
        EXPECT_EQ(ioCodeOf([&] { writeWholeFile(path, "x"); }), kIoSharingViolation);
    }
    writeWholeFile(path, "after");
    EXPECT_EQ(testing::readFile(path), "after");
}

// A program that holds the file open without letting it be deleted (but
// letting it be written) cannot have it replaced under it: the move fails,
// the file stays as it was and no temporary file is left.
TEST(Win32Sharing, ReplacingAFileHeldOpenKeepsItAndSaysSo) {
    ScratchDir dir;
    const std::string path = dir / "help.twp";
    testing::writeFile(path, "earlier");
    Holder holder(L"file \"" + wide(path) + L"\" lenient");
    ASSERT_TRUE(holder.holds());
    const int code = ioCodeOf([&] { writeWholeFile(path, "new bytes"); });
    EXPECT_TRUE(code == kIoAccessDenied || code == kIoSharingViolation) << "code " << code;
    holder.release();
    EXPECT_EQ(testing::readFile(path), "earlier");
    EXPECT_EQ(testing::listFolder(dir.path()), std::vector<std::string>{"help.twp"});
}

TEST(Win32Sharing, AReadOnlyFileIsKept) {
    ScratchDir dir;
    const std::string path = dir / "help.twp";
    testing::writeFile(path, "earlier");
    ASSERT_TRUE(::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ioCodeOf([&] { writeWholeFile(path, "new"); }), kIoAccessDenied);
    ::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(testing::readFile(path), "earlier");
    EXPECT_EQ(testing::listFolder(dir.path()), std::vector<std::string>{"help.twp"});
}

// Ctrl-C reaches the run as SIGINT, and a write that meets it keeps the
// earlier file.
TEST(Win32Interrupt, CtrlCStopsAWriteBeforeTheReplace) {
    // A console of our own: the run's standard handles are pipes.
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << ::GetLastError();
    forgetInterrupt();
    catchInterrupts();
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << ::GetLastError();
    // The handler runs on a thread of its own.
    testing::doesNotHang([] {
        while (interruptSignal() == 0) ::Sleep(10);
    });
    EXPECT_EQ(interruptSignal(), SIGINT);

    ScratchDir dir;
    const std::string path = dir / "help.twp";
    testing::writeFile(path, "earlier");
    EXPECT_THROW(writeWholeFile(path, "new"), Interrupted);
    forgetInterrupt();
    EXPECT_EQ(testing::readFile(path), "earlier");
    EXPECT_EQ(testing::listFolder(dir.path()), std::vector<std::string>{"help.twp"});
}

TEST(Win32InstanceLock, TheNamedMutexRefusesASecondHolder) {
    const std::string name = "rowquill-test-" + std::to_string(::GetCurrentProcessId());
    {
        Holder other(L"mutex " + wide(name));
        ASSERT_TRUE(other.holds());
        const InstanceLock refused(name);
        EXPECT_FALSE(refused.held());
    }
    // The name is free once its holder has ended.
    const InstanceLock first(name);
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(first.guarded());
    const InstanceLock second(name);
    EXPECT_FALSE(second.held());
}

TEST(Win32Names, JapaneseFolderAndFileNamesAreReadAndWritten) {
    ScratchDir dir;
    const std::string folder = dir / "日本語の資料";
    ASSERT_TRUE(std::filesystem::create_directory(testing::fsPath(folder)));
    const std::string source = folder + "\\表ソ.csv";
    testing::writeFile(source, "Name,Text,Keys\r\n\x97\xd1\x8c\xe7,A,k\r\n");  // 林檎

    const SourceTable table = SourceTable::load(source);
    EXPECT_EQ(table.rowCount(), 2u);
    PageInputs in;
    in.title = "T";
    in.copyright = "C";
    const std::string project = folder + "\\出力.twp";
    writeProjectFile(project, table, in);
    EXPECT_NE(testing::readFile(project).find("\x97\xd1\x8c\xe7"), std::string::npos);
    EXPECT_TRUE(fileExists(project));
    EXPECT_EQ(nameOf(project), "出力.twp");
    EXPECT_EQ(folderOf(project), folder);

    // The settings file in such a folder.
    const std::string settings = folder + "\\Inkmere";
    profile::writeString(settings, "TWPsub", "CurFile", "a.csv");
    EXPECT_EQ(profile::readString(settings, "TWPsub", "CurFile", ""), "a.csv");
}

TEST(Win32Names, TheSettingsFileHoldsNamesInTheAnsiCodePage) {
    EXPECT_EQ(settingsBytesFromName("C:\\data\\table.csv"), "C:\\data\\table.csv");
    EXPECT_EQ(nameFromSettingsBytes("C:\\data\\table.csv"), "C:\\data\\table.csv");
    // No ANSI code page holds an emoji: the name is stored empty, never with
    // a stand-in that would name another file.
    EXPECT_EQ(settingsBytesFromName("C:\\data\\\xF0\x9F\x98\x80.csv"), "");
    // A Japanese name round-trips where the code page is 932, and is stored
    // empty elsewhere.
    const std::string japanese = "C:\\資料\\表ソ.csv";
    const std::string stored = settingsBytesFromName(japanese);
    if (::GetACP() == 932) {
        EXPECT_EQ(stored, "C:\\\x8e\x91\x97\xbf\\\x95\x5c\x83\x5c.csv");
        EXPECT_EQ(nameFromSettingsBytes(stored), japanese);
        // The trail byte 0x5C of "ソ" is no separator in the stored bytes
        // read back: the name is the whole "表ソ.csv".
        EXPECT_EQ(nameOf(nameFromSettingsBytes(stored)), "表ソ.csv");
    } else {
        EXPECT_EQ(stored, "") << "ANSI code page " << ::GetACP();
    }

    // Stored through the settings file as such.
    ScratchDir dir;
    const std::string settings = dir / "Inkmere";
    profile::writeString(settings, "TWPsub", "CurFile", settingsBytesFromName("C:\\\xF0\x9F\x98\x80.csv"));
    EXPECT_EQ(testing::readFile(settings), "[TWPsub]\r\nCurFile=\r\n");
}

TEST(Win32Names, SplitAtBackslashSlashAndDriveColon) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\Tools\\data.csv", "C:\\Tools", "data.csv"},
        {"C:\\data.csv", "C:\\", "data.csv"},
        {"C:data.csv", "C:", "data.csv"},
        {"C:/Tools/data.csv", "C:/Tools", "data.csv"},
        {"\\\\server\\share\\data.csv", "\\\\server\\share", "data.csv"},
        {"data.csv", ".", "data.csv"},
        {"C:\\Tools\\", "C:\\Tools", ""},
        {"C:\\表\\ソ.csv", "C:\\表", "ソ.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameOf(c.path), c.name) << c.path;
        EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
    }
}

TEST(Win32Names, TheProgramFolderIsTheModulesFolder) {
    overrideProgramFolder("");
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const std::string exe = testing::utf8Of(std::filesystem::path(self));
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(folder + nameOf(exe), exe);
    EXPECT_EQ(settingsFilePath(), folder + "Inkmere");
}

// A DACL that lets the current user read and list the folder, and change
// or delete it afterwards, but not add a file: a program folder under
// Program Files as an ordinary user sees it.
bool denyAddingFiles(const std::string& folder) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    alignas(8) BYTE userBuffer[256];
    DWORD size = 0;
    const bool gotUser = ::GetTokenInformation(token, TokenUser, userBuffer, sizeof userBuffer, &size) != 0;
    ::CloseHandle(token);
    if (!gotUser) return false;
    PSID user = reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid;
    alignas(8) BYTE aclBuffer[512];
    auto* acl = reinterpret_cast<PACL>(aclBuffer);
    SECURITY_DESCRIPTOR descriptor;
    return ::InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION) &&
           ::AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE | DELETE | WRITE_DAC,
                                 user) &&
           ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
           ::SetFileSecurityW(wide(folder).c_str(), DACL_SECURITY_INFORMATION, &descriptor);
}

// The settings file's home: the program folder while the user may write
// it, else %APPDATA%\Rowquill (under Wine: the prefix's
// drive_c/users/<user>/AppData/Roaming/Rowquill).
TEST(Win32SettingsHome, AReadOnlyProgramFolderSendsTheSettingsToAppData) {
    ScratchDir dir;
    const std::string program = dir.path() + "\\Program";
    ASSERT_TRUE(::CreateDirectoryW(wide(program).c_str(), nullptr));
    overrideProgramFolder(program + "\\");
    EXPECT_EQ(settingsFilePath(), program + "\\Inkmere");

    ASSERT_TRUE(denyAddingFiles(program));
    const char* appData = std::getenv("APPDATA");
    ASSERT_NE(appData, nullptr);
    const std::string folder = std::string(appData) + "\\Rowquill";
    const std::string settings = folder + "\\Inkmere";
    EXPECT_EQ(settingsFilePath(), settings);

    // Written there; a file a real user keeps there is put back afterwards.
    const bool hadFolder = std::filesystem::exists(testing::fsPath(folder));
    std::optional<std::string> kept;
    if (std::filesystem::exists(testing::fsPath(settings))) kept = testing::readFile(settings);
    EXPECT_EQ(settingsFilePathForWriting(), settings);
    profile::writeString(settings, "TWPsub", "CurFile", "C:\\data\\table.csv");
    EXPECT_EQ(testing::readFile(settings), "[TWPsub]\r\nCurFile=C:\\data\\table.csv\r\n");
    EXPECT_EQ(profile::readString(settingsFilePath(), "TWPsub", "CurFile", ""), "C:\\data\\table.csv");
    EXPECT_FALSE(std::filesystem::exists(testing::fsPath(program + "\\Inkmere")));
    std::cout << "settings file of a read-only program folder: " << settings << "\n";
    if (kept)
        testing::writeFile(settings, *kept);
    else
        std::filesystem::remove(testing::fsPath(settings));
    if (!hadFolder) std::filesystem::remove(testing::fsPath(folder));
    overrideProgramFolder("");
}

// A folder under Program Files is an install: its settings go to
// %APPDATA%\Rowquill even where the user owns it and may add files (under
// Wine, whoever ran the installer owns what it made). Spelled in another
// case, with "/" or with its short name it is still inside; a folder whose
// name merely begins like Program Files is not.
TEST(Win32SettingsHome, AFolderUnderProgramFilesIsNeverTheSettingsHome) {
    wchar_t programFiles[MAX_PATH];
    ASSERT_GT(::GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0u);
    const std::string base = testing::utf8Of(std::filesystem::path(programFiles));
    const std::string installed = base + "\\Rowquill test 設定";
    const std::string beside = base + " 2";  // C:\Program Files 2
    for (const std::string& folder : {installed, beside}) {
        ASSERT_TRUE(::CreateDirectoryW(wide(folder).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
            << folder << " (the test needs to make folders there)";
    }
    wchar_t shortName[MAX_PATH] = {};
    ::GetShortPathNameW(wide(installed).c_str(), shortName, MAX_PATH);

    std::string upper = installed;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::string slashes = installed;
    for (char& c : slashes)
        if (c == '\\') c = '/';
    struct Case {
        std::string folder;
        bool isInstall;
    };
    std::vector<Case> cases = {
        {installed + "\\", true},
        {upper + "\\", true},
        {slashes + "/", true},
        {base + "\\", true},
        {beside + "\\", false},
    };
    // A file system without short names gives none.
    if (shortName[0] != L'\0') cases.push_back({testing::utf8Of(std::filesystem::path(shortName)) + "\\", true});
    for (const auto& c : cases) EXPECT_EQ(detail::folderOfInstalledPrograms(c.folder), c.isInstall) << c.folder;

    const char* appData = std::getenv("APPDATA");
    ASSERT_NE(appData, nullptr);
    overrideProgramFolder(installed + "\\");
    EXPECT_EQ(settingsFilePath(), std::string(appData) + "\\Rowquill\\Inkmere");
    overrideProgramFolder(beside + "\\");
    EXPECT_EQ(settingsFilePath(), beside + "\\Inkmere");
    overrideProgramFolder("");
    for (const std::string& folder : {installed, beside}) ::RemoveDirectoryW(wide(folder).c_str());
}

TEST(Win32Errors, SystemCodesBecomeTheProgramsCodes) {
    const struct {
        unsigned long err;
        IoOp op;
        int code;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, IoOp::Open, kIoFileNotFound},
        {ERROR_FILE_NOT_FOUND, IoOp::Create, kIoPathNotFound},
        {ERROR_PATH_NOT_FOUND, IoOp::Open, kIoPathNotFound},
        {ERROR_INVALID_NAME, IoOp::Create, kIoPathNotFound},
        {ERROR_TOO_MANY_OPEN_FILES, IoOp::Open, kIoTooManyOpenFiles},
        {ERROR_ACCESS_DENIED, IoOp::Rename, kIoAccessDenied},
        {ERROR_WRITE_PROTECT, IoOp::Write, kIoAccessDenied},
        {ERROR_SHARING_VIOLATION, IoOp::Open, kIoSharingViolation},
        {ERROR_LOCK_VIOLATION, IoOp::Read, kIoSharingViolation},
        {ERROR_HANDLE_EOF, IoOp::Read, kIoReadPastEnd},
        {ERROR_DISK_FULL, IoOp::Write, kIoDiskFull},
        {ERROR_HANDLE_DISK_FULL, IoOp::Sync, kIoDiskFull},
        {ERROR_IO_DEVICE, IoOp::Write, ERROR_IO_DEVICE},
        // Win32 numbers that fall on a code with a text of its own but mean
        // something else are general failures.
        {100, IoOp::Open, 31},
        {106, IoOp::Open, 31},
    };
    for (const auto& c : cases) EXPECT_EQ(ioCodeFromWin32(c.err, c.op), c.code) << c.err;
    EXPECT_STREQ(EInOutError(ioCodeFromWin32(ERROR_DISK_FULL, IoOp::Write), "x").what(),
                 "ディスクがいっぱいです");
}

// The causes the messages add look at the names through the Win32 side:
// a missing folder (a Japanese name too), a folder where a file should be,
// a file where a folder should be.
TEST(Win32Errors, CausesTellAMissingFolderFromABadNameAndAFolderFromAFile) {
    ScratchDir dir;
    const std::string folder = dir / "資料";
    ASSERT_TRUE(std::filesystem::create_directory(testing::fsPath(folder)));
    const std::string file = folder + "\\表.csv";
    testing::writeFile(file, "a\r\n");
    const std::string badName = "この名前はファイル名に使えません（長すぎる名前、使えない文字、循環するリンクなど）。";
    const struct {
        int code;
        std::string path;
        std::string cause;
    } cases[] = {
        {kIoPathNotFound, dir / "無い\\フォルダ\\a.csv", "フォルダ " + (dir / "無い\\フォルダ") + " がありません。"},
        {kIoPathNotFound, file + "\\a.csv", file + " はフォルダではありません。"},
        {kIoPathNotFound, folder + "\\a?.csv", badName},
        {kIoAccessDenied, folder, "ファイルではなくフォルダです。"},
        {kIoSharingViolation, file,
         "別のプログラムがこのファイルを使っています。そのプログラムがファイルを閉じてから、もう一度試してください。"},
        {ERROR_IO_DEVICE, file, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ioErrorCause(c.code, c.path), c.cause) << c.path;
}

}  // namespace
}  // namespace rq

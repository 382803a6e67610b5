#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/file_io.h"
#include "platform/program_dir.h"

namespace rq {
namespace {

TEST(ProgramFolder, IsTheExecutablesFolderWithItsSeparator) {
    overrideProgramFolder("");
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + fileNameWithoutFolder(exe), exe);
    EXPECT_EQ(settingsFilePath(), folder + "Inkmere");
}

TEST(ProgramFolder, OverrideMovesTheSettingsFile) {
    overrideProgramFolder("/opt/rq/");
    EXPECT_EQ(settingsFilePath(), "/opt/rq/Inkmere");
    overrideProgramFolder("");
    EXPECT_NE(settingsFilePath(), "/opt/rq/Inkmere");
}

TEST(FileNameWithoutFolder, TakesTheTextAfterTheLastSeparator) {
    const struct { const char* path; const char* name; } cases[] = {
        {"/home/u/data.csv", "data.csv"},
        {"data.csv", "data.csv"},
        {"/home/u/", ""},
        {"", ""},
        {"/a\\b.csv", "a\\b.csv"},  // a backslash is part of a Linux name
    };
    for (const auto& c : cases) EXPECT_EQ(fileNameWithoutFolder(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace rq

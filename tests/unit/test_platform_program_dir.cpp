#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "platform/path_names.h"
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
    EXPECT_EQ(folder + nameOf(exe), exe);
    EXPECT_EQ(settingsFilePath(), folder + "Inkmere");
}

TEST(ProgramFolder, OverrideMovesTheSettingsFile) {
    overrideProgramFolder("/opt/rq/");
    EXPECT_EQ(settingsFilePath(), "/opt/rq/Inkmere");
    overrideProgramFolder("");
    EXPECT_NE(settingsFilePath(), "/opt/rq/Inkmere");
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

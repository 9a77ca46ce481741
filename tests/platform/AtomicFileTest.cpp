// The settings file's reads and replacements, the same on Linux and Windows.
#include "AtomicFile.h"
#include "ProgramNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SettingsFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        FFolder = fs::temp_directory_path() / (std::string("atomic-") + info->name());
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    fs::path FFolder;
};

TEST_F(SettingsFileOnDisk, ReplacesWholeAndLeavesNothingBeside)
{
    const fs::path file = FFolder / "settings.json";
    EXPECT_EQ(readWholeFile(file).status, FileContents::Missing);
    ASSERT_TRUE(writeFileAtomically(file, "first"));
    ASSERT_TRUE(writeFileAtomically(file, std::string("second\0\r\n", 9)));
    const FileContents read = readWholeFile(file);
    EXPECT_EQ(read.status, FileContents::Read);
    EXPECT_EQ(read.data, std::string("second\0\r\n", 9));
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileOnDisk, WhatIsNoSettingsFileIsNotRead)
{
    fs::create_directory(FFolder / "folder");
    EXPECT_EQ(readWholeFile(FFolder / "folder").status, FileContents::NotAFile);
    const fs::path large = FFolder / "large.json";
    std::ofstream(large, std::ios::binary) << std::string(largestSettingsFile + 1, 'x');
    const FileContents read = readWholeFile(large);
    EXPECT_EQ(read.status, FileContents::NotAFile);
    EXPECT_TRUE(read.data.empty());
}

TEST_F(SettingsFileOnDisk, RewriteSeesTheFileAndMayDecline)
{
    const fs::path file = FFolder / "settings.json";
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    EXPECT_FALSE(rewriteFile(file, [](const FileContents&) { return std::nullopt; }));
    EXPECT_EQ(readWholeFile(file).data, "old");
    EXPECT_TRUE(rewriteFile(file, [](const FileContents& now) { return std::optional(now.data + "+new"); }));
    EXPECT_EQ(readWholeFile(file).data, "old+new");
}

TEST(ProgramFolders, NameTheRunningProgramAndAnAbsoluteSettingsHome)
{
    const fs::path program = currentProgramPath();
    EXPECT_TRUE(fs::is_regular_file(program)) << program;
    EXPECT_NE(program.filename().string().find("platform_tests"), std::string::npos) << program;
    EXPECT_TRUE(configHome().is_absolute()) << configHome();
}

} // namespace

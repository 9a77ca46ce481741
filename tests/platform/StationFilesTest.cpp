// The two files a production station shares with others: the record file, which only
// grows by whole lines, and the counter, rewritten in place under its lock.
#include "AppendFile.h"
#include "LockedFile.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

struct AppendCase {
    const char* name;
    std::string before; // nothing: no file yet
    std::string after;  // once "{new}\n" is appended
};

class AppendFileTest : public ::testing::TestWithParam<AppendCase> {};

// A record cut short by a crash keeps its line; the next starts a line of its own.
TEST_P(AppendFileTest, AppendsWholeLinesAfterWhatTheFileHeld)
{
    const std::string path = tempPath("records.jsonl");
    std::filesystem::remove(path);
    if (!GetParam().before.empty())
        writeFile(path, GetParam().before);
    std::string error;
    auto file = AppendFile::open(path, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->append("{new}\n"), std::nullopt);
    EXPECT_EQ(contentsOf(path), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Files, AppendFileTest,
                         ::testing::Values(AppendCase{"New", "", "{new}\n"},
                                           AppendCase{"WholeLines", "{a}\n{b}\n", "{a}\n{b}\n{new}\n"},
                                           AppendCase{"CutShort", "{a}\n{b", "{a}\n{b\n{new}\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppendFile, RefusesAFolder)
{
    const std::string folder = tempPath("records-folder");
    std::filesystem::create_directories(folder);
    std::string error;
    EXPECT_FALSE(AppendFile::open(folder, error));
    EXPECT_FALSE(error.empty());
}

TEST(LockedFile, RewritesInPlaceAndCutsWhatIsLeftOver)
{
    const std::string path = tempPath("counter.txt");
    writeFile(path, "1000000\n");
    std::string error;
    auto file = LockedFile::open(path, 1000, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->read(64, error), std::optional<std::string>("1000000\n"));
    EXPECT_EQ(file->rewrite("17\n"), std::nullopt);
    EXPECT_EQ(file->read(64, error), std::optional<std::string>("17\n"));
    file.reset();
    EXPECT_EQ(contentsOf(path), "17\n");
}

TEST(LockedFile, RefusesAMissingFileAndOneLargerThanAsked)
{
    std::string error;
    EXPECT_FALSE(LockedFile::open(tempPath("no-such-counter.txt"), 100, error));
    EXPECT_NE(error.find("no-such-counter.txt"), std::string::npos) << error;
    const std::string path = tempPath("large-counter.txt");
    writeFile(path, std::string(65, '1'));
    auto file = LockedFile::open(path, 100, error);
    ASSERT_TRUE(file) << error;
    EXPECT_FALSE(file->read(64, error));
    EXPECT_NE(error.find("larger than 64 bytes"), std::string::npos) << error;
}

} // namespace

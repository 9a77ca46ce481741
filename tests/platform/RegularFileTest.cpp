// Reading a file a user named: only a regular file, never waited on, and never more than
// the limit, even where the file grows while it is read.
#include "RegularFile.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using Failure = RegularFileRead::Failure;

// Hands out pieces of text, then fails where asked: a file read piece by piece.
RegularFile::ReadSome piecesOf(std::string text, bool failAtEnd = false)
{
    return [text, failAtEnd, at = size_t{0}](char* into, size_t most, std::string& systemText) mutable
           -> std::optional<size_t> {
        if (at == text.size() && failAtEnd) {
            systemText = "device error";
            return std::nullopt;
        }
        const size_t n = std::min(most, text.size() - at);
        text.copy(into, n, at);
        at += n;
        return n;
    };
}

TEST(RegularFile, ReadsToTheEndAndNoFurtherThanTheLimit)
{
    struct Case {
        const char* name;
        uint64_t sizeSeen;
        std::string text;
        bool failAtEnd;
        Failure failure;
    };
    const Case cases[] = {
        {"AsSeen", 5, "12345", false, Failure::None},
        {"GrewWithinTheLimit", 2, "123456", false, Failure::None},
        {"GrewPastTheLimit", 2, std::string(100, 'x'), false, Failure::TooLarge},
        {"LargerWhenOpened", 11, std::string(11, 'x'), false, Failure::TooLarge},
        {"ReadFails", 3, "123", true, Failure::CannotRead},
    };
    for (const Case& c : cases) {
        const RegularFileRead read = RegularFile::readToEnd(c.sizeSeen, 10, piecesOf(c.text, c.failAtEnd));
        EXPECT_EQ(read.failure, c.failure) << c.name;
        EXPECT_EQ(read.contents, c.failure == Failure::None ? c.text : std::string()) << c.name;
    }
}

TEST(RegularFile, TakesOnlyARegularFile)
{
    const std::string file = tempPath("file.txt");
    std::ofstream(file, std::ios::binary) << "counter\n";
    EXPECT_EQ(readRegularFile(file, 64).contents, "counter\n");
    EXPECT_EQ(readRegularFile(file, 4).failure, Failure::TooLarge);
    EXPECT_EQ(readRegularFile(tempPath("missing.txt"), 64).failure, Failure::CannotOpen);
    const std::string folder = tempPath("folder");
    std::filesystem::create_directories(folder);
    EXPECT_NE(readRegularFile(folder, 64).failure, Failure::None);
#ifndef _WIN32
    // A FIFO without a writer would hold a reader that waited for one.
    const std::string fifo = tempPath("fifo");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(readRegularFile(fifo, 64).failure, Failure::NotRegular);
#endif
}

} // namespace

#include "FlashFile.h"
#include "HexBytes.h"
#include "TempPath.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {
class FlashFile : public testing::Test {
protected:
    Memory memory{4096, 1024};
    const std::string path = tempPath("image.bin");

    void TearDown() override { std::remove(path.c_str()); }

    void writeFile(const std::string& content) const
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string readFile() const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(FlashFile, LoadFillsTheFlashStartAndLeavesTheRestErased)
{
    writeFile(bytes("01 02 03 04 05"));
    ASSERT_EQ(loadFlash(path, memory), std::nullopt);
    EXPECT_EQ(hex(*memory.read(Memory::FlashBase, 8)), "01 02 03 04 05 FF FF FF");
    EXPECT_EQ(hex(*memory.read(Memory::FlashBase + 4092, 4)), "FF FF FF FF");
}

TEST_F(FlashFile, LoadRefusesAnImageLargerThanTheFlash)
{
    writeFile(std::string(4097, '\0'));
    const auto error = loadFlash(path, memory);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("--load"), std::string::npos) << *error;
    EXPECT_NE(error->find("4097"), std::string::npos) << *error;
    EXPECT_EQ(hex(*memory.read(Memory::FlashBase, 2)), "FF FF") << "nothing loaded";
}

TEST_F(FlashFile, LoadReportsAMissingFile)
{
    const auto error = loadFlash(path + ".missing", memory);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(path), std::string::npos) << *error;
}

TEST_F(FlashFile, DumpWritesTheWholeFlash)
{
    ASSERT_TRUE(memory.write(Memory::FlashBase + 1024, bytes("AA BB CC DD")));
    ASSERT_EQ(dumpFlash(path, memory), std::nullopt);
    std::string expected(4096, '\xFF');
    expected.replace(1024, 4, bytes("AA BB CC DD"));
    EXPECT_EQ(readFile(), expected);
}
}

#include "ChildProcess.h"
#include "SimProcess.h"
#include "TempPath.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <unistd.h>

// The Debian stm32flash client, a peer implementation of the host side, must
// flash the simulated chip as it would a real one.
namespace {
using namespace std::chrono_literals;

const std::string Peer = "/usr/bin/stm32flash";

struct PeerCase {
    const char* name;
    std::vector<std::string> options;
    size_t imageSize;
    size_t flashSize;
};

void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class Stm32flashPeer : public testing::TestWithParam<PeerCase> {
protected:
    void SetUp() override
    {
        if (::access(Peer.c_str(), X_OK) != 0)
            GTEST_SKIP() << Peer << " is not installed";
    }

    // Runs the peer to its end; its exit code, with its output on failure when it must succeed.
    static int runPeer(std::vector<std::string> args, bool mustSucceed = true, std::string* printed = nullptr)
    {
        args.insert(args.begin(), Peer);
        ChildProcess peer(args);
        std::string output;
        while (auto line = peer.readLine(60s))
            output += *line + "\n";
        if (printed)
            *printed = output;
        const int code = peer.waitExit(10s).value_or(-1);
        if (code != 0 && mustSucceed)
            ADD_FAILURE() << "stm32flash exited with " << code << ":\n" << output;
        return code;
    }
};

class Stm32flashProtection : public Stm32flashPeer {};

// The peer's -j, -k and -u: the chip refuses writing while read-protected, lifting
// that erases it, and it takes an image again afterwards.
TEST_F(Stm32flashProtection, ProtectsAndUnprotectsTheSimulatedChip)
{
    const std::string imagePath = tempPath("image.bin");
    const std::string dumpPath = tempPath("dump.bin");
    const std::string older = tempPath("older.bin");
    std::ofstream(older, std::ios::binary) << std::string(4096, '\x5A');
    const std::string image(3000, '\x42');
    std::ofstream(imagePath, std::ios::binary) << image;
    SerialSimProcess sim({"--load", older, "--dump", dumpPath});
    EXPECT_EQ(runPeer({"-m", "8n1", "-j", sim.ptyPath}), 0);
    EXPECT_NE(runPeer({"-m", "8n1", "-w", imagePath, sim.ptyPath}, false), 0) << "a read-protected chip took an image";
    EXPECT_EQ(runPeer({"-m", "8n1", "-k", sim.ptyPath}), 0);
    EXPECT_EQ(runPeer({"-m", "8n1", "-u", sim.ptyPath}), 0);
    EXPECT_EQ(runPeer({"-m", "8n1", "-w", imagePath, "-v", sim.ptyPath}), 0);
    ASSERT_EQ(sim.process.stop(SIGTERM), 0);
    std::ifstream dumped(dumpPath, std::ios::binary);
    const std::string flash{std::istreambuf_iterator<char>(dumped), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(flash.compare(0, image.size(), image) == 0);
    EXPECT_EQ(flash.find_first_not_of('\xFF', image.size()), std::string::npos) << "lifting read protection erases all";
}

class Stm32flashChecksum : public Stm32flashPeer {};

// The peer's -C sends GET CHECKSUM's size in bytes and neither the polynomial nor the
// initial value that AN3155 (Rev 13 and later) asks for. The simulated chip follows the
// note, so the peer gets no CRC; it must never print one taken from the wrong range.
TEST_F(Stm32flashChecksum, GetsNoCrcFromAChipThatFramesItAsTheNote)
{
    SerialSimProcess sim({"--checksum"});
    std::string printed;
    EXPECT_NE(runPeer({"-m", "8n1", "-C", "-S", "0x08000000:4096", sim.ptyPath}, false, &printed), 0);
    EXPECT_EQ(printed.find("CRC(0x08000000"), std::string::npos) << printed;
}

// Two chips the peer knows with uniform pages, one per erase command, and
// images that make it erase a page list or the whole flash.
const std::vector<std::string> mediumDensity{"--chip", "0x410", "--erase", "0x43", "--flash-kb", "128", "--page-size",
                                             "1024"};
const std::vector<std::string> f0{"--chip", "0x440", "--erase", "0x44", "--flash-kb", "64", "--page-size", "1024"};

const PeerCase peerCases[] = {
    {"PlainErasePageList", mediumDensity, 5003, 128 * 1024},
    {"PlainEraseWholeFlash", mediumDensity, 128 * 1024, 128 * 1024},
    {"ExtendedErasePageList", f0, 3000, 64 * 1024},
    {"ExtendedEraseWholeFlash", f0, 64 * 1024, 64 * 1024},
    {"DefaultChip", {}, 70000, 512 * 1024},
    {"ChipOfferingGetChecksum", {"--checksum"}, 3000, 512 * 1024},
};

TEST_P(Stm32flashPeer, ReadsTheChipAndWritesAndVerifiesAnImage)
{
    const PeerCase& c = GetParam();
    const std::string imagePath = tempPath("image.bin");
    const std::string dumpPath = tempPath("dump.bin");
    std::string image(c.imageSize, '\0');
    std::mt19937 random(static_cast<unsigned>(c.imageSize));
    for (char& b : image)
        b = static_cast<char>(random());
    std::ofstream(imagePath, std::ios::binary) << image;

    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--dump", dumpPath});
    SerialSimProcess sim(options);
    EXPECT_EQ(runPeer({"-m", "8n1", sim.ptyPath}), 0);
    EXPECT_EQ(runPeer({"-m", "8n1", "-b", "115200", "-w", imagePath, "-v", sim.ptyPath}), 0);
    ASSERT_EQ(sim.process.stop(SIGTERM), 0);

    std::ifstream dumped(dumpPath, std::ios::binary);
    const std::string flash{std::istreambuf_iterator<char>(dumped), std::istreambuf_iterator<char>()};
    ASSERT_EQ(flash.size(), c.flashSize);
    EXPECT_TRUE(flash.compare(0, image.size(), image) == 0) << "the image differs";
    EXPECT_EQ(flash.find_first_not_of('\xFF', image.size()), std::string::npos) << "flash beyond the image not erased";
    std::remove(imagePath.c_str());
    std::remove(dumpPath.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, Stm32flashPeer, testing::ValuesIn(peerCases),
                         [](const auto& info) { return std::string(info.param.name); });
}

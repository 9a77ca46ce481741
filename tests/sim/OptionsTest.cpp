#include "Options.h"

#include <gtest/gtest.h>

namespace {
TEST(SimOptions, SerialTakesEveryTargetOption)
{
    const auto line = parseCommandLine({"serial", "--chip", "0x410", "--erase", "0x43", "--flash-kb", "128",
                                        "--page-size", "1024", "--baud", "57600", "--page-erase-ms", "25", "--load",
                                        "in.bin", "--dump", "out.bin", "--strict-erase", "--fault", "nack:0x31", "--checksum"});
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Run) << line.error;
    const SimOptions& o = line.options;
    EXPECT_EQ(o.front, FrontKind::Serial);
    EXPECT_EQ(o.target.productId, 0x410);
    EXPECT_EQ(o.target.eraseCommand, 0x43);
    EXPECT_EQ(o.target.flashSize, 128u * 1024);
    EXPECT_EQ(o.target.pageSize, 1024u);
    EXPECT_EQ(o.baud, 57600u);
    EXPECT_EQ(o.target.pageEraseTime, std::chrono::milliseconds(25));
    EXPECT_EQ(o.loadFile, "in.bin");
    EXPECT_EQ(o.dumpFile, "out.bin");
    EXPECT_TRUE(o.target.strictErase);
    EXPECT_EQ(o.faults.forCommand(0x31), FaultPlan::CommandFault::Nack);
    EXPECT_TRUE(o.target.getChecksum);
}

TEST(SimOptions, WifiFillsModuleDefaults)
{
    const auto line = parseCommandLine({"wifi", "--ip", "127.0.0.7", "--data-port", "5001", "--kind", "esp"});
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Run) << line.error;
    const ModuleOptions& m = line.options.module;
    EXPECT_EQ(line.options.front, FrontKind::Wifi);
    EXPECT_EQ(m.ip, "127.0.0.7");
    EXPECT_EQ(m.dataPort, 5001);
    EXPECT_EQ(m.kind, ModuleKind::Esp);
    EXPECT_EQ(m.name, "SIM-7");
    EXPECT_EQ(m.accessWord, "QW-K74PLUMBORANGE");
    EXPECT_EQ(m.customerId, "QSMOD");
    EXPECT_FALSE(m.trace);
    EXPECT_EQ(line.options.target.productId, 0x413);
    EXPECT_EQ(line.options.target.eraseCommand, 0x44);
}

TEST(SimOptions, UniqueIdIsWrittenHighestWordFirst)
{
    const auto line = parseCommandLine({"serial", "--unique-id", "0C0B0A09080706050403020f"});
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Run) << line.error;
    ASSERT_TRUE(line.options.uniqueId);
    EXPECT_EQ(*line.options.uniqueId, (std::array<uint32_t, 3>{0x0403020F, 0x08070605, 0x0C0B0A09}));
}

TEST(SimOptions, HelpWinsOverEverythingElse)
{
    EXPECT_EQ(parseCommandLine({"serial", "--chip", "bad", "--help"}).outcome, CommandLine::Outcome::Help);
}

struct BadCase {
    std::vector<std::string> args;
    const char* named; // what the message must mention
};

class SimOptionsRefuse : public testing::TestWithParam<BadCase> {};

const std::vector<std::string> wifiBase{"wifi", "--ip", "127.0.0.2", "--data-port", "5000", "--kind", "at"};

std::vector<std::string> wifiWith(std::vector<std::string> extra)
{
    std::vector<std::string> args = wifiBase;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

const BadCase badCases[] = {
    {{}, "serial"},
    {{"usb"}, "'usb'"},
    {{"serial", "--chip", "0x10000"}, "--chip"},
    {{"serial", "--erase", "0x45"}, "--erase"},
    {{"serial", "--flash-kb", "0"}, "--flash-kb"},
    {{"serial", "--page-size", "3000"}, "--page-size"},
    {{"serial", "--baud", "fast"}, "--baud"},
    {{"serial", "--page-erase-ms"}, "--page-erase-ms"},
    {{"serial", "--fault", "nack:0x100"}, "--fault"},
    {{"serial", "--fault", "bogus"}, "bogus"},
    {{"serial", "--fault", "nack-block:0"}, "nack-block:0"},
    {{"serial", "--fault", "silent-after:x"}, "silent-after:x"},
    {{"serial", "--fault", "corrupt:zz"}, "corrupt:zz"},
    {{"serial", "--ip", "127.0.0.2"}, "--ip"},
    {{"serial", "--verbose"}, "--verbose"},
    {{"wifi", "--ip", "127.0.0.2", "--data-port", "5000"}, "--kind"},
    {{"wifi", "--data-port", "5000", "--kind", "at"}, "--ip"},
    {{"wifi", "--ip", "localhost", "--data-port", "5000", "--kind", "at"}, "--ip"},
    {wifiWith({"--kind", "usb"}), "--kind"},
    {wifiWith({"--data-port", "70000"}), "--data-port"},
    {{"serial", "--unique-id", "0C0B0A0908070605040302"}, "--unique-id"},
    {{"serial", "--unique-id", "0C0B0A09080706050403020G"}, "--unique-id"},
};

TEST_P(SimOptionsRefuse, NamesTheOptionAtFault)
{
    const auto line = parseCommandLine(GetParam().args);
    ASSERT_EQ(line.outcome, CommandLine::Outcome::Error);
    EXPECT_NE(line.error.find(GetParam().named), std::string::npos) << line.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, SimOptionsRefuse, testing::ValuesIn(badCases));
}

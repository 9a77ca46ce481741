// The command line's "ports" and "watch" on this machine.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;

std::vector<std::string> outputOf(std::vector<std::string> args, int& exitCode)
{
    args.insert(args.begin(), cliPath());
    ChildProcess cli(args);
    std::vector<std::string> lines;
    while (auto line = cli.readLine(30s))
        lines.push_back(*line);
    exitCode = cli.waitExit(30s).value_or(-1);
    return lines;
}

TEST(PortsCli, ListsDeviceNodes)
{
    int exitCode = -1;
    for (const auto& line : outputOf({"ports"}, exitCode))
        EXPECT_EQ(line.rfind("/dev/", 0), 0u) << line;
    EXPECT_EQ(exitCode, 0);
}

TEST(PortsCli, DetailsAreEightTabSeparatedFields)
{
    int exitCode = -1;
    int names = 0;
    const auto plain = outputOf({"ports"}, exitCode);
    for (const auto& line : outputOf({"ports", "--details"}, exitCode)) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
        EXPECT_EQ(line.substr(0, line.find('\t')), plain.at(static_cast<size_t>(names++)));
    }
    EXPECT_EQ(names, static_cast<int>(plain.size()));
    EXPECT_EQ(exitCode, 0);
}

class PortsCliUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PortsCliUsage, RefusesUnknownOptions)
{
    int exitCode = -1;
    EXPECT_TRUE(outputOf(GetParam(), exitCode).empty());
    EXPECT_EQ(exitCode, 2);
}

INSTANTIATE_TEST_SUITE_P(Args, PortsCliUsage,
                         ::testing::Values(std::vector<std::string>{"ports", "--detail"},
                                           std::vector<std::string>{"ports", "--details", "x"},
                                           std::vector<std::string>{"watch", "--details"}));

class WatchCli : public ::testing::TestWithParam<int> {};

TEST_P(WatchCli, EndsWithSuccessOnAStopSignal)
{
    ChildProcess cli({cliPath(), "watch"});
    ASSERT_TRUE(cli.waitForLine("Watching serial ports", 30s));
    EXPECT_EQ(cli.stop(GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, WatchCli, ::testing::Values(SIGINT, SIGTERM));

} // namespace

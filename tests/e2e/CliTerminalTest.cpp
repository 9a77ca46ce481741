// What the program draws on stderr while it uploads: the progress bar of one target and
// the progress block of a batch, redrawn in place on a terminal, and nothing of them
// where stderr is not a terminal.
#include "CliRun.h"
#include "StderrCapture.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

struct DrawCase {
    const char* name;
    unsigned targets;
    std::vector<std::string> drawn; // pieces a terminal shows
};

class CliProgress : public ::testing::TestWithParam<std::tuple<DrawCase, bool>> {
protected:
    const DrawCase& drawCase() const { return std::get<0>(GetParam()); }
    bool terminal() const { return std::get<1>(GetParam()); }
};

TEST_P(CliProgress, IsDrawnOnATerminalOnly)
{
    const std::string image = tempPath("image.bin");
    std::ofstream(image, std::ios::binary) << std::string(12000, '\x3C');
    ChildProcess sims({simPath(), "serial", "--count", std::to_string(drawCase().targets)});
    std::vector<std::string> args = {cliPath()};
    for (unsigned i = 0; i < drawCase().targets; ++i) {
        const auto pty = sims.waitForLine("PTY ");
        ASSERT_TRUE(pty);
        args.insert(args.end(), {"--port", pty->substr(4)});
    }
    args.insert(args.end(), {"upload", image});

    StderrCapture stderrEnd(terminal());
    ChildProcess cli(args, stderrEnd.theirs());
    stderrEnd.closeTheirs();
    Lines lines;
    while (const auto line = cli.readLine(std::chrono::seconds(30)))
        lines.push_back(*line);
    EXPECT_EQ(cli.waitExit(std::chrono::seconds(30)), 0) << testing::PrintToString(lines);
    const std::string drawn = stderrEnd.all();

    if (!terminal()) {
        for (const char* piece : {"\r", "\x1b[", "%"})
            EXPECT_EQ(drawn.find(piece), std::string::npos) << testing::PrintToString(drawn);
        return;
    }
    for (const std::string& piece : drawCase().drawn)
        EXPECT_NE(drawn.find(piece), std::string::npos) << testing::PrintToString(piece) << " not in "
                                                        << testing::PrintToString(drawn);
    // Redrawn in place as the upload goes: more than the last state was drawn.
    EXPECT_GT(std::count(drawn.begin(), drawn.end(), '\r'), 4) << testing::PrintToString(drawn);
    // Nothing of the log went to stderr, and no progress to stdout.
    EXPECT_EQ(drawn.find("[ DISCONNECTED ]"), std::string::npos);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
}

const std::string fullBar = "\r[" + std::string(40, '#') + "] 100%";

INSTANTIATE_TEST_SUITE_P(
    Uploads, CliProgress,
    ::testing::Combine(
        ::testing::Values(
            // The bar, partly filled, then full; its line ended before the next log line.
            DrawCase{"OneTarget", 1, {"\r[#", "#.", fullBar + "  00:00:", "\n"}},
            // One line per target, cleared and written again; the block erased before
            // each log line goes above it (two lines up, down to the end).
            DrawCase{"Batch", 2,
                     {"\r\x1b[K/dev/pts/", "erasing", "writing    100%", "verifying  100%", "done",
                      "\x1b[2A\x1b[J"}}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "OnTerminal" : "OnPipe");
    });

} // namespace

// Uploads against the scripted far end: blocks, addresses, progress and failures.
#include "BootFrames.h"
#include "ScriptedRun.h"
#include "TempPath.h"

#include <fstream>

namespace {

class UploadScripted : public EngineScripted {
protected:
    std::string writeFile(const std::string& name, const std::string& contents)
    {
        const std::string path = tempPath(name);
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    std::shared_ptr<CommandRun> makeUpload(const std::string& path, bool hex, FakeTarget target = {})
    {
        writes = target.writes;
        auto run = makeRun(RunOperation::Upload, target);
        run->setup().firmwarePath = path;
        run->setup().firmwareKind = hex ? ImageKind::Hex : ImageKind::Bin;
        run->setup().rawImageAddress = 0x08000000;
        return run;
    }
    std::vector<std::string> eventsStartingWith(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const auto& e : recorder.events)
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        return found;
    }
    std::shared_ptr<std::vector<FakeTarget::Write>> writes;
};

std::string pattern(size_t n)
{
    std::string bytes;
    for (size_t i = 0; i < n; ++i)
        bytes += static_cast<char>(i * 7 + 3);
    return bytes;
}

TEST_F(UploadScripted, ThousandBytesGoAsFourBlocksWithTheirProgress)
{
    const std::string image = pattern(1000);
    auto run = makeUpload(writeFile("thousand.bin", image), false);
    runToEnd(*run);
    ASSERT_EQ(writes->size(), 4u);
    const uint32_t addresses[] = {0x08000000, 0x08000100, 0x08000200, 0x08000300};
    const size_t lengths[] = {256, 256, 256, 232};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*writes)[i].address, addresses[i]);
        EXPECT_EQ((*writes)[i].frame, BootFrames::dataBlock(image.substr(i * 256, lengths[i])));
    }
    const std::vector<std::string> progress = {"blockWritten ok 26", "blockWritten ok 51", "blockWritten ok 77",
                                               "blockWritten ok 100"};
    EXPECT_EQ(eventsStartingWith("blockWritten"), progress);
    EXPECT_EQ(eventsStartingWith("writeStarted"), std::vector<std::string>{"writeStarted ok 413"});
    // The start-up GET and GET ID are silent; the upload's own are reported, then the erase.
    const std::vector<std::string> head(recorder.events.begin() + 3, recorder.events.begin() + 7);
    EXPECT_EQ(head[0].rfind("commandList ok 44", 0), 0u);
    EXPECT_EQ(head[1].rfind("chipId ok 413", 0), 0u);
    EXPECT_EQ(head[2], "eraseStarted ok");
    EXPECT_EQ(head[3], "eraseEnded ok");
    const std::vector<std::string> tail(recorder.events.end() - 2, recorder.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"writeEnded ok", "disconnected ok"}));
}

TEST_F(UploadScripted, ShortLastBlockIsPaddedToWholeWords)
{
    auto run = makeUpload(writeFile("two.bin", "\x12\x34"), false);
    runToEnd(*run);
    ASSERT_EQ(writes->size(), 1u);
    EXPECT_EQ((*writes)[0].frame, std::string("\x03\x12\x34\xFF\xFF\x25", 6));
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
}

TEST_F(UploadScripted, HexSegmentsAreWrittenAtTheirOwnAddresses)
{
    const std::string hex = ":020000040800F2\n"
                            ":0400000001020304F2\n"
                            ":04100000AABBCCDDDE\n"
                            ":00000001FF\n";
    auto run = makeUpload(writeFile("two_segments.hex", hex), true);
    runToEnd(*run);
    ASSERT_EQ(writes->size(), 2u) << ::testing::PrintToString(recorder.events);
    EXPECT_EQ((*writes)[0].address, 0x08000000u);
    EXPECT_EQ((*writes)[1].address, 0x08001000u);
    EXPECT_EQ((*writes)[1].frame, BootFrames::dataBlock("\xAA\xBB\xCC\xDD"));
    EXPECT_EQ(eventsStartingWith("blockWritten"),
              (std::vector<std::string>{"blockWritten ok 50", "blockWritten ok 100"}));
}

TEST_F(UploadScripted, RefusedBlockEndsTheWrite)
{
    FakeTarget target;
    target.nackBlock = 2;
    auto run = makeUpload(writeFile("refused.bin", pattern(1000)), false, target);
    runToEnd(*run);
    EXPECT_EQ(writes->size(), 2u);
    EXPECT_EQ(count("\x31\xCE"), 2);
    const std::vector<std::string> tail(recorder.events.end() - 2, recorder.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"writeEnded failed", "disconnected failed"}));
}

struct AutoStartCase {
    const char* name;
    bool goAnswers;
    std::vector<std::string> tail;
    friend void PrintTo(const AutoStartCase& c, std::ostream* os) { *os << c.name; }
};

class UploadAutoStart : public UploadScripted, public ::testing::WithParamInterface<AutoStartCase> {};

TEST_P(UploadAutoStart, StartsTheProgramAfterACompleteUpload)
{
    FakeTarget target;
    target.goAddressAnswers = GetParam().goAnswers;
    auto run = makeUpload(writeFile("auto.bin", pattern(8)), false, target);
    run->setup().autoStart = true;
    runToEnd(*run);
    const std::vector<std::string> tail(recorder.events.end() - 3, recorder.events.end());
    EXPECT_EQ(tail, GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Go, UploadAutoStart,
    ::testing::Values(AutoStartCase{"Answered", true, {"writeEnded ok", "goEnded ok", "disconnected ok"}},
                      AutoStartCase{"Unanswered", false, {"writeEnded ok", "goEnded failed", "disconnected failed"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileErrorCase {
    const char* name;
    std::string contents; // empty name: no file at all
    bool hex;
    std::string reason;
    friend void PrintTo(const FileErrorCase& c, std::ostream* os) { *os << c.name; }
};

class UploadFileError : public UploadScripted, public ::testing::WithParamInterface<FileErrorCase> {};

TEST_P(UploadFileError, EndsTheRunBeforeTheLinkOpens)
{
    const std::string path = std::string(GetParam().name) == "Missing"
                                 ? ::testing::TempDir() + "/no_such_firmware.hex"
                                 : writeFile(std::string(GetParam().name) + ".fw", GetParam().contents);
    auto run = makeUpload(path, GetParam().hex);
    runToEnd(*run);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_NE(recorder.events[0].find(GetParam().reason), std::string::npos) << recorder.events[0];
    EXPECT_EQ(recorder.events[0].rfind("fileRefused ", 0), 0u);
    EXPECT_EQ(recorder.events[1], "disconnected failed");
    EXPECT_EQ(wire->connects, 0);
    EXPECT_TRUE(wire->sent.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, UploadFileError,
    ::testing::Values(FileErrorCase{"Missing", "", true, "No such file"},
                      FileErrorCase{"EmptyBin", "", false, "holds no data"},
                      FileErrorCase{"BadChecksum", ":0400000001020304F3\n:00000001FF\n", true, "line 1: checksum wrong"},
                      FileErrorCase{"NoEnd", ":020000040800F2\n", true, "no end-of-file record"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadScripted, StopDuringTheWriteEndsItWithoutWriteEnd)
{
    FakeTarget target;
    auto run = makeUpload(writeFile("stopped.bin", pattern(1000)), false, target);
    std::weak_ptr<CommandRun> weak = run;
    wire->onSend = [target, weak](ScriptedWire& w, const std::string& frame) mutable {
        target(w, frame);
        if (target.writes->size() == 1 && frame.size() > 5)
            if (auto r = weak.lock())
                r->setThreadStop(true);
    };
    runToEnd(*run);
    EXPECT_EQ(writes->size(), 1u);
    EXPECT_TRUE(eventsStartingWith("writeEnded").empty());
}

} // namespace

namespace {

TEST_F(UploadScripted, AutoStartJumpsToTheImagesFirstAddressWhereItsVectorTableIs)
{
    // An application behind a bootloader of its own: HEX data from 0x08004000.
    const std::string hex = ":020000040800F2\n:04400000005000204C\n:00000001FF\n";
    auto run = makeUpload(writeFile("behind_a_bootloader.hex", hex), true);
    run->setup().autoStart = true;
    runToEnd(*run);
    EXPECT_EQ(recorder.events.back(), "disconnected ok");
    const auto go = std::find(wire->sent.begin(), wire->sent.end(), std::string("\x21\xDE", 2));
    ASSERT_NE(go, wire->sent.end());
    ASSERT_NE(go + 1, wire->sent.end());
    EXPECT_EQ(*(go + 1), BootFrames::address(0x08004000));
}

} // namespace

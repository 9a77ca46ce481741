// A record as a run's events make it: one line of JSON with every field, each try kept,
// and what the record file learns of it.
#include "RecordFile.h"
#include "RunRecord.h"
#include "TempPath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>

namespace {

using Json = nlohmann::json;

// DayCount counts days, so milliseconds are divided by the 86400000 ms in a day; millis(252) then
// shows up as erase_s 0.252.
DayCount millis(double ms) { return ms / 86400000.0; }

class RunRecordTest : public ::testing::Test {
protected:
    // Removes any earlier file first, so lines() sees only the records this test writes.
    void SetUp() override
    {
        std::string error;
        std::remove(path.c_str());
        file = RecordFile::open(path, error);
        ASSERT_TRUE(file) << error;
        context.target = "/dev/ttyUSB3";
        context.link = "serial";
        context.image = {"app.hex", 9771, std::string(64, 'a'), {{0x08000000, 0x08000D40}, {0x08001800, 0x08001840}}};
        context.serialAddress = 0x0807F000;
        context.serialFormat = *SerialNumberFormat::parse("ascii:8");
        context.programVersion = "1.2.3.4";
    }
    // Json::parse throws on a line that is not JSON, so each test also checks that every line is
    // valid JSON.
    std::vector<Json> lines() const
    {
        std::vector<Json> records;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            records.push_back(Json::parse(line));
        return records;
    }
    std::shared_ptr<RunRecord> record()
    {
        // Each reason the record passes to this callback is collected in failures; the first test
        // expects none.
        return std::make_shared<RunRecord>(context, file, [this](const std::string& why) { failures.push_back(why); });
    }

    const std::string path = tempPath("records.jsonl");
    std::shared_ptr<RecordFile> file;
    RecordContext context;
    std::vector<std::string> failures;
};

TEST_F(RunRecordTest, ABoardFlashedOnItsSecondTryHasEveryField)
{
    auto r = record();
    r->connecting();
    // Closes the first try as target-failed; the record later keeps both tries, and its time is
    // the time of this first try.
    r->retrying(2, 3, {RunResult::Kind::TargetFailed, "no answer to the synchronisation"});
    r->connecting();
    // The chip id given as "413" is written as "0x413".
    r->chipId("", "413", false);
    r->boardIdentified({"413", "STM32F405/F407/F415/F417", 0x31, "0C0B0A090807060504030201", ""});
    r->eraseEnded(millis(252), StepFailure::None);
    r->writeEnded(millis(30), false);
    r->verified(0, millis(33), false, VerifyWay::ChipCrc);
    r->serialNumberWritten(1001, 0x0807F000, SerialNumberState::Confirmed);
    // An empty RunResult ends the record with result "ok" and a null reason.
    r->ended({});
    const auto records = lines();
    ASSERT_EQ(records.size(), 1u);
    const Json& j = records.front();
    EXPECT_EQ(j["target"], "/dev/ttyUSB3");
    EXPECT_EQ(j["link"], "serial");
    EXPECT_EQ(j["chip_id"], "0x413");
    EXPECT_EQ(j["chip_name"], "STM32F405/F407/F415/F417");
    EXPECT_EQ(j["unique_id"], "0C0B0A090807060504030201");
    EXPECT_TRUE(j["unique_id_missing"].is_null());
    // Bootloader byte 0x31 is shown as "3.1".
    EXPECT_EQ(j["bootloader_version"], "3.1");
    EXPECT_EQ(j["image_file"], "app.hex");
    EXPECT_EQ(j["image_size"], 9771);
    EXPECT_EQ(j["image_sha256"], std::string(64, 'a'));
    EXPECT_EQ(j["written"], Json({"0x08000000-0x08000D3F", "0x08001800-0x0800183F"}));
    EXPECT_EQ(j["erase_s"], 0.252);
    EXPECT_EQ(j["write_s"], 0.03);
    EXPECT_EQ(j["verify_s"], 0.033);
    EXPECT_EQ(j["verify"], "crc");
    EXPECT_EQ(j["serial_number"], 1001);
    // SerialNumberState::Confirmed is written as "read back".
    EXPECT_EQ(j["serial_number_state"], "read back");
    EXPECT_EQ(j["serial_address"], "0x0807F000");
    EXPECT_EQ(j["serial_format"], "ascii:8");
    EXPECT_EQ(j["result"], "ok");
    EXPECT_TRUE(j["reason"].is_null());
    ASSERT_EQ(j["tries"].size(), 2u);
    EXPECT_EQ(j["tries"][0]["result"], "target-failed");
    EXPECT_EQ(j["tries"][0]["reason"], "no answer to the synchronisation");
    EXPECT_EQ(j["tries"][1]["result"], "ok");
    EXPECT_EQ(j["time"], j["tries"][0]["time"]);
    EXPECT_EQ(j["program_version"], "1.2.3.4");
    EXPECT_TRUE(failures.empty());
    // The record file now knows the board's number.
    EXPECT_EQ(file->serialNumberOf("0C0B0A090807060504030201"), std::optional<uint64_t>(1001));
}

TEST_F(RunRecordTest, ATargetThatNeverAnsweredSaysWhyItsIdIsMissing)
{
    // With no serial address and no verify, the serial fields are null and verify reads "none".
    context.serialAddress.reset();
    context.verify = false;
    auto r = record();
    r->connecting();
    r->ended({RunResult::Kind::TargetFailed, "no answer to the synchronisation"});
    const Json j = lines().front();
    EXPECT_TRUE(j["unique_id"].is_null());
    // A record without an id says why, instead of leaving both fields null.
    EXPECT_EQ(j["unique_id_missing"], "the run ended before the board was identified");
    for (const char* field : {"chip_id", "chip_name", "bootloader_version", "erase_s", "write_s", "verify_s",
                              "serial_number", "serial_number_state", "serial_address", "serial_format"})
        EXPECT_TRUE(j[field].is_null()) << field;
    EXPECT_EQ(j["verify"], "none");
    EXPECT_EQ(j["result"], "target-failed");
    EXPECT_EQ(j["reason"], "no answer to the synchronisation");
    EXPECT_EQ(j["tries"].size(), 1u);
}

// A number whose write went out but did not read back may be on the board: the record
// keeps it as the board's, says it is in doubt, and the record file knows it.
TEST_F(RunRecordTest, ANumberWrittenButNotConfirmedStaysTheBoards)
{
    auto r = record();
    r->connecting();
    r->boardIdentified({"413", "STM32F405/F407/F415/F417", 0x31, "0C0B0A090807060504030201", ""});
    // Unconfirmed is written as "written, not confirmed", yet the record file still ties 802 to
    // this board.
    r->serialNumberWritten(802, 0x08007000, SerialNumberState::Unconfirmed);
    r->ended({RunResult::Kind::Stopped, "stopped"});
    const Json j = lines().front();
    EXPECT_EQ(j["serial_number"], 802);
    EXPECT_EQ(j["serial_number_state"], "written, not confirmed");
    EXPECT_EQ(j["result"], "stopped");
    EXPECT_EQ(file->serialNumberOf("0C0B0A090807060504030201"), std::optional<uint64_t>(802));
}

// A name from a bench's list may hold any bytes; the line stays JSON.
TEST_F(RunRecordTest, ANameThatIsNotUtf8StillMakesALineOfJson)
{
    // Ten bytes, so 0xFF and 0x01 follow "/dev/tty"; that is not valid UTF-8.
    context.target = std::string("/dev/tty\xff\x01", 10);
    auto r = record();
    r->ended({RunResult::Kind::LinkFailed, "Port does not exist"});
    const Json j = lines().front();
    EXPECT_EQ(j["result"], "link-failed");
    // Only the first eight characters are compared, which leaves open how the two trailing bytes
    // are written.
    EXPECT_EQ(j["target"].get<std::string>().substr(0, 8), "/dev/tty");
}

} // namespace

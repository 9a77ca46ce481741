#include "RunRecord.h"

#include "BootFrames.h"
#include "IsoTime.h"
#include "NetworkPortName.h"
#include "RegularFile.h"
#include "Sha256.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

const char* resultName(RunResult::Kind kind)
{
    switch (kind) {
    case RunResult::Kind::Ok: return "ok";
    case RunResult::Kind::FileRefused: return "file-refused";
    case RunResult::Kind::LinkFailed: return "link-failed";
    case RunResult::Kind::TargetFailed: return "target-failed";
    case RunResult::Kind::Stopped: break;
    }
    return "stopped";
}

// How the written image was checked: the one place that names it. A verify that was to
// come but never ran has no way.
Json verifyWayName(bool verify, std::optional<VerifyWay> way)
{
    if (!verify)
        return "none";
    if (!way)
        return Json();
    return *way == VerifyWay::ChipCrc ? "crc" : "readback";
}

// Milliseconds are what the run measures.
double secondsOf(DayCount took) { return std::round(took * 86400000.0) / 1000.0; }

Json optionalText(const std::string& text) { return text.empty() ? Json() : Json(text); }

template <class T> Json optionalValue(const std::optional<T>& value) { return value ? Json(*value) : Json(); }

Json reasonOf(const RunResult& result) { return result.ok() ? Json() : Json(result.text); }

} // namespace

std::optional<RecordedImage> RecordedImage::of(const std::string& path, const FirmwareImage& image, std::string& error)
{
    const RegularFileRead read = readRegularFile(path, largestFirmwareFile);
    if (!read.ok()) {
        error = "cannot read " + path + (read.systemText.empty() ? std::string() : ": " + read.systemText);
        return std::nullopt;
    }
    const std::string& bytes = read.contents;
    RecordedImage recorded;
    recorded.fileName = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    recorded.fileSize = bytes.size();
    recorded.sha256 = Sha256::hexOf(bytes);
    for (const ImageSegment& segment : image.segments)
        recorded.ranges.emplace_back(segment.address, segment.end());
    return recorded;
}

std::string linkKindName(const LinkSettings& link)
{
    if (link.kind == LinkSettings::Kind::BridgeModule)
        return "module";
    const auto network = parseNetworkPortName(link.port);
    if (!network)
        return "serial";
    return network->protocol == NetworkPortName::Protocol::Rfc2217 ? "rfc2217" : "tcp";
}

RunRecord::RunRecord(RecordContext context, std::shared_ptr<RecordSink> sink,
                     std::function<void(const std::string&)> failed)
    : FContext(std::move(context)), FSink(std::move(sink)), FFailed(std::move(failed))
{
}

RunRecord::Try& RunRecord::currentTry()
{
    if (FTries.empty() || FTries.back().result)
        FTries.push_back({std::chrono::system_clock::now(), std::nullopt});
    return FTries.back();
}

void RunRecord::connecting() { currentTry(); }

void RunRecord::chipId(const std::string&, const std::string& id, bool failed)
{
    if (!failed)
        FChipId = id;
}

void RunRecord::chipIdentified(const std::string& name, uint32_t) { FChipName = name; }

void RunRecord::boardIdentified(const BoardIdentity& board)
{
    FBoard = board;
    FChipId = board.chipId;
    FChipName = board.chipName;
}

void RunRecord::eraseEnded(DayCount took, StepFailure) { FEraseSeconds = secondsOf(took); }
void RunRecord::writeEnded(DayCount took, bool) { FWriteSeconds = secondsOf(took); }
void RunRecord::verified(uint32_t, DayCount took, bool, VerifyWay way)
{
    FVerifySeconds = secondsOf(took);
    FVerifyWay = way;
}

void RunRecord::serialNumberWritten(uint64_t number, uint32_t, SerialNumberState state)
{
    if (state == SerialNumberState::NotWritten)
        return;
    FSerialNumber = number;
    FSerialNumberState = state;
}

// The times are those of the try that ends the run; the board stays what a try found.
void RunRecord::retrying(int, int, const RunResult& failedTry)
{
    currentTry().result = failedTry;
    FEraseSeconds.reset();
    FWriteSeconds.reset();
    FVerifySeconds.reset();
    FVerifyWay.reset();
}

void RunRecord::ended(const RunResult& result)
{
    currentTry().result = result;
    if (auto failure = FSink->append(line()))
        FFailed(*failure);
}

std::string RunRecord::line() const
{
    Json record;
    if (!FContext.runId.empty()) {
        record["run_id"] = FContext.runId;
        record["station"] = FContext.station;
    }
    record["time"] = isoLocalTime(FTries.empty() ? std::chrono::system_clock::now() : FTries.front().started);
    record["target"] = FContext.target;
    record["link"] = FContext.link;
    record["chip_id"] = FChipId.empty() ? Json() : Json("0x" + FChipId);
    record["chip_name"] = optionalText(FChipName);
    const std::string uniqueId = FBoard ? FBoard->uniqueId : std::string();
    record["unique_id"] = optionalText(uniqueId);
    record["unique_id_missing"] =
        !uniqueId.empty() ? Json() : Json(FBoard ? FBoard->uniqueIdMissing : "the run ended before the board was identified");
    const auto version = FBoard ? FBoard->bootloaderVersion : std::nullopt;
    record["bootloader_version"] =
        version ? Json(std::to_string(*version >> 4) + "." + std::to_string(*version & 0x0F)) : Json();
    record["image_file"] = FContext.image.fileName;
    record["image_size"] = FContext.image.fileSize;
    record["image_sha256"] = FContext.image.sha256;
    Json ranges = Json::array();
    for (const auto& [first, end] : FContext.image.ranges)
        ranges.push_back(BootFrames::hex8(first) + "-" + BootFrames::hex8(static_cast<uint32_t>(end - 1)));
    record["written"] = ranges;
    record["erase_s"] = optionalValue(FEraseSeconds);
    record["write_s"] = optionalValue(FWriteSeconds);
    record["verify_s"] = optionalValue(FVerifySeconds);
    record["verify"] = verifyWayName(FContext.verify, FVerifyWay);
    record["serial_number"] = optionalValue(FSerialNumber);
    record["serial_number_state"] = !FSerialNumberState                                      ? Json()
                                    : *FSerialNumberState == SerialNumberState::Confirmed ? Json("read back")
                                                                                           : Json("written, not confirmed");
    record["serial_address"] = FContext.serialAddress ? Json(BootFrames::hex8(*FContext.serialAddress)) : Json();
    record["serial_format"] = FContext.serialAddress ? Json(FContext.serialFormat.name()) : Json();
    const RunResult last = FTries.empty() || !FTries.back().result ? RunResult{RunResult::Kind::Stopped, "stopped"}
                                                                   : *FTries.back().result;
    record["result"] = resultName(last.kind);
    record["reason"] = reasonOf(last);
    Json tries = Json::array();
    for (const Try& t : FTries) {
        const RunResult result = t.result.value_or(RunResult{RunResult::Kind::Stopped, "stopped"});
        tries.push_back({{"time", isoLocalTime(t.started)}, {"result", resultName(result.kind)}, {"reason", reasonOf(result)}});
    }
    record["tries"] = tries;
    record["program_version"] = FContext.programVersion;
    // Names from a bench's list may hold bytes that are not UTF-8: they become U+FFFD.
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

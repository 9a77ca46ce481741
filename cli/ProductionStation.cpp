#include "ProductionStation.h"

#include "BootFrames.h"

#include <iostream>

bool ProductionStation::wanted(const CliOptions& options)
{
    return options.command == RunOperation::Upload && (!options.recordPath.empty() || options.serialAddress);
}

std::optional<ProductionStation> ProductionStation::open(const CliOptions& options, const std::string& imagePath,
                                                         const FirmwareImage& image,
                                                         const std::function<bool()>& stopAsked, std::string& error)
{
    ProductionStation station;
    if (!options.recordPath.empty()) {
        station.FRecords = RecordFile::open(options.recordPath, error);
        if (!station.FRecords)
            return std::nullopt;
        const auto recorded = RecordedImage::of(imagePath, image, error);
        if (!recorded)
            return std::nullopt;
        station.FContext.image = *recorded;
        station.FContext.verify = options.verify;
        station.FContext.programVersion = APP_VERSION;
    }
    if (!options.serialAddress)
        return station;
    const uint32_t at = *options.serialAddress;
    const SerialNumberFormat& format = options.serialFormat;
    for (const ImageSegment& segment : image.segments)
        if (segment.address < uint64_t{at} + format.size() && at < segment.end()) {
            error = "--serial-at " + BootFrames::hex8(at) + ": the image has data there";
            return std::nullopt;
        }
    auto counter = std::make_shared<SerialCounter>(options.serialCounterPath, station.FRecords, options.reserialise);
    if (!counter->check(format, stopAsked, error))
        return std::nullopt;
    station.FSerialNumber = SerialNumberPlan{at, format, std::move(counter)};
    station.FContext.serialAddress = at;
    station.FContext.serialFormat = format;
    return station;
}

void ProductionStation::equip(RunSetup& setup) const
{
    setup.readUniqueId = true;
    setup.serialNumber = FSerialNumber;
}

std::shared_ptr<RunObserver> ProductionStation::recordFor(const std::string& target, const LinkSettings& link) const
{
    if (!FRecords)
        return nullptr;
    RecordContext context = FContext;
    context.target = target;
    context.link = linkKindName(link);
    return std::make_shared<RunRecord>(std::move(context), FRecords, [failed = FRecordFailed](const std::string& why) {
        *failed = true;
        std::cerr << why << std::endl;
    });
}

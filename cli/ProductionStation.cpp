#include "ProductionStation.h"

#include "BootFrames.h"
#include "SocketSystem.h"

#include <iostream>

bool ProductionStation::wanted(const CliOptions& options)
{
    return options.command == RunOperation::Upload &&
           (!options.recordPath.empty() || !options.stationDatabase.empty() || options.serialAddress);
}

std::optional<ProductionStation> ProductionStation::open(const CliOptions& options, const std::string& imagePath,
                                                         const FirmwareImage& image,
                                                         const std::function<bool()>& stopAsked, std::string& error)
{
    ProductionStation station;
    if (!options.recordPath.empty()) {
        auto file = RecordFile::open(options.recordPath, error);
        if (!file)
            return std::nullopt;
        station.FRecordFile = file;
        station.FRecords = std::move(file);
    }
    SerialNumberFormat format = options.serialFormat;
    if (!options.stationDatabase.empty() && !station.openDatabase(options, format, error))
        return std::nullopt;
    if (station.FRecords) {
        const auto recorded = RecordedImage::of(imagePath, image, error);
        if (!recorded)
            return std::nullopt;
        station.FContext.image = *recorded;
        station.FContext.verify = options.run.verify;
        station.FContext.programVersion = APP_VERSION;
    }
    if (!options.serialAddress)
        return station;
    const uint32_t at = *options.serialAddress;
    for (const ImageSegment& segment : image.segments)
        if (segment.address < uint64_t{at} + format.size() && at < segment.end()) {
            error = "--serial-at " + BootFrames::hex8(at) + ": the image has data there";
            return std::nullopt;
        }
    std::shared_ptr<SerialNumbers> numbers;
    if (!station.FDatabaseCounter) {
        auto counter = std::make_shared<SerialCounter>(options.serialCounterPath, station.FRecordFile, options.reserialise);
        if (!counter->check(format, stopAsked, error))
            return std::nullopt;
        numbers = std::move(counter);
    }
    station.FSerialNumber = SerialNumberPlan{at, format, std::move(numbers)};
    station.FContext.serialAddress = at;
    station.FContext.serialFormat = format;
    return station;
}

bool ProductionStation::openDatabase(const CliOptions& options, SerialNumberFormat& format, std::string& error)
{
    auto database = StationDatabase::connect(options.stationDatabase, error);
    if (!database)
        return false;
    FContext.station = options.stationName.empty() ? sockets::hostName() : options.stationName;
    if (!options.serialCounterName.empty()) {
        FDatabaseCounter = std::make_shared<DatabaseCounter>(options.stationDatabase, options.serialCounterName,
                                                             FContext.station, options.reserialise);
        const auto counterFormat =
            FDatabaseCounter->check(*database, options.serialFormatGiven ? std::optional(format) : std::nullopt, error);
        if (!counterFormat)
            return false;
        format = *counterFormat;
    }
    auto spool = std::make_shared<SpoolFile>(options.spoolPath.empty() ? SpoolFile::defaultPath() : options.spoolPath);
    FDatabaseRecords = std::make_shared<DatabaseRecords>(options.stationDatabase, std::move(database), spool);
    // Records that waited for this database go first: the batch's follow them.
    const SpoolFile::Delivery delivery = FDatabaseRecords->deliverSpool();
    if (delivery.delivered > 0)
        std::cerr << delivery.delivered << " records from " << spool->path() << " delivered to the station database"
                  << std::endl;
    if (!delivery.error.empty())
        std::cerr << "the spool file " << spool->path() << " still holds " << delivery.left
                  << " records: " << delivery.error << std::endl;
    FRecords = FDatabaseRecords;
    return true;
}

void ProductionStation::equip(RunSetup& setup, const std::string& target, std::shared_ptr<RunObserver>& record) const
{
    setup.readUniqueId = true;
    setup.serialNumber = FSerialNumber;
    setup.boardGate = FDatabaseRecords;
    RecordContext context = FContext;
    if (FDatabaseRecords)
        context.runId = newRunId();
    if (FSerialNumber && FDatabaseCounter)
        setup.serialNumber->numbers = FDatabaseCounter->forBoard(context.runId);
    record = nullptr;
    if (!FRecords)
        return;
    context.target = target;
    context.link = linkKindName(setup.link);
    record = std::make_shared<RunRecord>(std::move(context), FRecords, [failed = FRecordFailed](const std::string& why) {
        *failed = true;
        std::cerr << why << std::endl;
    });
}

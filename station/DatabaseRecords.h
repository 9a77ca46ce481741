#pragma once
#include "BoardGate.h"
#include "RecordSink.h"
#include "SpoolFile.h"
#include "StationDatabase.h"

#include <memory>
#include <mutex>
#include <string>

// A station's records in the station database. A board is let through only while the
// database answers; a record the database does not take (the server went away after the
// board was written) waits in the spool file for the next connect.
class DatabaseRecords : public RecordSink, public BoardGate {
public:
    DatabaseRecords(std::string conninfo, std::unique_ptr<StationDatabase> database, std::shared_ptr<SpoolFile> spool);

    std::optional<std::string> append(const std::string& record) override;
    std::optional<std::string> refusalFor(const std::string& uniqueId) override;

    // Delivers what the spool holds for this database.
    SpoolFile::Delivery deliverSpool();

private:
    // The connection, made again where the last one failed; null, with error, when the
    // server cannot be reached. Under FMutex.
    StationDatabase* database(std::string& error);

    std::string FConninfo;
    std::string FTarget; // the database, as the spool names it
    std::shared_ptr<SpoolFile> FSpool;
    std::mutex FMutex;
    std::unique_ptr<StationDatabase> FDatabase;
};

// A new run's key in the database: a random UUID (version 4).
std::string newRunId();

#pragma once
#include "AppendFile.h"
#include "RecordSink.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The file of records a station keeps: JSON Lines, one record per board and run, only
// ever appended. It also tells which serial number a board (by its unique id) was last
// given, from the records before and those appended since; the runs of a batch ask that
// from their worker threads.
class RecordFile : public RecordSink {
public:
    // Opens path for appending; nothing, with error, when it cannot be written.
    static std::shared_ptr<RecordFile> open(const std::string& path, std::string& error);
    // Why path cannot take records: it is one of the others (what each is, and its name),
    // under any name (one device and inode, one volume and file index), and records would
    // be written into it. Nothing when it is none of them.
    static std::optional<std::string> sharedWith(const std::string& path,
                                                 const std::vector<std::pair<std::string, std::string>>& others);

    // One record, given as one line of JSON without its line end; the reason when it
    // could not be appended.
    std::optional<std::string> append(const std::string& record) override;
    std::optional<uint64_t> serialNumberOf(const std::string& uniqueId) const;

private:
    explicit RecordFile(std::unique_ptr<AppendFile> file);
    // Notes the serial number a record gives its board; lines that are no record are passed over.
    void learn(const std::string& line);

    std::unique_ptr<AppendFile> FFile;
    mutable std::mutex FMutex;
    std::map<std::string, uint64_t> FSerialNumbers; // by unique id
};

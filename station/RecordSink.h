#pragma once
#include <optional>
#include <string>

// Where a station's records go: the record file, or the station database.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // One record, given as one line of JSON without its line end; the reason when it
    // did not reach its place (a database's record may then wait in a spool file).
    virtual std::optional<std::string> append(const std::string& record) = 0;
};

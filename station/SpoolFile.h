#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>

// Records the station database did not take, kept on this computer until it does: JSON
// Lines, each naming the database it is for. Processes of one station share the file
// under its lock; a record is dropped from it only once its database holds it.
class SpoolFile {
public:
    explicit SpoolFile(std::string path) : FPath(std::move(path)) {}
    // ~/.local/state/RoZevuvivuzuVEZ32/station-spool.jsonl (or under XDG_STATE_HOME).
    static std::string defaultPath();

    const std::string& path() const { return FPath; }
    // Keeps record (one line of JSON without its line end) for database; the reason when it cannot.
    std::optional<std::string> add(const std::string& record, const std::string& database);
    struct Delivery {
        int delivered = 0;
        int left = 0;     // for this database, not taken (the reason in error)
        std::string error;
    };
    // Hands each record for database to deliver (which says why it was not taken) and
    // keeps those it did not take, and those for other databases. A missing file holds none.
    Delivery deliver(const std::string& database, const std::function<std::optional<std::string>(const std::string&)>& take);

    // The largest spool read back: a station's records of many days.
    static constexpr size_t largestSpool = 64 * 1024 * 1024;

private:
    std::string FPath;
    std::mutex FMutex; // the file's lock keeps processes apart, this the threads of one
};

#pragma once
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The link checks' results of one search, one entry per reply. Shared with the
// checks, so a check that finishes after its search gave up writes into a table
// nobody reads any more instead of into freed memory. Once the search has given up
// on its checks, those still running stop waiting for their module.
class SearchTable {
public:
    explicit SearchTable(size_t entries) : FInfo(entries) {}

    void store(size_t index, std::string info)
    {
        std::lock_guard lock(FLock);
        FInfo.at(index) = std::move(info);
    }
    // The entry, or nothing while its check has not finished.
    std::optional<std::string> entry(size_t index)
    {
        std::lock_guard lock(FLock);
        return FInfo.at(index);
    }
    size_t size() const { return FInfo.size(); }
    // The search's answer is given: nobody reads a result from now on.
    void abandon() { FAbandoned = true; }
    bool abandoned() const { return FAbandoned; }

private:
    std::mutex FLock;
    std::vector<std::optional<std::string>> FInfo;
    std::atomic<bool> FAbandoned{false};
};

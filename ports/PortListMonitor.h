#pragma once
#include "DeviceRecord.h"

#include <deque>
#include <set>
#include <string>

// Arrival and removal of serial ports told by comparing the port listing with the one
// before, for systems whose notifications say only that something changed (Windows'
// WM_DEVICECHANGE). Its owner asks receive() when told of a change; fd() is -1.
class PortListMonitor : public DeviceMonitor {
public:
    // The ports listed now are the ones already there.
    explicit PortListMonitor(DeviceSource& source);

    int fd() const override { return -1; }
    // The next port that came ("add") or went ("remove") since the last listing; the
    // listing is read again when none waits.
    std::optional<DeviceRecord> receive() override;

private:
    void compareWithListing();

    DeviceSource& FSource;
    std::set<std::string> FKnown; // device nodes
    std::deque<DeviceRecord> FWaiting;
};

#pragma once
#include "DeviceRecord.h"

#ifdef _WIN32
#include "FakeDevices.h"

// The Windows window hears of device changes by messages, not from a descriptor; its
// suites push no notifications.
class PipeMonitor : public FakeDevices::Monitor {
public:
    void push(DeviceRecord record) { waiting.push_back(std::move(record)); }
};
#else
#include <deque>
#include <unistd.h>

// udev's monitor as a test drives it: a pipe that is readable while a notification waits,
// so the window's fd watch is what delivers it.
class PipeMonitor : public DeviceMonitor {
public:
    PipeMonitor()
    {
        if (::pipe(FPipe) != 0)
            FPipe[0] = FPipe[1] = -1;
    }
    ~PipeMonitor() override
    {
        ::close(FPipe[0]);
        ::close(FPipe[1]);
    }

    int fd() const override { return FPipe[0]; }
    std::optional<DeviceRecord> receive() override
    {
        if (FWaiting.empty())
            return std::nullopt;
        char byte;
        if (::read(FPipe[0], &byte, 1) != 1)
            return std::nullopt;
        DeviceRecord record = FWaiting.front();
        FWaiting.pop_front();
        return record;
    }

    void push(DeviceRecord record)
    {
        FWaiting.push_back(std::move(record));
        [[maybe_unused]] const auto written = ::write(FPipe[1], "n", 1);
    }

private:
    int FPipe[2];
    std::deque<DeviceRecord> FWaiting;
};
#endif

#include "SerialLowLatency.h"

#include <cstring>

void LowLatencyRequest::ask(SerialLowLatency& driver, int fd, const std::string& shownName)
{
    FSetHere = false;
    FMissing.clear();
    bool on = false;
    if (const int err = driver.get(fd, on)) {
        // A pseudo-terminal passes every byte on at once: nothing is missing, and a line
        // in every run over one (the simulator's, the tests') would say nothing useful.
        if (!driver.pseudoTerminal(fd))
            FMissing = shownName + ": the serial driver offers no low-latency mode (" + std::strerror(err) +
                       "); each reply may wait for the adapter's latency timer";
        return;
    }
    if (on)
        return;
    if (const int err = driver.set(fd, true)) {
        FMissing = shownName + ": the serial driver refused its low-latency mode (" + std::strerror(err) +
                   "); each reply may wait for the adapter's latency timer";
        return;
    }
    FSetHere = true;
}

void LowLatencyRequest::restore(SerialLowLatency& driver, int fd)
{
    if (FSetHere)
        driver.set(fd, false);
    FSetHere = false;
}

#include "BoardLink.h"

#include <thread>

namespace {
const char* const noBoardLines = "this link cannot drive BOOT0/reset";
}

ControlResult BoardLink::setBoot0(bool) { return ControlResult::notSupported(noBoardLines); }
ControlResult BoardLink::pulseReset() { return ControlResult::notSupported(noBoardLines); }
ControlResult BoardLink::showProgress(int) { return ControlResult::notSupported("this link has no display"); }
ControlResult BoardLink::showTitle(const std::string&) { return ControlResult::notSupported("this link has no display"); }

bool BoardLink::pause(int ms)
{
    if (FStop)
        return !FStop->waitFor(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

#include "BoardLink.h"

#include <thread>

namespace {
const char* const noBoardLines = "this link cannot drive BOOT0/reset";
}

ControlResult BoardLink::SetBoot0(bool) { return ControlResult::notSupported(noBoardLines); }
ControlResult BoardLink::PulseReset() { return ControlResult::notSupported(noBoardLines); }
ControlResult BoardLink::ShowProgress(int) { return ControlResult::notSupported("this link has no display"); }
ControlResult BoardLink::ShowTitle(const std::string&) { return ControlResult::notSupported("this link has no display"); }

bool BoardLink::Pause(int ms)
{
    if (FStop)
        return !FStop->waitFor(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

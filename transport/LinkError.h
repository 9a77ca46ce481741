#pragma once
#include "LinkResult.h"

#include <optional>

// The one number the log and the window show for a link: a serial port of this
// computer that is missing or busy is error #6 (the invalid-handle code of the Comm
// API, which users of serial tools on Windows know).
namespace LinkError {
constexpr int PortUnavailable = 6;

// The number shown for a link that did not open, where one is shown.
inline std::optional<int> shownNumber(const LinkResult& result, bool serialDevice)
{
    if (serialDevice && result.kind == LinkResult::Kind::Refused)
        return PortUnavailable;
    return std::nullopt;
}
}

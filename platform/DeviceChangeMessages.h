#pragma once
#include <cstdint>

// Windows tells a window of devices that arrive and leave in WM_DEVICECHANGE messages
// (Windows only).
namespace DeviceChangeMessages {

// Asks for the messages of every kind of device interface as well (a USB serial adapter
// arrives as one); without it the window hears only of the ports themselves. Null when
// Windows refused; pass what it returns to stop.
void* startFor(uintptr_t window);
void stop(void* registration);

// Whether the native message (an MSG) tells that a device arrived or was removed.
bool isArrivalOrRemoval(const void* message);

} // namespace DeviceChangeMessages

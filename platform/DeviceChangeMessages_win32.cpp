#include "DeviceChangeMessages.h"

#include <windows.h>
#include <dbt.h>

namespace DeviceChangeMessages {

void* startFor(uintptr_t window)
{
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    return ::RegisterDeviceNotificationW(reinterpret_cast<HWND>(window), &filter,
                                         DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
}

void stop(void* registration)
{
    if (registration)
        ::UnregisterDeviceNotification(registration);
}

bool isArrivalOrRemoval(const void* message)
{
    const MSG* msg = static_cast<const MSG*>(message);
    return msg->message == WM_DEVICECHANGE &&
           (msg->wParam == DBT_DEVICEARRIVAL || msg->wParam == DBT_DEVICEREMOVECOMPLETE);
}

} // namespace DeviceChangeMessages

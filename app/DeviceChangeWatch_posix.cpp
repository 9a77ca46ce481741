#include "DeviceChangeWatch.h"
#include "PortDetector.h"

#include <QSocketNotifier>
#include <QWidget>

QObject* watchDeviceChanges(QWidget& window, PortDetector& detector)
{
    if (detector.MonitorFd() < 0)
        return nullptr;
    auto* watch = new QSocketNotifier(detector.MonitorFd(), QSocketNotifier::Read, &window);
    QObject::connect(watch, &QSocketNotifier::activated, &window, [&detector] { detector.HandleMonitorEvents(); });
    return watch;
}

#include "DeviceChangeWatch.h"
#include "PortDetector.h"

#include <QSocketNotifier>
#include <QWidget>

QObject* watchDeviceChanges(QWidget& window, PortDetector& detector)
{
    if (detector.monitorFd() < 0)
        return nullptr;
    auto* watch = new QSocketNotifier(detector.monitorFd(), QSocketNotifier::Read, &window);
    QObject::connect(watch, &QSocketNotifier::activated, &window, [&detector] { detector.handleMonitorEvents(); });
    return watch;
}

#include "DeviceChangeMessages.h"
#include "DeviceChangeWatch.h"
#include "PortDetector.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

namespace {

class DeviceMessageFilter : public QObject, public QAbstractNativeEventFilter {
public:
    DeviceMessageFilter(QWidget& window, PortDetector& detector)
        : QObject(&window), FDetector(detector), FRegistration(DeviceChangeMessages::startFor(window.winId()))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DeviceMessageFilter() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        DeviceChangeMessages::stop(FRegistration);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType == "windows_generic_MSG" && DeviceChangeMessages::isArrivalOrRemoval(message))
            FDetector.handleMonitorEvents();
        return false; // others may want the message too
    }

private:
    PortDetector& FDetector;
    void* FRegistration;
};

} // namespace

QObject* watchDeviceChanges(QWidget& window, PortDetector& detector)
{
    if (!detector.hasMonitor())
        return nullptr;
    return new DeviceMessageFilter(window, detector);
}

#pragma once

class PortDetector;
class QObject;
class QWidget;

// Has the detector read its monitor whenever the system says that devices arrived or
// left, on the main thread, without polling: when udev's descriptor is readable on
// Linux; on Windows' WM_DEVICECHANGE messages to the window. The watch is a child of the
// window; null when the detector has no monitor. Delete it before the detector.
QObject* watchDeviceChanges(QWidget& window, PortDetector& detector);

#pragma once
#include "BridgeController.h"
#include "ComputerAddresses.h"
#include "MainWindowServices.h"
#include "PortDetector.h"
#include "PortList.h"
#include "QtFormWindow.h"
#include "SettingsStore.h"

#include <QString>

class QObject;
class QWidget;
class UpdateCheck;

// What the main window makes of its services and owns for its whole life: the settings
// store with the window's placement, the serial port list and detector, the computer's addresses,
// the bridge controller and the update check; and the services it keeps as they were given.
struct MainWindowComponents {
    // The window is the placement's widget and the bridge controller's close guard.
    MainWindowComponents(QWidget& window, CloseGuardWindow* closeGuard, MainWindowServices services);

    QtFormWindow placement;
    SettingsStore settingsStore;
    PortList portList;
    PortDetector portDetector;
    QObject* monitorWatch = nullptr; // has the detector read its monitor on the main thread; null without one
    ComputerAddresses computer;
    BridgeController moduleBridge;
    UpdateCheck* updateCheck = nullptr; // a child of the window, made at start-up
    QString updateUrl;                  // where the update check and the wizard look
    MainThread& mainThread;             // where the runs report their events
    QString downloadFolder;             // where a verified update package goes
};

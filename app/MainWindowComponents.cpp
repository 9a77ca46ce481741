#include "MainWindowComponents.h"

MainWindowComponents::MainWindowComponents(QWidget& window, CloseGuardWindow* closeGuard,
                                           MainWindowServices services)
    : placement(window), settingsStore(placement, services.programPath), portList(services.devices),
      portDetector(services.mainThread, services.devices, std::move(services.monitor)),
      computer(services.adapters()), moduleBridge(services.mainThread, closeGuard, services.adapters()),
      mainThread(services.mainThread), downloadFolder(services.downloadFolder)
{
}

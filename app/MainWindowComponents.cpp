#include "MainWindowComponents.h"

MainWindowComponents::MainWindowComponents(QWidget& window, CloseGuardWindow* closeGuard,
                                           MainWindowServices services)
    : placement(window), settingsStore(placement, services.ProgramPath), portList(services.Devices),
      portDetector(services.Main, services.Devices, std::move(services.Monitor)),
      udpMessages(services.Main, services.Adapters()), moduleBridge(services.Main, closeGuard, services.Adapters()),
      mainThread(services.Main), downloadFolder(services.DownloadFolder)
{
}

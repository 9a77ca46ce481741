// The main window's life: its components, start-up from the stored settings, show and close.
#include "MainWindow.h"

#include "DropDownComboBox.h"
#include "PathText.h"
#include "ProgramSettings.h"
#include "TrimText.h"
#include "UpdateCheck.h"
#include "VersionText.h"
#include "WidgetHelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QTabWidget>

#include <algorithm>

namespace {

// Selects a page the way the program does: the page-change handlers answer only the user.
void SelectPage(QTabWidget* pages, int index)
{
    const QSignalBlocker quiet(pages);
    pages->setCurrentIndex(index);
}

} // namespace

// The pictures are linked from a static library; Qt needs to be told they are there.
static void InitPictures() { Q_INIT_RESOURCE(pictures); }

const QColor MainWindow::ErrorBackground("#ffc4c4");
const QColor MainWindow::NormalBackground(Qt::white);

MainWindow::MainWindow(MainWindowServices services)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      placement(*this), settingsStore(placement, services.ProgramPath), portList(services.Devices),
      portDetector(services.Main, services.Devices, std::move(services.Monitor)),
      udpMessages(services.Main, services.Adapters()),
      moduleBridge(services.Main, static_cast<CloseGuardWindow*>(this), services.Adapters()), mainThread(services.Main),
      downloadFolder(services.DownloadFolder)
{
    InitPictures();
    setObjectName("Form1");
    setFixedSize(618, 420);
    setWindowIcon(QIcon(":/pictures/logo.svg"));
    // The bridge controller guards the close in front of the window's own close query.
    moduleBridge.SetPreviousCloseQuery(OnCloseQuery);
    OnCloseQuery = [this](bool& CanClose) { moduleBridge.CloseGuard(CanClose); };

    createHeader();
    createBootloaderPage();
    createLinkPages();
    createTerminalPage();
    createInfoPage();
    createStatusAndErasePanel();
    connectHandlers();

    // The settings store chains its placement in front of the window's show and destroy.
    placement.OnShow = [this](FormWindow*) { shown(); };
    settingsStore.Loaded();
    // Port arrivals are read when the monitor has something, on this thread; no polling.
    if (portDetector.MonitorFd() >= 0) {
        monitorWatch = new QSocketNotifier(portDetector.MonitorFd(), QSocketNotifier::Read, this);
        connect(monitorWatch, &QSocketNotifier::activated, this, [this] { portDetector.HandleMonitorEvents(); });
    }
    startUp();
}

MainWindow::~MainWindow()
{
    // The placement is saved while the window still has it.
    if (placement.OnDestroy)
        placement.OnDestroy(&placement);
    // The watch goes before the monitor whose descriptor it watches.
    delete monitorWatch;
}

void MainWindow::startUp()
{
    SelectPage(linkPages, 0);
    const QString version = QString::fromStdString(GetVersionText());
    versionLabel->setText(version);
    setWindowTitle("Qs Revevovaru RAR32  " + version);

    updateUrl = QString::fromStdString(settingsStore.Read(ProgramSettings::UpdateUrl));
    updateCheck = new UpdateCheck(QUrl(updateUrl), APP_VERSION, this);
    connect(updateCheck, &UpdateCheck::finished, this, &MainWindow::updateCheckFinished);
    updateCheck->start();

    readSettings();
    if (const auto problem = settingsStore.SettingsProblem())
        appendLog("[ SETTINGS: " + *problem + " ]");
    SelectPage(mainPages, 0);
    fillLocalIps();

    setCheckedSilently(autoStartBox, settingsStore.Read(ProgramSettings::AutoStart));
    setCheckedSilently(verifyBox, settingsStore.Read(ProgramSettings::Verify));
    setCheckedSilently(useBootLinesBox, settingsStore.Read(ProgramSettings::UseBootLines));
    if (useBootLinesBox->isChecked())
        autoStartBox->setChecked(false);

    firmwarePath = settingsStore.Read(ProgramSettings::FirmwarePath);
    startAddressBox->setText(QString::fromStdString(settingsStore.Read(ProgramSettings::RawImageAddress)));
    if (!TrimText(firmwarePath).empty()) {
        // The kind chosen with the file is not stored: its name tells it, else it was a raw image.
        firmwareKind = imageKindOfName(firmwarePath).value_or(ImageKind::Bin);
        startAddressBox->setVisible(firmwareKind == ImageKind::Bin);
        showFirmwareFolder();
        firmwareNameBox->setText(QString::fromStdString(ExtractFileName(firmwarePath)));
    } else {
        firmwareFolderLabel->hide();
    }
    updateControlStates();
}

void MainWindow::readSettings()
{
    // A serial port is named by its device node here; the first UART is the classic first port.
    portBox->setEditText(QString::fromStdString(settingsStore.Read(ProgramSettings::Port)));
    baudBox->setEditText(QString::fromStdString(settingsStore.Read(ProgramSettings::Baud)));
    bootLinesBox->setEditText(QString::fromStdString(settingsStore.Read(ProgramSettings::BootLines)));
    // A tab control always has a page selected: a stored value that names neither page reads
    // as the default.
    const int32_t link = settingsStore.Read(ProgramSettings::LinkPage);
    SelectPage(linkPages, link == 1 ? 1 : 0);
    serialLinkChosen = linkPages->currentIndex() == 0;
    remoteIpBox->setText(QString::fromStdString(settingsStore.Read(ProgramSettings::ModuleIp)));
    remotePortBox->setText(QString::fromStdString(settingsStore.Read(ProgramSettings::ModulePort)));
    moduleBridge.SetBroadcastAddress(settingsStore.Read(ProgramSettings::Broadcast));
    moduleBridge.SetAccessWord(settingsStore.Read(ProgramSettings::AccessWord));
    moduleBridge.SetCustomerId(settingsStore.Read(ProgramSettings::CustomerId));
}

void MainWindow::fillLocalIps()
{
    const std::string pcIP = udpMessages.pcIP();
    moduleBridge.SetLocalIP(pcIP);
    const std::vector<std::string> ips = udpMessages.pcIPs();
    localIpBox->clear();
    for (const auto& ip : ips)
        localIpBox->addItem(QString::fromStdString(ip));
    const auto at = std::find(ips.begin(), ips.end(), pcIP);
    if (at != ips.end()) {
        // "0.0.0.0" first: any local address.
        localIpBox->insertItem(0, "0.0.0.0");
        localIpBox->setCurrentIndex(static_cast<int>(at - ips.begin()) + 1);
    } else {
        localIpBox->setCurrentIndex(ips.empty() ? -1 : 0);
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous() && placement.OnShow)
        placement.OnShow(&placement);
}

void MainWindow::shown()
{
    if (firstShow) {
        firstShow = false;
        SelectPage(mainPages, 1);
        SelectPage(mainPages, 0);
    }
    keepOnMonitor(*this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    bool CanClose = true;
    if (OnCloseQuery)
        OnCloseQuery(CanClose);
    if (!CanClose) {
        event->ignore();
        return;
    }
    stopRunAndSaveSettings();
    event->accept();
    emit Closed();
}

void MainWindow::stopRunAndSaveSettings()
{
    // The run notices the flag within one wait; the program lets it end before it exits.
    if (commandRun)
        commandRun->SetThreadStop(true);
    settingsStore.Write(ProgramSettings::Port, portBox->currentText().toStdString());
    settingsStore.Write(ProgramSettings::Baud, baudBox->currentText().toStdString());
    settingsStore.Write(ProgramSettings::BootLines, bootLinesBox->currentText().toStdString());
    settingsStore.Write(ProgramSettings::ModuleIp, remoteIpBox->text().toStdString());
    settingsStore.Write(ProgramSettings::ModulePort, remotePortBox->text().toStdString());
    settingsStore.Write(ProgramSettings::LinkPage, int32_t{linkPages->currentIndex()});
    settingsStore.Write(ProgramSettings::AutoStart, autoStartBox->isChecked());
    settingsStore.Write(ProgramSettings::UseBootLines, useBootLinesBox->isChecked());
    settingsStore.Write(ProgramSettings::Verify, verifyBox->isChecked());
}

bool MainWindow::workersEnded() const { return !commandRun && !udpMessages.ThreadsRunning(); }

void MainWindow::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    // The window is held translucent only while the search keeps it from closing.
    if (enabled)
        setWindowOpacity(1.0);
}

void MainWindow::SetAlphaBlend(bool on, int value) { setWindowOpacity(on ? value / 255.0 : 1.0); }

void MainWindow::ShowWaitMessage(const std::string& text)
{
    showMessage(QString::fromStdString(text), "Qs Revevovaru RAR32", QMessageBox::NoIcon);
}

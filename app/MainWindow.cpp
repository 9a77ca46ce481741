// The main window's life: its components, start-up from the stored settings, show and close.
#include "MainWindow.h"

#include "DeviceChangeWatch.h"
#include "DropDownComboBox.h"
#include "PathText.h"
#include "Picture.h"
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

const QColor MainWindow::ErrorBackground("#ffc4c4");
const QColor MainWindow::NormalBackground(Qt::white);

MainWindow::MainWindow(MainWindowServices services)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      components(*this, static_cast<CloseGuardWindow*>(this), std::move(services))
{
    setObjectName("Form1");
    setFixedSize(618, 420);
    setWindowIcon(QIcon(pictureResource("logo.svg")));
    // The bridge controller guards the close in front of the window's own close query.
    components.moduleBridge.SetPreviousCloseQuery(OnCloseQuery);
    OnCloseQuery = [this](bool& CanClose) { components.moduleBridge.CloseGuard(CanClose); };

    createHeader();
    createBootloaderPage();
    createLinkPages();
    createTerminalPage();
    createInfoPage();
    createStationPage(); // after the pages the program always had, which keep their places
    createStatusAndErasePanel();
    connectHandlers();

    // The settings store chains its placement in front of the window's show and destroy.
    components.placement.OnShow = [this](FormWindow*) { shown(); };
    components.settingsStore.Loaded();
    components.monitorWatch = watchDeviceChanges(*this, components.portDetector);
    startUp();
}

MainWindow::~MainWindow()
{
    // The placement is saved while the window still has it.
    if (components.placement.OnDestroy)
        components.placement.OnDestroy(&components.placement);
    // The watch goes before the monitor it reads.
    delete components.monitorWatch;
}

void MainWindow::startUp()
{
    SelectPage(linkPages, 0);
    const QString version = QString::fromStdString(GetVersionText());
    versionLabel->setText(version);
    setWindowTitle("Qs Revevovaru RAR32  " + version);

    components.updateUrl = QString::fromStdString(components.settingsStore.Read(ProgramSettings::UpdateUrl));
    components.updateCheck = new UpdateCheck(QUrl(components.updateUrl), APP_VERSION, this);
    connect(components.updateCheck, &UpdateCheck::finished, this, &MainWindow::updateCheckFinished);
    components.updateCheck->start();

    readSettings();
    if (const auto problem = components.settingsStore.SettingsProblem())
        appendLog("[ SETTINGS: " + *problem + " ]");
    SelectPage(mainPages, 0);
    fillLocalIps();

    setCheckedSilently(autoStartBox, components.settingsStore.Read(ProgramSettings::AutoStart));
    setCheckedSilently(verifyBox, components.settingsStore.Read(ProgramSettings::Verify));
    setCheckedSilently(useBootLinesBox, components.settingsStore.Read(ProgramSettings::UseBootLines));
    if (useBootLinesBox->isChecked())
        autoStartBox->setChecked(false);

    firmwarePath = components.settingsStore.Read(ProgramSettings::FirmwarePath);
    startAddressBox->setText(QString::fromStdString(components.settingsStore.Read(ProgramSettings::RawImageAddress)));
    if (!TrimText(firmwarePath).empty()) {
        // The kind chosen with the file is not stored: its name tells it, else it was a raw image.
        firmwareKind = imageKindOfName(firmwarePath).value_or(ImageKind::Bin);
        startAddressBox->setVisible(firmwareKind == ImageKind::Bin);
        showFirmwareFolder();
        firmwareNameBox->setText(QString::fromStdString(ExtractFileName(firmwarePath)));
    } else {
        firmwareFolderLabel->hide();
    }
    readStationSettings();
    updateControlStates();
}

void MainWindow::readSettings()
{
    // A serial port is named by its device node here; the first UART is the classic first port.
    portBox->setEditText(QString::fromStdString(components.settingsStore.Read(ProgramSettings::Port)));
    baudBox->setEditText(QString::fromStdString(components.settingsStore.Read(ProgramSettings::Baud)));
    bootLinesBox->setEditText(QString::fromStdString(components.settingsStore.Read(ProgramSettings::BootLines)));
    // A tab control always has a page selected: a stored value that names neither page reads
    // as the default.
    const int32_t link = components.settingsStore.Read(ProgramSettings::LinkPage);
    SelectPage(linkPages, link == 1 ? 1 : 0);
    serialLinkChosen = linkPages->currentIndex() == 0;
    remoteIpBox->setText(QString::fromStdString(components.settingsStore.Read(ProgramSettings::ModuleIp)));
    remotePortBox->setText(QString::fromStdString(components.settingsStore.Read(ProgramSettings::ModulePort)));
    components.moduleBridge.SetBroadcastAddress(components.settingsStore.Read(ProgramSettings::Broadcast));
    components.moduleBridge.SetAccessWord(components.settingsStore.Read(ProgramSettings::AccessWord));
    components.moduleBridge.SetCustomerId(components.settingsStore.Read(ProgramSettings::CustomerId));
}

void MainWindow::fillLocalIps()
{
    const std::string pcIP = components.udpMessages.pcIP();
    components.moduleBridge.SetLocalIP(pcIP);
    const std::vector<std::string> ips = components.udpMessages.pcIPs();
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
    if (!event->spontaneous() && components.placement.OnShow)
        components.placement.OnShow(&components.placement);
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
    components.settingsStore.Write(ProgramSettings::Port, portBox->currentText().toStdString());
    components.settingsStore.Write(ProgramSettings::Baud, baudBox->currentText().toStdString());
    components.settingsStore.Write(ProgramSettings::BootLines, bootLinesBox->currentText().toStdString());
    components.settingsStore.Write(ProgramSettings::ModuleIp, remoteIpBox->text().toStdString());
    components.settingsStore.Write(ProgramSettings::ModulePort, remotePortBox->text().toStdString());
    components.settingsStore.Write(ProgramSettings::LinkPage, int32_t{linkPages->currentIndex()});
    components.settingsStore.Write(ProgramSettings::AutoStart, autoStartBox->isChecked());
    components.settingsStore.Write(ProgramSettings::UseBootLines, useBootLinesBox->isChecked());
    components.settingsStore.Write(ProgramSettings::Verify, verifyBox->isChecked());
}

bool MainWindow::workersEnded() const { return !commandRun && !components.udpMessages.ThreadsRunning(); }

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

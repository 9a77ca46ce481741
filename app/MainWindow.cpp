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
void selectPage(QTabWidget* pages, int index)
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
      FComponents(*this, static_cast<CloseGuardWindow*>(this), std::move(services))
{
    setObjectName("Form1");
    setFixedSize(618, 420);
    setWindowIcon(QIcon(pictureResource("logo.svg")));

    createHeader();
    createBootloaderPage();
    createLinkPages();
    createTerminalPage();
    createInfoPage();
    createStationPage(); // after the pages the program always had, which keep their places
    createStatusAndErasePanel();
    connectHandlers();

    FComponents.settingsStore.loaded();
    FComponents.monitorWatch = watchDeviceChanges(*this, FComponents.portDetector);
    startUp();
}

MainWindow::~MainWindow()
{
    // The placement is saved while the window still has it.
    FComponents.settingsStore.windowDestroyed();
    // The watch goes before the monitor it reads.
    delete FComponents.monitorWatch;
}

void MainWindow::startUp()
{
    selectPage(FLinkPages, 0);
    const QString version = QString::fromStdString(getVersionText());
    FVersionLabel->setText(version);
    setWindowTitle("Qs Revevovaru RAR32  " + version);

    FComponents.updateUrl = QString::fromStdString(FComponents.settingsStore.read(ProgramSettings::UpdateUrl));
    FComponents.updateCheck = new UpdateCheck(QUrl(FComponents.updateUrl), APP_VERSION, this);
    connect(FComponents.updateCheck, &UpdateCheck::finished, this, &MainWindow::updateCheckFinished);
    FComponents.updateCheck->start();

    readSettings();
    if (const auto problem = FComponents.settingsStore.settingsProblem())
        appendLog("[ SETTINGS: " + *problem + " ]");
    selectPage(FMainPages, 0);
    fillLocalIps();

    setCheckedSilently(FAutoStartBox, FComponents.settingsStore.read(ProgramSettings::AutoStart));
    setCheckedSilently(FVerifyBox, FComponents.settingsStore.read(ProgramSettings::Verify));
    setCheckedSilently(FChangedOnlyBox, FComponents.settingsStore.read(ProgramSettings::ChangedOnly));
    setCheckedSilently(FUseBootLinesBox, FComponents.settingsStore.read(ProgramSettings::UseBootLines));
    if (FUseBootLinesBox->isChecked())
        FAutoStartBox->setChecked(false);

    firmwarePath = FComponents.settingsStore.read(ProgramSettings::FirmwarePath);
    FStartAddressBox->setText(QString::fromStdString(FComponents.settingsStore.read(ProgramSettings::RawImageAddress)));
    if (!trimText(firmwarePath).empty()) {
        // The kind chosen with the file is not stored: its name tells it, else it was a raw image.
        firmwareKind = imageKindOfName(firmwarePath).value_or(ImageKind::Bin);
        FStartAddressBox->setVisible(firmwareKind == ImageKind::Bin);
        showFirmwareFolder();
        FFirmwareNameBox->setText(QString::fromStdString(extractFileName(firmwarePath)));
    } else {
        FFirmwareFolderLabel->hide();
    }
    FStationPage->readSettings();
    updateControlStates();
}

void MainWindow::readSettings()
{
    // A serial port is named by its device node here; the first UART is the classic first port.
    FPortBox->setEditText(QString::fromStdString(FComponents.settingsStore.read(ProgramSettings::Port)));
    FBaudBox->setEditText(QString::fromStdString(FComponents.settingsStore.read(ProgramSettings::Baud)));
    FBootLinesBox->setEditText(QString::fromStdString(FComponents.settingsStore.read(ProgramSettings::BootLines)));
    // A tab control always has a page selected: a stored value that names neither page reads
    // as the default.
    const int32_t link = FComponents.settingsStore.read(ProgramSettings::LinkPage);
    selectPage(FLinkPages, link == 1 ? 1 : 0);
    serialLinkChosen = FLinkPages->currentIndex() == 0;
    FRemoteIpBox->setText(QString::fromStdString(FComponents.settingsStore.read(ProgramSettings::ModuleIp)));
    FRemotePortBox->setText(QString::fromStdString(FComponents.settingsStore.read(ProgramSettings::ModulePort)));
    FComponents.moduleBridge.setBroadcastAddress(FComponents.settingsStore.read(ProgramSettings::Broadcast));
    FComponents.moduleBridge.setAccessWord(FComponents.settingsStore.read(ProgramSettings::AccessWord));
    FComponents.moduleBridge.setCustomerId(FComponents.settingsStore.read(ProgramSettings::CustomerId));
}

void MainWindow::fillLocalIps()
{
    FComponents.moduleBridge.setLocalIp(FComponents.computer.ip());
    std::vector<std::string> ips;
    const AdapterListing listing = FComponents.computer.ips(ips);
    // A failed listing says why in the box, where the addresses would be.
    const std::string pcIp = listing.ok() ? FComponents.computer.ip() : listing.text();
    if (!listing.ok())
        ips = {listing.text()};
    FLocalIpBox->clear();
    for (const auto& ip : ips)
        FLocalIpBox->addItem(QString::fromStdString(ip));
    const auto at = std::find(ips.begin(), ips.end(), pcIp);
    if (at != ips.end()) {
        // "0.0.0.0" first: any local address.
        FLocalIpBox->insertItem(0, "0.0.0.0");
        FLocalIpBox->setCurrentIndex(static_cast<int>(at - ips.begin()) + 1);
    } else {
        FLocalIpBox->setCurrentIndex(ips.empty() ? -1 : 0);
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous()) {
        // The stored placement first, then what a first show does.
        FComponents.settingsStore.windowShown();
        shown();
    }
}

void MainWindow::shown()
{
    if (FFirstShow) {
        FFirstShow = false;
        selectPage(FMainPages, 1);
        selectPage(FMainPages, 0);
    }
    keepOnMonitor(*this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A search still running keeps the window open until it ends.
    if (!FComponents.moduleBridge.allowClose()) {
        event->ignore();
        return;
    }
    stopRunAndSaveSettings();
    event->accept();
    emit closed();
}

void MainWindow::stopRunAndSaveSettings()
{
    // The run notices the flag within one wait; the program lets it end before it exits.
    if (commandRun)
        commandRun->setThreadStop(true);
    FComponents.settingsStore.write(ProgramSettings::Port, FPortBox->currentText().toStdString());
    FComponents.settingsStore.write(ProgramSettings::Baud, FBaudBox->currentText().toStdString());
    FComponents.settingsStore.write(ProgramSettings::BootLines, FBootLinesBox->currentText().toStdString());
    FComponents.settingsStore.write(ProgramSettings::ModuleIp, FRemoteIpBox->text().toStdString());
    FComponents.settingsStore.write(ProgramSettings::ModulePort, FRemotePortBox->text().toStdString());
    FComponents.settingsStore.write(ProgramSettings::LinkPage, int32_t{FLinkPages->currentIndex()});
    FComponents.settingsStore.write(ProgramSettings::AutoStart, FAutoStartBox->isChecked());
    FComponents.settingsStore.write(ProgramSettings::UseBootLines, FUseBootLinesBox->isChecked());
    FComponents.settingsStore.write(ProgramSettings::Verify, FVerifyBox->isChecked());
    FComponents.settingsStore.write(ProgramSettings::ChangedOnly, FChangedOnlyBox->isChecked());
}

bool MainWindow::workersEnded() const { return !commandRun; }

void MainWindow::setWindowEnabled(bool enabled)
{
    setEnabled(enabled);
    // The window is held translucent only while the search keeps it from closing.
    if (enabled)
        setWindowOpacity(1.0);
}

void MainWindow::setAlphaBlend(bool on, int value) { setWindowOpacity(on ? value / 255.0 : 1.0); }

void MainWindow::showWaitMessage(const std::string& text)
{
    showMessage(QString::fromStdString(text), "Qs Revevovaru RAR32", QMessageBox::NoIcon);
}

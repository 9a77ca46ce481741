// Command runs from the window: the command buttons, the link a run takes, the single-run
// guard, and what a run is given to start with.
#include "BusyIndicator.h"
#include "ControlColour.h"
#include "DropDownComboBox.h"
#include "MainWindow.h"
#include "MarkupLabel.h"
#include "ModuleCommandPort.h"
#include "ModuleCommandTexts.h"
#include "NetworkPortName.h"
#include "Picture.h"
#include "ProgramSettings.h"
#include "RunLogLines.h"
#include "RunSetup.h"
#include "VisibleText.h"
#include "WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <filesystem>

namespace {

const char* const errorCaption = " BŁĄD !";

} // namespace

void MainWindow::startCommandRun(RunOperation code)
{
    if (commandRun) {
        showMessage("Wait until upload thread end", errorCaption, QMessageBox::Critical);
        return;
    }
    const auto link = runLinkSettings();
    if (!link)
        return;
    if (code == RunOperation::Upload)
        FUploadGauge->setValue(0);
    RunSetup setup;
    setup.command = code;
    setup.link = *link;
    setup.firmwarePath = firmwarePath;
    setup.firmwareKind = firmwareKind;
    setup.rawImageAddress = firmwareKind == ImageKind::Bin ? FRawImageAddress : FlashStart;
    // The box may still be ticked or cleared while the run writes; see FAutoStartBox's handler.
    setup.autoStart = FAutoStartBox->isChecked();
    setup.verify = FVerifyBox->isChecked();
    setup.changedOnly = FChangedOnlyBox->isChecked();
    setup.flasher = FComponents.settingsStore.read(ProgramSettings::UseFlasher);
    setup.maxBaud = static_cast<uint32_t>(std::max(0, FComponents.settingsStore.read(ProgramSettings::FlasherMaxBaud)));
    setup.protectSectors = FProtectSectors;
    std::shared_ptr<RunObserver> record;
    if (code == RunOperation::Upload) {
        FLastUniqueId.clear();
        if (!equipUpload(setup, record))
            return;
    }
    commandRun = CommandRun::create(FComponents.mainThread, setup);
    commandRun->addObserver(std::make_shared<RunLogLines::Writer>([this](const std::string& line) { appendLog(line); }));
    commandRun->addObserver(makeRunView());
    if (record)
        commandRun->addObserver(record);
    commandRun->start();
}

std::optional<LinkSettings> MainWindow::runLinkSettings()
{
    LinkSettings link;
    link.kind = serialLinkChosen ? LinkSettings::Kind::Serial : LinkSettings::Kind::BridgeModule;
    link.port = FPortBox->currentText().toStdString();
    link.baud = FBaudBox->currentText().toStdString();
    link.localIp = FLocalIpBox->currentText().toStdString();
    link.remoteIp = FRemoteIpBox->text().toStdString();
    link.remotePort = FRemotePortBox->text().toStdString();
    // A server's scheme with a malformed host or port is a mistake, not a device to look for.
    if (const auto fault = serialLinkChosen ? networkPortNameFault(link.port) : std::nullopt) {
        setBackground(FPortBox, ErrorBackground);
        showMessage(QString::fromStdString(visibleText(link.port) + ": " + *fault), errorCaption, QMessageBox::Critical);
        return std::nullopt;
    }
    // The lines drive the board only while the user lets them.
    if (serialLinkChosen && FUseBootLinesBox->isChecked()) {
        std::string error;
        const auto wiring = parseBootLines(FBootLinesBox->currentText().toStdString(), error);
        if (!wiring) {
            setBackground(FBootLinesBox, ErrorBackground);
            showMessage(QString::fromStdString("Boot lines: " + error), errorCaption, QMessageBox::Critical);
            return std::nullopt;
        }
        const auto network = parseNetworkPortName(link.port);
        if (!wiring->none() && network && network->protocol == NetworkPortName::Protocol::RawTcp) {
            setBackground(FBootLinesBox, ErrorBackground);
            showMessage("Boot lines: a tcp:// port carries no modem lines; rfc2217:// drives them", errorCaption,
                        QMessageBox::Critical);
            return std::nullopt;
        }
        setBackground(FBootLinesBox, NormalBackground);
        link.bootLines = *wiring;
    }
    return link;
}

void MainWindow::sendModuleText(const std::string& text)
{
    // The module's display only: a command that cannot go changes nothing of the run.
    const std::string ip = FRemoteIpBox->text().toStdString();
    sendModuleCommand(ip, text, ip.find("255") != std::string::npos);
}

void MainWindow::softStartButtonClick()
{
    FSuccessThumb->hide();
    FFailureThumb->hide();
    showResult("<FONT color=\"#808080\">please wait...");
    setBackground(FPortBox, NormalBackground);
    startCommandRun(RunOperation::Go);
}

void MainWindow::uploadButtonClick()
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(firmwarePath, error)) {
        setBackground(FFirmwareNameBox, ErrorBackground);
        showMessage("Select right file HEX or BIN  ", errorCaption, QMessageBox::Critical);
        FFirmwareNameBox->setFocus();
        return;
    }
    if (firmwareKind == ImageKind::Bin) {
        bool ok = false;
        const uint32_t address = FStartAddressBox->text().trimmed().toUInt(&ok, 0);
        if (!ok || address % 4 != 0) {
            setBackground(FStartAddressBox, ErrorBackground);
            showMessage("Start address: a number such as 0x08004000, a multiple of 4", errorCaption,
                        QMessageBox::Critical);
            return;
        }
        setBackground(FStartAddressBox, NormalBackground);
        FRawImageAddress = address;
        FComponents.settingsStore.write(ProgramSettings::RawImageAddress,
                                       FStartAddressBox->text().trimmed().toStdString());
    }
    FSuccessThumb->hide();
    FFailureThumb->hide();
    showResult("<FONT color=\"#808080\">please wait...");
    FChipIdLabel->hide();
    FUploadGauge->hide();
    FUploadTimeLabel->hide();
    FUploadTimeLabel->setText("00:00:00:000 ");
    setBackground(FPortBox, NormalBackground);
    FUploadGauge->setValue(0);
    setBarColour(FUploadGauge, QColor("#80ff00"));
    startCommandRun(RunOperation::Upload);
    // The linked module's display says what is coming; there is none on a serial link,
    // and nothing comes when the run did not start.
    if (!serialLinkChosen && FComponents.moduleBridge.wifiActive() && commandRun)
        sendModuleText(ModuleCommandTexts::title("STM32,erase,FLASH"));
}

void MainWindow::prepareLineCommand()
{
    FSuccessThumb->hide();
    FFailureThumb->hide();
    FResultLabel->hide();
    setBackground(FPortBox, NormalBackground);
}

void MainWindow::hardResetButtonClick()
{
    prepareLineCommand();
    startCommandRun(RunOperation::HardReset);
}

void MainWindow::boot0HighButtonClick()
{
    prepareLineCommand();
    startCommandRun(RunOperation::Boot0High);
}

void MainWindow::boot0LowButtonClick()
{
    prepareLineCommand();
    startCommandRun(RunOperation::Boot0Low);
}

void MainWindow::getButtonClick() { startCommandRun(RunOperation::Get); }
void MainWindow::getVersionButtonClick() { startCommandRun(RunOperation::GetVersion); }
void MainWindow::getIdButtonClick() { startCommandRun(RunOperation::GetId); }

void MainWindow::eraseButtonClick()
{
    FEraseBusy->hide();
    FEraseLabel->hide();
    FEraseTimeLabel->hide();
    startCommandRun(RunOperation::Erase);
}

void MainWindow::goButtonClick() { startCommandRun(RunOperation::Go); }

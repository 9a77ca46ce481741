// Command runs from the window: the command buttons, the link a run takes, the single-run
// guard, and what a run is given to start with.
#include "BusyIndicator.h"
#include "ControlColour.h"
#include "DropDownComboBox.h"
#include "MainWindow.h"
#include "MarkupLabel.h"
#include "ModuleCommandTexts.h"
#include "NetworkPortName.h"
#include "Picture.h"
#include "ProgramSettings.h"
#include "RunLogLines.h"
#include "RunSetup.h"
#include "WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <filesystem>

namespace {

const char* const ErrorCaption = " BŁĄD !";

} // namespace

void MainWindow::startCommandRun(TBootCmd code)
{
    if (commandRun) {
        showMessage("Wait until upload thread end", ErrorCaption, QMessageBox::Critical);
        return;
    }
    const auto link = runLinkSettings();
    if (!link)
        return;
    if (code == bcWriteMemory)
        uploadGauge->setValue(0);
    RunSetup setup;
    setup.command = code;
    setup.link = *link;
    setup.firmwarePath = firmwarePath;
    setup.firmwareKind = firmwareKind;
    setup.rawImageAddress = firmwareKind == ImageKind::Bin ? rawImageAddress : FlashStart;
    // The box may still be ticked or cleared while the run writes; see autoStartBox's handler.
    setup.autoStart = autoStartBox->isChecked();
    setup.verify = verifyBox->isChecked();
    setup.changedOnly = changedOnlyBox->isChecked();
    setup.protectSectors = protectSectors;
    std::shared_ptr<RunObserver> record;
    if (code == bcWriteMemory) {
        lastUniqueId.clear();
        if (!equipUpload(setup, record))
            return;
    }
    commandRun = CommandRun::Create(components.mainThread);
    applySetup(*commandRun, setup);
    commandRun->AddObserver(std::make_shared<RunLogLines::Writer>([this](const std::string& line) { appendLog(line); }));
    commandRun->AddObserver(makeRunView());
    if (record)
        commandRun->AddObserver(record);
    commandRun->Start();
}

std::optional<LinkSettings> MainWindow::runLinkSettings()
{
    LinkSettings link;
    link.kind = serialLinkChosen ? LinkSettings::Kind::Serial : LinkSettings::Kind::BridgeModule;
    link.port = portBox->currentText().toStdString();
    link.baud = baudBox->currentText().toStdString();
    link.localIp = localIpBox->currentText().toStdString();
    link.remoteIp = remoteIpBox->text().toStdString();
    link.remotePort = remotePortBox->text().toStdString();
    // The lines drive the board only while the user lets them.
    if (serialLinkChosen && useBootLinesBox->isChecked()) {
        std::string error;
        const auto wiring = parseBootLines(bootLinesBox->currentText().toStdString(), error);
        if (!wiring) {
            SetBackground(bootLinesBox, ErrorBackground);
            showMessage(QString::fromStdString("Boot lines: " + error), ErrorCaption, QMessageBox::Critical);
            return std::nullopt;
        }
        const auto network = parseNetworkPortName(link.port);
        if (!wiring->none() && network && network->protocol == NetworkPortName::Protocol::RawTcp) {
            SetBackground(bootLinesBox, ErrorBackground);
            showMessage("Boot lines: a tcp:// port carries no modem lines; rfc2217:// drives them", ErrorCaption,
                        QMessageBox::Critical);
            return std::nullopt;
        }
        SetBackground(bootLinesBox, NormalBackground);
        link.bootLines = *wiring;
    }
    return link;
}

void MainWindow::sendModuleText(const std::string& text)
{
    components.udpMessages.UDPClientSendTo(remoteIpBox->text().toStdString(), ModuleCommandTexts::CommandPort, text);
}

void MainWindow::softStartButtonClick()
{
    successThumb->hide();
    failureThumb->hide();
    showResult("<FONT color=\"#808080\">please wait...");
    SetBackground(portBox, NormalBackground);
    startCommandRun(bcGo);
}

void MainWindow::uploadButtonClick()
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(firmwarePath, error)) {
        SetBackground(firmwareNameBox, ErrorBackground);
        showMessage("Select right file HEX or BIN  ", ErrorCaption, QMessageBox::Critical);
        firmwareNameBox->setFocus();
        return;
    }
    if (firmwareKind == ImageKind::Bin) {
        bool ok = false;
        const uint32_t address = startAddressBox->text().trimmed().toUInt(&ok, 0);
        if (!ok || address % 4 != 0) {
            SetBackground(startAddressBox, ErrorBackground);
            showMessage("Start address: a number such as 0x08004000, a multiple of 4", ErrorCaption,
                        QMessageBox::Critical);
            return;
        }
        SetBackground(startAddressBox, NormalBackground);
        rawImageAddress = address;
        components.settingsStore.Write(ProgramSettings::RawImageAddress,
                                       startAddressBox->text().trimmed().toStdString());
    }
    successThumb->hide();
    failureThumb->hide();
    showResult("<FONT color=\"#808080\">please wait...");
    chipIdLabel->hide();
    uploadGauge->hide();
    uploadTimeLabel->hide();
    uploadTimeLabel->setText("00:00:00:000 ");
    SetBackground(portBox, NormalBackground);
    uploadGauge->setValue(0);
    SetBarColour(uploadGauge, QColor("#80ff00"));
    startCommandRun(bcWriteMemory);
    // The linked module's display says what is coming; there is none on a serial link,
    // and nothing comes when the run did not start.
    if (!serialLinkChosen && components.moduleBridge.WiFiActive() && commandRun)
        sendModuleText(ModuleCommandTexts::title("STM32,erase,FLASH"));
}

void MainWindow::prepareLineCommand()
{
    successThumb->hide();
    failureThumb->hide();
    resultLabel->hide();
    SetBackground(portBox, NormalBackground);
}

void MainWindow::hardResetButtonClick()
{
    prepareLineCommand();
    startCommandRun(bcHardReset);
}

void MainWindow::boot0HighButtonClick()
{
    prepareLineCommand();
    startCommandRun(bcBoot0High);
}

void MainWindow::boot0LowButtonClick()
{
    prepareLineCommand();
    startCommandRun(bcBoot0Low);
}

void MainWindow::getButtonClick() { startCommandRun(bcGet); }
void MainWindow::getVersionButtonClick() { startCommandRun(bcGetVersion); }
void MainWindow::getIdButtonClick() { startCommandRun(bcGetId); }

void MainWindow::eraseButtonClick()
{
    eraseBusy->hide();
    eraseLabel->hide();
    eraseTimeLabel->hide();
    startCommandRun(bcExtendedErase);
}

void MainWindow::goButtonClick() { startCommandRun(bcGo); }

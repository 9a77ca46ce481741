// Command runs from the window: the command buttons, the firmware file, the single-run guard,
// and how each event of a run shows in the log, the status bar, the pictures and the gauge.
#include "BusyIndicator.h"
#include "ControlColour.h"
#include "DropDownComboBox.h"
#include "LinkError.h"
#include "MainWindow.h"
#include "MarkupLabel.h"
#include "ModuleCommandTexts.h"
#include "NetworkPortName.h"
#include "PathText.h"
#include "Picture.h"
#include "ProgramSettings.h"
#include "RunLogLines.h"
#include "RunSetup.h"
#include "StatusBarPanels.h"
#include "WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

constexpr int EraseTickMs = 10;
// How long the erase panel stays with its last time once the erase has ended.
constexpr int EraseShownAfterMs = 4500;
const char* const ErrorCaption = " BŁĄD !";
// Each filter of the file chooser and the kind of file it reads, in the order offered.
struct FileFilter {
    const char* name;
    const char* patterns;
    ImageKind kind;
};
const FileFilter FileFilters[] = {
    {"( VOR Files *.hex)", "(*.hex)", ImageKind::Hex},
    {"( VOR Files *.bin)", "(*.bin)", ImageKind::Bin},
    {"( ELF Files *.elf *.axf *.out)", "(*.elf *.axf *.out)", ImageKind::Elf},
    {"( S-record Files *.srec *.s19 *.s28 *.s37 *.mot)", "(*.srec *.s19 *.s28 *.s37 *.mot)", ImageKind::Srec},
};

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

QString elapsedText(std::chrono::steady_clock::duration d)
{
    return QString::fromStdString(formatHhNnSsZzz(toTTime(d)));
}

void setBarColour(QProgressBar* bar, const QColor& colour)
{
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Highlight, colour);
    bar->setPalette(palette);
}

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
    setup.protectSectors = protectSectors;
    commandRun = CommandRun::Create(mainThread);
    CommandRun& run = *commandRun;
    applySetup(run, setup);
    connectRunHandlers(run);
    run.Start();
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

void MainWindow::connectRunHandlers(CommandRun& run)
{
    const auto log = [this](const RunLogLines::Lines& lines) {
        for (const auto& line : lines)
            appendLog(line);
    };
    // The run is over once this has been delivered: its result decides the marks, and the
    // next command may start.
    run.OnTerminate = [this](CommandRun* Sender, const RunResult& Result) {
        showResultMarks(Sender->CurrentCMD(), !Result.ok());
        commandRun.reset();
    };
    run.OnConnecting = [this, log](CommandRun*) {
        log(RunLogLines::connecting());
        statusBar->setPanelText(0, "connecting...");
        portOffPicture->hide();
        portConnectingPicture->show();
        connectedPicture->hide();
        connectingPicture->show();
    };
    run.OnConnected = [this, log](CommandRun*) {
        log(RunLogLines::connected());
        connectedPicture->show();
        connectingPicture->hide();
        statusBar->setPanelText(0, "Connected");
        portOffPicture->hide();
        portConnectingPicture->hide();
        serialBackground->setVisible(linkPages->currentIndex() == 0);
        // The link settings of a run cannot change while it runs.
        linkPages->hide();
    };
    run.OnConnectTimeout = [log](CommandRun*, TBootCmd, const std::string&, bool) {
        log(RunLogLines::connectTimeout());
    };
    run.OnDisconnected = [this, log](CommandRun*, TBootCmd, const std::string&, bool) {
        log(RunLogLines::disconnected());
        showRunEnd();
        portOffPicture->show();
        linkPages->show();
    };
    run.OnBoardControlFailed = [log](CommandRun*, const std::string& reason) {
        log(RunLogLines::boardControlFailed(reason));
    };
    run.OnWriteStart = [this, log](CommandRun*, const std::string& chip_id, bool Failed) {
        log(RunLogLines::writeStart(Failed));
        if (Failed)
            return;
        uploadGauge->show();
        uploadTimeLabel->show();
        chipIdLabel->setText(QString::fromStdString("Chip ID: 0x" + chip_id));
        chipIdLabel->show();
    };
    run.OnWriteEnd = [this, log](CommandRun*, TTime WriteTime, bool Failed) {
        log(RunLogLines::writeEnd(WriteTime, Failed));
        if (Failed) {
            successThumb->hide();
            setBarColour(uploadGauge, Qt::red);
        }
        // Success shows once the whole run has succeeded: the verify and GO still follow.
    };
    run.OnWriteProgressCmd = [this, log](CommandRun*, int64_t progress, TTime atime, bool Failed) {
        log(RunLogLines::writeProgress(Failed));
        if (Failed) {
            setBarColour(uploadGauge, Qt::red);
            return;
        }
        uploadTimeLabel->show();
        uploadGauge->setValue(static_cast<int>(std::clamp<int64_t>(progress, 0, 100)));
        uploadTimeLabel->setText(QString::fromStdString(formatHhNnSsZzz(atime)));
    };
    run.OnComPortStatus = [this, log](CommandRun*, const std::string& ComPort, TBootCmd, int32_t LastError,
                                      const std::string& LastErrorDesc) {
        if (LastError <= 0) {
            if (linkPages->currentIndex() == 0)
                statusBar->setPanelText(1, QString::fromStdString("Comport " + ComPort + " - OK"));
            SetBackground(portBox, NormalBackground);
            return;
        }
        SetBackground(portBox, ErrorBackground);
        portBox->lineEdit()->end(false);
        // The error line, if any; the run's end says "[ DISCONNECTED ]".
        log(RunLogLines::comPortStatus(ComPort, LastError));
        if (LastError == LinkError::InvalidHandle)
            statusBar->setPanelText(1,
                                    QString::fromStdString("<FONT Size=9 FONT color=\"#FF0000\"><B>" + upper(ComPort) +
                                                           "</B> - already opened or not exist</font>"));
        else
            statusBar->setPanelText(1, QString::fromStdString(upper(ComPort) + LastErrorDesc));
        showRunEnd();
    };
    run.OnGetCmd = [log](CommandRun*, const std::string& res, const std::string& erase_cmd, bool Failed) {
        log(RunLogLines::getCmd(res, erase_cmd, Failed));
    };
    run.OnGetVerCmd = [log](CommandRun*, const std::string& res, bool Failed) {
        log(RunLogLines::getVerCmd(res, Failed));
    };
    run.OnGetIdCmd = [log](CommandRun*, const std::string& res, const std::string& chip_id, bool Failed) {
        log(RunLogLines::getIdCmd(res, chip_id, Failed));
    };
    run.OnEraseStart = [this, log](CommandRun*, bool Failed) {
        log(RunLogLines::eraseStart(Failed));
        if (Failed) {
            // Refused after it was announced: the clock stops where it is.
            if (eraseClock->isActive() && eraseClock->interval() == EraseTickMs)
                eraseClock->start(EraseShownAfterMs);
            eraseBusy->stop();
            return;
        }
        eraseBusy->show();
        eraseBusy->start();
        eraseLabel->show();
        eraseTimeLabel->show();
        eraseStart = std::chrono::steady_clock::now();
        erasePanel->move(mainPages->currentIndex() == 1 ? EraseStartOnTerminalPage : EraseOnBootloaderPage);
        erasePanel->show();
        eraseClock->start(EraseTickMs);
    };
    run.OnEraseTimeEnd = [this, log](CommandRun*, TTime EraseTime, bool Failed) {
        log(RunLogLines::eraseTimeEnd(EraseTime, Failed));
        eraseClock->start(EraseShownAfterMs);
        eraseBusy->stop();
    };
    run.OnGoJumpEnd = [log](CommandRun*, bool Failed) { log(RunLogLines::goJumpEnd(Failed)); };
    run.OnFileError = [log](CommandRun*, const std::string& reason) { log(RunLogLines::fileError(reason)); };
    run.OnChipDetected = [log](CommandRun*, const std::string& name, uint32_t flashKB) {
        log(RunLogLines::chipDetected(name, flashKB));
    };
    run.OnVerifyEnd = [log](CommandRun*, uint32_t address, TTime, bool Failed) {
        log(RunLogLines::verifyEnd(address, Failed));
    };
    run.OnProtectionEnd = [log](CommandRun*, TBootCmd code, bool Failed) {
        log(RunLogLines::protectionEnd(code, Failed));
    };
    run.OnChipResetItself = [log](CommandRun*) { log(RunLogLines::chipResetItself()); };
    run.OnDebugNote = [log](CommandRun*, const std::string& text) { log(RunLogLines::debugNote(text)); };
    run.OnChipProtected = [log](CommandRun*, const std::string& text) { log(RunLogLines::chipProtected(text)); };
    run.OnOptionBytes = [log](CommandRun*, uint32_t address, const std::string& bytes,
                              const std::vector<std::string>& meaning,
                              bool Failed) { log(RunLogLines::optionBytes(address, bytes, meaning, Failed)); };
}

// The result label of the commands that have one: what each is called in it, and
// whether it says so on success too.
struct ResultName {
    TBootCmd command;
    const char* name;
    bool showsSuccess;
};
const ResultName ResultNames[] = {
    {bcWriteMemory, "upload", true},  {bcGo, "restart", true},         {bcHardReset, "Hard RST", false},
    {bcBoot0High, "BOOT0 HI", false}, {bcBoot0Low, "BOOT0 LO", false},
};

void MainWindow::showResultMarks(TBootCmd lastCMD, bool failed)
{
    for (const ResultName& result : ResultNames) {
        if (result.command != lastCMD || (!failed && !result.showsSuccess))
            continue;
        (failed ? failureThumb : successThumb)->show();
        showResult(QString(failed ? "<FONT color=\"#ff0000\">" : "<FONT color=\"#008000\">") + result.name +
                   (failed ? " failed" : " successful"));
    }
}

void MainWindow::showRunEnd()
{
    connectedPicture->hide();
    connectingPicture->hide();
    statusBar->setPanelText(0, "Disconnected");
}

void MainWindow::showResult(const QString& markup)
{
    resultLabel->setMarkup(markup);
    resultLabel->show();
}

void MainWindow::sendModuleText(const std::string& text)
{
    udpMessages.UDPClientSendTo(remoteIpBox->text().toStdString(), ModuleCommandTexts::CommandPort, text);
}

void MainWindow::eraseClockTick()
{
    if (eraseClock->interval() == EraseShownAfterMs) {
        eraseClock->stop();
        erasePanel->hide();
        return;
    }
    eraseTimeLabel->setText(elapsedText(std::chrono::steady_clock::now() - eraseStart) + " ");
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
        settingsStore.Write(ProgramSettings::RawImageAddress, startAddressBox->text().trimmed().toStdString());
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
    setBarColour(uploadGauge, QColor("#80ff00"));
    startCommandRun(bcWriteMemory);
    // The linked module's display says what is coming; there is none on a serial link,
    // and nothing comes when the run did not start.
    if (!serialLinkChosen && moduleBridge.WiFiActive() && commandRun)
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

void MainWindow::chooseFileButtonClick()
{
    QFileDialog dialog(this);
    dialog.setObjectName("OpenDialog1");
    // The same dialog on every desktop, so that the chosen filter is always known.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const std::string folder = settingsStore.Read(ProgramSettings::FirmwareFolder);
    dialog.setDirectory(folder.empty() ? QDir::homePath() : QString::fromStdString(folder));
    QStringList filters;
    for (const FileFilter& filter : FileFilters)
        filters << QString(filter.name) + " " + filter.patterns;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix("hex");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The filter decides how the file is read, not the file's extension.
    for (const FileFilter& filter : FileFilters)
        if (dialog.selectedNameFilter().startsWith(filter.name))
            firmwareKind = filter.kind;
    firmwarePath = dialog.selectedFiles().first().toStdString();
    startAddressBox->setVisible(firmwareKind == ImageKind::Bin);
    firmwareNameBox->setText(QString::fromStdString(ExtractFileName(firmwarePath)));
    settingsStore.Write(ProgramSettings::FirmwareFolder, ExtractFilePath(firmwarePath));
    settingsStore.Write(ProgramSettings::FirmwarePath, firmwarePath);
    const QFontMetrics metrics(firmwareFolderLabel->font());
    firmwareFolderLabel->setText(
        QString::fromStdString(MinimizeName(ExtractFilePath(firmwarePath), 550, [&](const std::string& text) {
            return metrics.horizontalAdvance(QString::fromStdString(text));
        })));
    firmwareFolderLabel->show();
}

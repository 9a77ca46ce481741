// Command runs from the window: the command buttons, the firmware file, the single-run guard,
// and how each event of a run shows in the log, the status bar, the pictures and the gauge.
#include "BusyIndicator.h"
#include "ControlColour.h"
#include "DropDownComboBox.h"
#include "LinkError.h"
#include "ModuleCommandTexts.h"
#include "MarkupLabel.h"
#include "NetworkPortName.h"
#include "PathText.h"
#include "Picture.h"
#include "QsTools.h"
#include "RunLogLines.h"
#include "RunSetup.h"
#include "StatusBarPanels.h"
#include "Unit1.h"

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

// Interval of the erase clock while an erase runs. Timer5Timer tells its two modes apart only by
// the interval, so this value must stay different from EraseShownAfterMs.
constexpr int EraseTickMs = 10;
// How long the erase panel stays with its last time once the erase has ended.
constexpr int EraseShownAfterMs = 4500;
const char* const ErrorCaption = " BŁĄD !";
// Each filter of the file chooser and the kind of file it reads, in the order offered.
struct FileFilter {
    // Text shown in the chooser. AdvGlowButton1Click matches the chosen filter by this prefix, so
    // no name here may begin with another one's whole name.
    const char* name;
    const char* patterns;
    ImageKind kind;
};
// The chooser lists these in this order. QFileDialog preselects the first entry, so hex is the
// default.
const FileFilter FileFilters[] = {
    {"( VOR Files *.hex)", "(*.hex)", ImageKind::Hex},
    {"( VOR Files *.bin)", "(*.bin)", ImageKind::Bin},
    {"( ELF Files *.elf *.axf *.out)", "(*.elf *.axf *.out)", ImageKind::Elf},
    {"( S-record Files *.srec *.s19 *.s28 *.s37 *.mot)", "(*.srec *.s19 *.s28 *.s37 *.mot)", ImageKind::Srec},
};

// Takes its own copy and upper-cases it byte by byte. The cast through unsigned char keeps each
// argument in the range std::toupper accepts, even for bytes above 127.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Converts a steady_clock span to TTime and formats it the same way as the upload clock's text.
QString elapsedText(std::chrono::steady_clock::duration d) { return QString::fromStdString(formatHhNnSsZzz(toTTime(d))); }

// Only the Highlight role changes. That is the role styles that follow the palette use for the
// filled part of the bar.
void setBarColour(QProgressBar* bar, const QColor& colour)
{
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Highlight, colour);
    bar->setPalette(palette);
}

} // namespace

// Allows one run at a time. A non-null CommandThread means a run is alive, and only OnTerminate
// clears it. The setup is taken from the widgets and the stored firmware choice at this moment.
// Handlers are connected before Start so the first events find them. When the link settings are
// refused it returns without a run, and callers can only tell by CommandThread staying empty.
void TForm1::StartCommandRun(TBootCmd code)
{
    if (CommandThread) {
        ShowMsg("Wait until upload thread end", ErrorCaption, QMessageBox::Critical);
        return;
    }
    const auto link = RunLinkSettings();
    if (!link)
        return;
    // Only an upload moves the gauge, so other commands leave its last value on show.
    if (code == bcWriteMemory)
        pbar->setValue(0);
    RunSetup setup;
    setup.command = code;
    setup.link = *link;
    setup.firmwarePath = FirmwarePath;
    setup.firmwareKind = FirmwareKind;
    // A bin image carries no address of its own, so the user's start address is used. Hex, ELF and
    // S-record runs get FlashStart instead.
    setup.rawImageAddress = FirmwareKind == ImageKind::Bin ? RawImageAddress : FlashStart;
    // The box may still be ticked or cleared while the run writes; see cbxAutoStart's handler.
    setup.autoStart = cbxAutoStart->isChecked();
    setup.verify = cbxVerify->isChecked();
    setup.protectSectors = ProtectSectors;
    CommandThread = TMyThread::Create(FMain);
    TMyThread& run = *CommandThread;
    applySetup(run, setup);
    ConnectRunHandlers(run);
    run.Start();
}

// Every field is read whatever the link kind. Boot lines are checked only for a serial link with
// the line box ticked. On a refusal it marks the box red, shows the reason and returns nothing, so
// no run starts. On success the box's background is reset.
std::optional<LinkSettings> TForm1::RunLinkSettings()
{
    LinkSettings link;
    link.kind = IsUartLink ? LinkSettings::Kind::Serial : LinkSettings::Kind::BridgeModule;
    link.port = cbComPort->currentText().toStdString();
    link.baud = ComboBox1->currentText().toStdString();
    link.localIp = ComboBox6->currentText().toStdString();
    link.remoteIp = edIP->text().toStdString();
    link.remotePort = edPort->text().toStdString();
    // The lines drive the board only while the user lets them.
    if (IsUartLink && cbUseBot0_RST_Line->isChecked()) {
        std::string error;
        const auto wiring = parseBootLines(bootLinesBox->currentText().toStdString(), error);
        if (!wiring) {
            SetBackground(bootLinesBox, ErrorBackground);
            ShowMsg(QString::fromStdString("Boot lines: " + error), ErrorCaption, QMessageBox::Critical);
            return std::nullopt;
        }
        const auto network = parseNetworkPortName(link.port);
        if (!wiring->none() && network && network->protocol == NetworkPortName::Protocol::RawTcp) {
            SetBackground(bootLinesBox, ErrorBackground);
            ShowMsg("Boot lines: a tcp:// port carries no modem lines; rfc2217:// drives them", ErrorCaption,
                    QMessageBox::Critical);
            return std::nullopt;
        }
        SetBackground(bootLinesBox, NormalBackground);
        link.bootLines = *wiring;
    }
    return link;
}

// Each event of the run gets one handler here. All of them write through log, which appends every
// returned line in order. Most also update the pictures, status bar, gauge or erase panel
// directly.
void TForm1::ConnectRunHandlers(TMyThread& run)
{
    const auto log = [this](const RunLogLines::Lines& lines) {
        for (const auto& line : lines)
            Log(line);
    };
    // The run is over once this has been delivered: the next command may start.
    run.OnTerminate = [this](TMyThread*, const RunResult&) { CommandThread.reset(); };
    run.OnConnecting = [this, log](TMyThread*) {
        log(RunLogLines::connecting());
        StatusBar1->setPanelText(0, "connecting...");
        imgComPortOFF->hide();
        imgComPortConnecting->show();
        imgConnected->hide();
        imgConnecting->show();
    };
    run.OnConnected = [this, log](TMyThread*) {
        log(RunLogLines::connected());
        imgConnected->show();
        imgConnecting->hide();
        StatusBar1->setPanelText(0, "Connected");
        imgComPortOFF->hide();
        imgComPortConnecting->hide();
        // The serial background picture appears only when the first tab is current.
        imgUartBackground->setVisible(PageControl->currentIndex() == 0);
        // The link settings of a run cannot change while it runs.
        PageControl->hide();
    };
    // A timeout marks a result only when it is reported as failed; otherwise it is just logged.
    run.OnConnectTimeout = [this, log](TMyThread*, TBootCmd lastCMD, const std::string&, bool Failed) {
        if (Failed)
            ResultMarks(lastCMD, true);
        log(RunLogLines::connectTimeout());
    };
    // The usual end of a run: the last command's mark, then the end marks, then the port picture
    // and the tabs that were hidden on connect come back.
    run.OnDisconnected = [this, log](TMyThread*, TBootCmd lastCMD, const std::string&, bool Failed) {
        ResultMarks(lastCMD, Failed);
        log(RunLogLines::disconnected());
        RunEndMarks();
        imgComPortOFF->show();
        PageControl->show();
    };
    run.OnBoardControlFailed = [log](TMyThread*, const std::string& reason) {
        log(RunLogLines::boardControlFailed(reason));
    };
    // A refused write only logs. The chip id is shown with 0x put in front, so it arrives as bare
    // hex digits.
    run.OnWriteStart = [this, log](TMyThread*, const std::string& chip_id, bool Failed) {
        log(RunLogLines::writeStart(Failed));
        if (Failed)
            return;
        pbar->show();
        lbUploadTime->show();
        lbChipID->setText(QString::fromStdString("Chip ID: 0x" + chip_id));
        lbChipID->show();
    };
    // Red only on failure here; the green thumb is cleared so it cannot stand beside the red
    // gauge.
    run.OnWriteEnd = [this, log](TMyThread*, TTime WriteTime, bool Failed) {
        log(RunLogLines::writeEnd(WriteTime, Failed));
        if (Failed) {
            imgThumGREEN->hide();
            setBarColour(pbar, Qt::red);
        }
        // Success shows once the whole run has succeeded: the verify and GO still follow.
    };
    run.OnWriteProgressCmd = [this, log](TMyThread*, int64_t progress, TTime atime, bool Failed) {
        log(RunLogLines::writeProgress(Failed));
        if (Failed) {
            setBarColour(pbar, Qt::red);
            return;
        }
        lbUploadTime->show();
        // Clamped before narrowing to int, e.g. 130 shows as 100 and -5 as 0.
        pbar->setValue(static_cast<int>(std::clamp<int64_t>(progress, 0, 100)));
        lbUploadTime->setText(QString::fromStdString(formatHhNnSsZzz(atime)));
    };
    run.OnComPortStatus = [this, log](TMyThread*, const std::string& ComPort, TBootCmd lastCMD, int32_t LastError,
                                      const std::string& LastErrorDesc) {
        // Zero or a negative code counts as a working port. Status panel 1 is only written while
        // the first tab is current.
        if (LastError <= 0) {
            if (PageControl->currentIndex() == 0)
                StatusBar1->setPanelText(1, QString::fromStdString("Comport " + ComPort + " - OK"));
            SetBackground(cbComPort, NormalBackground);
            return;
        }
        SetBackground(cbComPort, ErrorBackground);
        // Moves the cursor to the end without selecting, so the end of a long port name stays
        // visible.
        cbComPort->lineEdit()->end(false);
        // The error line (if any) and "[ DISCONNECTED ]", with the marks between them.
        const RunLogLines::Lines lines = RunLogLines::comPortStatus(ComPort, LastError);
        // Relies on comPortStatus returning at least one line, the last of which is logged
        // separately below.
        log(RunLogLines::Lines(lines.begin(), lines.end() - 1));
        // An invalid handle gets a red, bold markup text. Any other code shows the upper-cased
        // port followed directly by the description, e.g. com3 becomes COM3.
        if (LastError == LinkError::InvalidHandle)
            StatusBar1->setPanelText(1, QString::fromStdString("<FONT Size=9 FONT color=\"#FF0000\"><B>" + upper(ComPort) +
                                                               "</B> - already opened or not exist</font>"));
        else
            StatusBar1->setPanelText(1, QString::fromStdString(upper(ComPort) + LastErrorDesc));
        ResultMarks(lastCMD, true);
        log(RunLogLines::Lines(lines.end() - 1, lines.end()));
        RunEndMarks();
    };
    run.OnGetCmd = [log](TMyThread*, const std::string& res, const std::string& erase_cmd, bool Failed) {
        log(RunLogLines::getCmd(res, erase_cmd, Failed));
    };
    run.OnGetVerCmd = [log](TMyThread*, const std::string& res, bool Failed) {
        log(RunLogLines::getVerCmd(res, Failed));
    };
    run.OnGetIdCmd = [log](TMyThread*, const std::string& res, const std::string& chip_id, bool Failed) {
        log(RunLogLines::getIdCmd(res, chip_id, Failed));
    };
    // On success it starts the busy bar and records FEraseStart. It places the panel by the tab
    // current in PageControl0 and ticks the clock every EraseTickMs.
    run.OnEraseStart = [this, log](TMyThread*, bool Failed) {
        log(RunLogLines::eraseStart(Failed));
        if (Failed) {
            // Refused after it was announced: the clock stops where it is.
            if (Timer5->isActive() && Timer5->interval() == EraseTickMs)
                Timer5->start(EraseShownAfterMs);
            pBarErase->stop();
            return;
        }
        pBarErase->show();
        pBarErase->start();
        lbEraseFlash->show();
        lbEraseFlashTime->show();
        FEraseStart = std::chrono::steady_clock::now();
        pnlEraseFlash->move(PageControl0->currentIndex() == 1 ? EraseStartOnTerminalPage : EraseOnBootloaderPage);
        pnlEraseFlash->show();
        Timer5->start(EraseTickMs);
    };
    // The clock goes to its long interval whatever the outcome: the label keeps the last elapsed
    // time until the panel hides.
    run.OnEraseTimeEnd = [this, log](TMyThread*, TTime EraseTime, bool Failed) {
        log(RunLogLines::eraseTimeEnd(EraseTime, Failed));
        Timer5->start(EraseShownAfterMs);
        pBarErase->stop();
    };
    run.OnGoJumpEnd = [log](TMyThread*, bool Failed) { log(RunLogLines::goJumpEnd(Failed)); };
    run.OnFileError = [log](TMyThread*, const std::string& reason) { log(RunLogLines::fileError(reason)); };
    run.OnChipDetected = [log](TMyThread*, const std::string& name, uint32_t flashKB) {
        log(RunLogLines::chipDetected(name, flashKB));
    };
    // The verify time is not used; the log line depends only on the address and the outcome.
    run.OnVerifyEnd = [log](TMyThread*, uint32_t address, TTime, bool Failed) {
        log(RunLogLines::verifyEnd(address, Failed));
    };
    run.OnProtectionEnd = [log](TMyThread*, TBootCmd code, bool Failed) {
        log(RunLogLines::protectionEnd(code, Failed));
    };
    run.OnChipResetItself = [log](TMyThread*) { log(RunLogLines::chipResetItself()); };
    run.OnChipProtected = [log](TMyThread*, const std::string& text) { log(RunLogLines::chipProtected(text)); };
    run.OnOptionBytes = [log](TMyThread*, uint32_t address, const std::string& bytes,
                              const std::vector<std::string>& meaning, bool Failed) {
        log(RunLogLines::optionBytes(address, bytes, meaning, Failed));
    };
}

// The result label of the commands that have one: what each is called in it, and
// whether it says so on success too.
struct ResultName {
    TBootCmd command;
    const char* name;
    // False for the line commands, so a successful reset or BOOT0 change leaves the thumbs and the
    // result label as they were.
    bool showsSuccess;
};
// Each command appears once. Commands that are not listed, such as the get commands and erase,
// never get a mark.
const ResultName ResultNames[] = {
    {bcWriteMemory, "upload", true},       {bcGo, "restart", true},
    {bcHardReset, "Hard RST", false},      {bcBoot0High, "BOOT0 HI", false},
    {bcBoot0Low, "BOOT0 LO", false},
};

// At most one entry matches, since no command repeats. For example, a succeeded bcHardReset is
// skipped. A failed one shows the red thumb and red "Hard RST failed"; a succeeded bcWriteMemory
// shows green "upload successful".
void TForm1::ResultMarks(TBootCmd lastCMD, bool failed)
{
    for (const ResultName& result : ResultNames) {
        if (result.command != lastCMD || (!failed && !result.showsSuccess))
            continue;
        (failed ? imgThumRED : imgThumGREEN)->show();
        ShowMission(QString(failed ? "<FONT color=\"#ff0000\">" : "<FONT color=\"#008000\">") + result.name +
                    (failed ? " failed" : " successful"));
    }
}

// Shared by the disconnect and port-failure handlers. It resets only the connection pictures and
// panel 0.
void TForm1::RunEndMarks()
{
    imgConnected->hide();
    imgConnecting->hide();
    StatusBar1->setPanelText(0, "Disconnected");
}

void TForm1::ShowMission(const QString& markup)
{
    lbMissionSuccesFul->setMarkup(markup);
    lbMissionSuccesFul->show();
}

// Goes by UDP to the address typed in edIP on the module command port, whatever link the run uses.
void TForm1::SendModuleText(const std::string& text)
{
    QsUDPS1.UDPClientSendTo(edIP->text().toStdString(), ModuleCommandTexts::CommandPort, text);
}

// The interval selects the mode: EraseShownAfterMs means the display time is over, and any other
// interval is a clock tick showing the time since FEraseStart.
void TForm1::Timer5Timer()
{
    if (Timer5->interval() == EraseShownAfterMs) {
        Timer5->stop();
        pnlEraseFlash->hide();
        return;
    }
    lbEraseFlashTime->setText(elapsedText(std::chrono::steady_clock::now() - FEraseStart) + " ");
}

// Clears the previous marks and shows a grey wait text. The bcGo result then replaces it with the
// restart mark.
void TForm1::btnRestartClick()
{
    imgThumGREEN->hide();
    imgThumRED->hide();
    ShowMission("<FONT color=\"#808080\">please wait...");
    SetBackground(cbComPort, NormalBackground);
    StartCommandRun(bcGo);
}

void TForm1::btnUploadClick()
{
    std::error_code error;
    // The error_code form keeps a bad path from throwing. A missing file, a folder or an
    // unreadable path all count as no file.
    if (!std::filesystem::is_regular_file(FirmwarePath, error)) {
        SetBackground(edWsadName, ErrorBackground);
        ShowMsg("Select right file HEX or BIN  ", ErrorCaption, QMessageBox::Critical);
        edWsadName->setFocus();
        return;
    }
    if (FirmwareKind == ImageKind::Bin) {
        bool ok = false;
        // Base 0 reads "0x08004000" as hex (134234112), a leading 0 as octal and anything else as
        // decimal. "0x08004002" fails the multiple-of-4 test, and text that is not a number clears
        // ok. Only an accepted address is stored and saved.
        const uint32_t address = edStartAddress->text().trimmed().toUInt(&ok, 0);
        if (!ok || address % 4 != 0) {
            SetBackground(edStartAddress, ErrorBackground);
            ShowMsg("Start address: a number such as 0x08004000, a multiple of 4", ErrorCaption, QMessageBox::Critical);
            return;
        }
        SetBackground(edStartAddress, NormalBackground);
        RawImageAddress = address;
        QsFormSR1.SaveRegINI("raw_image_address", edStartAddress->text().trimmed().toStdString());
    }
    imgThumGREEN->hide();
    imgThumRED->hide();
    ShowMission("<FONT color=\"#808080\">please wait...");
    lbChipID->hide();
    pbar->hide();
    lbUploadTime->hide();
    lbUploadTime->setText("00:00:00:000 ");
    SetBackground(cbComPort, NormalBackground);
    pbar->setValue(0);
    // Back to green, since a failed write left the gauge red.
    setBarColour(pbar, QColor("#80ff00"));
    StartCommandRun(bcWriteMemory);
    // The linked module's display says what is coming; there is none on a serial link,
    // and nothing comes when the run did not start.
    if (!IsUartLink && QsBootload1.WiFiActive() && CommandThread)
        SendModuleText(ModuleCommandTexts::title("STM32,erase,FLASH"));
}

// Unlike upload and restart, the result label is hidden outright. A line command that succeeds
// shows no mark to replace it.
void TForm1::PrepareLineCommand()
{
    imgThumGREEN->hide();
    imgThumRED->hide();
    lbMissionSuccesFul->hide();
    SetBackground(cbComPort, NormalBackground);
}

void TForm1::btnHardRESETClick()
{
    PrepareLineCommand();
    StartCommandRun(bcHardReset);
}

void TForm1::btnBOOT0_HIClick()
{
    PrepareLineCommand();
    StartCommandRun(bcBoot0High);
}

void TForm1::btnBOOT0_LOClick()
{
    PrepareLineCommand();
    StartCommandRun(bcBoot0Low);
}

void TForm1::btnGet00Click() { StartCommandRun(bcGet); }
void TForm1::btnGet01Click() { StartCommandRun(bcGetVersion); }
void TForm1::btnGet02Click() { StartCommandRun(bcGetId); }

// The erase widgets stay hidden until OnEraseStart reports an accepted erase.
void TForm1::btnEraseClick()
{
    pBarErase->hide();
    lbEraseFlash->hide();
    lbEraseFlashTime->hide();
    StartCommandRun(bcExtendedErase);
}

void TForm1::btnGoJumpClick() { StartCommandRun(bcGo); }

// The chooser starts in the last folder saved in the ini, or the home folder the first time.
void TForm1::AdvGlowButton1Click()
{
    QFileDialog dialog(this);
    dialog.setObjectName("OpenDialog1");
    // The same dialog on every desktop, so that the chosen filter is always known.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(QString::fromStdString(QsFormSR1.ReadRegINI("last_open_wsad_dir", QDir::homePath().toStdString())));
    QStringList filters;
    for (const FileFilter& filter : FileFilters)
        filters << QString(filter.name) + " " + filter.patterns;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix("hex");
    // Cancelling leaves the earlier file and kind untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The filter decides how the file is read, not the file's extension.
    for (const FileFilter& filter : FileFilters)
        if (dialog.selectedNameFilter().startsWith(filter.name))
            FirmwareKind = filter.kind;
    FirmwarePath = dialog.selectedFiles().first().toStdString();
    // Only a bin image needs the start-address field.
    edStartAddress->setVisible(FirmwareKind == ImageKind::Bin);
    edWsadName->setText(QString::fromStdString(ExtractFileName(FirmwarePath)));
    QsFormSR1.SaveRegINI("last_open_wsad_dir", ExtractFilePath(FirmwarePath));
    QsFormSR1.SaveRegINI("sWsadPathFilename", FirmwarePath);
    const QFontMetrics metrics(lbPathName->font());
    // The folder is shortened to 550 pixels, measured with the label's own font; the file name is
    // shown on its own in edWsadName.
    lbPathName->setText(QString::fromStdString(
        MinimizeName(ExtractFilePath(FirmwarePath), 550,
                     [&](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); })));
    lbPathName->show();
}

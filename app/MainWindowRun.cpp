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

class MainWindow::RunView : public RunObserver {
public:
    explicit RunView(MainWindow& shown) : window(shown) {}

    // The run is over once this has been delivered: its result decides the marks, and the
    // next command may start.
    void ended(const RunResult& result) override
    {
        window.showResultMarks(window.commandRun->CurrentCMD(), !result.ok());
        window.commandRun.reset();
    }
    void connecting() override
    {
        window.statusBar->setPanelText(0, "connecting...");
        window.portOffPicture->hide();
        window.portConnectingPicture->show();
        window.connectedPicture->hide();
        window.connectingPicture->show();
    }
    void connected() override
    {
        window.connectedPicture->show();
        window.connectingPicture->hide();
        window.statusBar->setPanelText(0, "Connected");
        window.portOffPicture->hide();
        window.portConnectingPicture->hide();
        window.serialBackground->setVisible(window.linkPages->currentIndex() == 0);
        // The link settings of a run cannot change while it runs.
        window.linkPages->hide();
    }
    void disconnected(const std::string&, bool) override
    {
        window.showRunEnd();
        window.portOffPicture->show();
        window.linkPages->show();
    }
    void writeStarted(const std::string& chipId, bool failed) override
    {
        if (failed)
            return;
        window.uploadGauge->show();
        window.uploadTimeLabel->show();
        window.chipIdLabel->setText(QString::fromStdString("Chip ID: 0x" + chipId));
        window.chipIdLabel->show();
    }
    void writeEnded(TTime, bool failed) override
    {
        if (failed) {
            window.successThumb->hide();
            setBarColour(window.uploadGauge, Qt::red);
        }
        // Success shows once the whole run has succeeded: the verify and GO still follow.
    }
    void blockWritten(int64_t percent, TTime elapsed, bool failed) override
    {
        if (failed) {
            setBarColour(window.uploadGauge, Qt::red);
            return;
        }
        window.uploadTimeLabel->show();
        window.uploadGauge->setValue(static_cast<int>(std::clamp<int64_t>(percent, 0, 100)));
        window.uploadTimeLabel->setText(QString::fromStdString(formatHhNnSsZzz(elapsed)));
    }
    void linkOpened(const std::string& port, const LinkResult& result, bool serialDevice) override
    {
        if (result.ok()) {
            if (window.linkPages->currentIndex() == 0)
                window.statusBar->setPanelText(1, QString::fromStdString("Comport " + port + " - OK"));
            SetBackground(window.portBox, NormalBackground);
            return;
        }
        SetBackground(window.portBox, ErrorBackground);
        window.portBox->lineEdit()->end(false);
        if (LinkError::shownNumber(result, serialDevice))
            window.statusBar->setPanelText(1, QString::fromStdString("<FONT Size=9 FONT color=\"#FF0000\"><B>" + upper(port) +
                                                                "</B> - already opened or not exist</font>"));
        else
            window.statusBar->setPanelText(1, QString::fromStdString(upper(port) + result.text));
        window.showRunEnd();
    }
    void eraseStarted(bool failed) override
    {
        if (failed) {
            // Refused after it was announced: the clock stops where it is.
            if (window.eraseClock->isActive() && window.eraseClock->interval() == EraseTickMs)
                window.eraseClock->start(EraseShownAfterMs);
            window.eraseBusy->stop();
            return;
        }
        window.eraseBusy->show();
        window.eraseBusy->start();
        window.eraseLabel->show();
        window.eraseTimeLabel->show();
        window.eraseStart = std::chrono::steady_clock::now();
        window.erasePanel->move(window.mainPages->currentIndex() == 1 ? EraseStartOnTerminalPage : EraseOnBootloaderPage);
        window.erasePanel->show();
        window.eraseClock->start(EraseTickMs);
    }
    void eraseEnded(TTime, bool) override
    {
        window.eraseClock->start(EraseShownAfterMs);
        window.eraseBusy->stop();
    }

private:
    MainWindow& window;
};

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
    applySetup(*commandRun, setup);
    commandRun->AddObserver(std::make_shared<RunLogLines::Writer>([this](const std::string& line) { appendLog(line); }));
    commandRun->AddObserver(std::make_shared<RunView>(*this));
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

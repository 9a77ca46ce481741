// How a run's steps show in the window: the connection pictures, the status bar, the
// upload gauge, the erase panel and its clock, and the result marks at the run's end. The
// log lines come from RunLogLines::Writer.
#include "BusyIndicator.h"
#include "ControlColour.h"
#include "DropDownComboBox.h"
#include "LinkError.h"
#include "MainWindow.h"
#include "MarkupLabel.h"
#include "Picture.h"
#include "StatusBarPanels.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {

constexpr int EraseTickMs = 10;
// How long the erase panel stays with its last time once the erase has ended.
constexpr int EraseShownAfterMs = 4500;

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

QString elapsedText(std::chrono::steady_clock::duration d)
{
    return QString::fromStdString(formatHhNnSsZzz(toDayCount(d)));
}

} // namespace

class MainWindow::RunView : public RunObserver {
public:
    explicit RunView(MainWindow& shown) : FWindow(shown) {}

    // The run is over once this has been delivered: its result decides the marks, and the
    // next command may start.
    void ended(const RunResult& result) override
    {
        FWindow.showResultMarks(FWindow.commandRun->setup().command, !result.ok());
        FWindow.commandRun.reset();
        FWindow.FStationPage->showNextSerialNumber();
    }
    void boardIdentified(const BoardIdentity& board) override { FWindow.FLastUniqueId = board.uniqueId; }
    void connecting() override
    {
        FWindow.FStatusBar->setPanelText(0, "connecting...");
        FWindow.FPortOffPicture->hide();
        FWindow.FPortConnectingPicture->show();
        FWindow.FConnectedPicture->hide();
        FWindow.FConnectingPicture->show();
    }
    void connected() override
    {
        FWindow.FConnectedPicture->show();
        FWindow.FConnectingPicture->hide();
        FWindow.FStatusBar->setPanelText(0, "Connected");
        FWindow.FPortOffPicture->hide();
        FWindow.FPortConnectingPicture->hide();
        FWindow.FSerialBackground->setVisible(FWindow.FLinkPages->currentIndex() == 0);
        // The link settings of a run cannot change while it runs.
        FWindow.FLinkPages->hide();
    }
    void disconnected(const std::string&, bool) override
    {
        FWindow.showRunEnd();
        FWindow.FPortOffPicture->show();
        FWindow.FLinkPages->show();
    }
    void writeStarted(const std::string& chipId, bool failed) override
    {
        if (failed)
            return;
        FWindow.FUploadGauge->show();
        FWindow.FUploadTimeLabel->show();
        FWindow.FChipIdLabel->setText(QString::fromStdString("Chip ID: 0x" + chipId));
        FWindow.FChipIdLabel->show();
    }
    void writeEnded(DayCount, bool failed) override
    {
        if (failed) {
            FWindow.FSuccessThumb->hide();
            setBarColour(FWindow.FUploadGauge, Qt::red);
        }
        // Success shows once the whole run has succeeded: the verify and GO still follow.
    }
    void blockWritten(int64_t percent, DayCount elapsed, bool failed) override
    {
        if (failed) {
            setBarColour(FWindow.FUploadGauge, Qt::red);
            return;
        }
        FWindow.FUploadTimeLabel->show();
        FWindow.FUploadGauge->setValue(static_cast<int>(std::clamp<int64_t>(percent, 0, 100)));
        FWindow.FUploadTimeLabel->setText(QString::fromStdString(formatHhNnSsZzz(elapsed)));
    }
    void linkOpened(const std::string& port, const LinkResult& result, bool serialDevice) override
    {
        if (result.ok()) {
            if (FWindow.FLinkPages->currentIndex() == 0)
                FWindow.FStatusBar->setPanelText(1, QString::fromStdString("Comport " + port + " - OK"));
            setBackground(FWindow.FPortBox, NormalBackground);
            return;
        }
        setBackground(FWindow.FPortBox, ErrorBackground);
        FWindow.FPortBox->lineEdit()->end(false);
        if (LinkError::shownNumber(result, serialDevice))
            FWindow.FStatusBar->setPanelText(1, QString::fromStdString("<FONT Size=9 FONT color=\"#FF0000\"><B>" + upper(port) +
                                                                "</B> - already opened or not exist</font>"));
        else
            FWindow.FStatusBar->setPanelText(1, QString::fromStdString(upper(port) + result.text));
        FWindow.showRunEnd();
    }
    void eraseStarted(StepFailure failure) override
    {
        if (failure != StepFailure::None) {
            // Refused after it was announced: the clock stops where it is.
            if (FWindow.FEraseClock->isActive() && FWindow.FEraseClock->interval() == EraseTickMs)
                FWindow.FEraseClock->start(EraseShownAfterMs);
            FWindow.FEraseBusy->stop();
            return;
        }
        FWindow.FEraseBusy->show();
        FWindow.FEraseBusy->start();
        FWindow.FEraseLabel->show();
        FWindow.FEraseTimeLabel->show();
        FWindow.FEraseStart = std::chrono::steady_clock::now();
        FWindow.FErasePanel->move(FWindow.FMainPages->currentIndex() == 1 ? EraseStartOnTerminalPage : EraseOnBootloaderPage);
        FWindow.FErasePanel->show();
        FWindow.FEraseClock->start(EraseTickMs);
    }
    void eraseEnded(DayCount, StepFailure) override
    {
        FWindow.FEraseClock->start(EraseShownAfterMs);
        FWindow.FEraseBusy->stop();
    }

private:
    MainWindow& FWindow;
};

std::shared_ptr<RunObserver> MainWindow::makeRunView() { return std::make_shared<RunView>(*this); }

// The result label of the commands that have one: what each is called in it, and
// whether it says so on success too.
struct ResultName {
    RunOperation command;
    const char* name;
    bool showsSuccess;
};
const ResultName ResultNames[] = {
    {RunOperation::Upload, "upload", true},  {RunOperation::Go, "restart", true},         {RunOperation::HardReset, "Hard RST", false},
    {RunOperation::Boot0High, "BOOT0 HI", false}, {RunOperation::Boot0Low, "BOOT0 LO", false},
};

void MainWindow::showResultMarks(RunOperation lastCommand, bool failed)
{
    for (const ResultName& result : ResultNames) {
        if (result.command != lastCommand || (!failed && !result.showsSuccess))
            continue;
        (failed ? FFailureThumb : FSuccessThumb)->show();
        // An upload names the board by its unique id, small, after its result.
        const QString board = lastCommand == RunOperation::Upload && !FLastUniqueId.empty()
                                  ? "  <FONT size=\"6\" color=\"#404040\">" + QString::fromStdString(FLastUniqueId)
                                  : QString();
        showResult(QString(failed ? "<FONT color=\"#ff0000\">" : "<FONT color=\"#008000\">") + result.name +
                   (failed ? " failed" : " successful") + board);
    }
}

void MainWindow::showRunEnd()
{
    FConnectedPicture->hide();
    FConnectingPicture->hide();
    FStatusBar->setPanelText(0, "Disconnected");
}

void MainWindow::showResult(const QString& markup)
{
    FResultLabel->setMarkup(markup);
    FResultLabel->show();
}

void MainWindow::eraseClockTick()
{
    if (FEraseClock->interval() == EraseShownAfterMs) {
        FEraseClock->stop();
        FErasePanel->hide();
        return;
    }
    FEraseTimeLabel->setText(elapsedText(std::chrono::steady_clock::now() - FEraseStart) + " ");
}

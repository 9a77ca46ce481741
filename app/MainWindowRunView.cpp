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
    explicit RunView(MainWindow& shown) : window(shown) {}

    // The run is over once this has been delivered: its result decides the marks, and the
    // next command may start.
    void ended(const RunResult& result) override
    {
        window.showResultMarks(window.commandRun->Command(), !result.ok());
        window.commandRun.reset();
        window.showNextSerialNumber();
    }
    void boardIdentified(const BoardIdentity& board) override { window.lastUniqueId = board.uniqueId; }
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
    void writeEnded(DayCount, bool failed) override
    {
        if (failed) {
            window.successThumb->hide();
            SetBarColour(window.uploadGauge, Qt::red);
        }
        // Success shows once the whole run has succeeded: the verify and GO still follow.
    }
    void blockWritten(int64_t percent, DayCount elapsed, bool failed) override
    {
        if (failed) {
            SetBarColour(window.uploadGauge, Qt::red);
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
    void eraseEnded(DayCount, bool) override
    {
        window.eraseClock->start(EraseShownAfterMs);
        window.eraseBusy->stop();
    }

private:
    MainWindow& window;
};

std::shared_ptr<RunObserver> MainWindow::makeRunView() { return std::make_shared<RunView>(*this); }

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
        // An upload names the board by its unique id, small, after its result.
        const QString board = lastCMD == bcWriteMemory && !lastUniqueId.empty()
                                  ? "  <FONT size=\"6\" color=\"#404040\">" + QString::fromStdString(lastUniqueId)
                                  : QString();
        showResult(QString(failed ? "<FONT color=\"#ff0000\">" : "<FONT color=\"#008000\">") + result.name +
                   (failed ? " failed" : " successful") + board);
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

void MainWindow::eraseClockTick()
{
    if (eraseClock->interval() == EraseShownAfterMs) {
        eraseClock->stop();
        erasePanel->hide();
        return;
    }
    eraseTimeLabel->setText(elapsedText(std::chrono::steady_clock::now() - eraseStart) + " ");
}

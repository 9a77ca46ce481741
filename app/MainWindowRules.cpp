// What the window's controls do: the enabling rule, link and page changes, the serial port
// box, port arrival and removal, the busy indicator, the log and the maker's web link.
#include "BalloonHint.h"
#include "BusyIndicator.h"
#include "ControlColour.h"
#include "DropDownComboBox.h"
#include "MainWindow.h"
#include "MakerSite.h"
#include "MarkupLabel.h"
#include "NetworkPortName.h"
#include "Picture.h"
#include "PortArrivalLines.h"
#include "StatusBarPanels.h"
#include "WidgetHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

void MainWindow::connectHandlers()
{
    connect(linkPages, &QTabWidget::currentChanged, this, [this] { linkPageChanged(); });
    connect(mainPages, &QTabWidget::currentChanged, this, [this] { mainPageChanged(); });
    connect(useBootLinesBox, &QCheckBox::clicked, this, [this] { useBootLinesClick(); });
    portBox->OnDropDown = [this] { portBoxDropDown(); };
    connect(portBox, &QComboBox::currentTextChanged, this, [this] { portBoxChanged(); });
    connect(firmwareNameBox, &QLineEdit::textChanged, this, [this] { firmwareNameChanged(); });
    connect(clearLogButton, &QPushButton::clicked, this, [this] { clearLogButtonClick(); });
    connect(softStartButton, &QPushButton::clicked, this, [this] { softStartButtonClick(); });
    connect(uploadButton, &QPushButton::clicked, this, [this] { uploadButtonClick(); });
    connect(hardResetButton, &QPushButton::clicked, this, [this] { hardResetButtonClick(); });
    connect(boot0HighButton, &QPushButton::clicked, this, [this] { boot0HighButtonClick(); });
    connect(boot0LowButton, &QPushButton::clicked, this, [this] { boot0LowButtonClick(); });
    connect(getButton, &QPushButton::clicked, this, [this] { getButtonClick(); });
    connect(getVersionButton, &QPushButton::clicked, this, [this] { getVersionButtonClick(); });
    connect(getIdButton, &QPushButton::clicked, this, [this] { getIdButtonClick(); });
    connect(eraseButton, &QPushButton::clicked, this, [this] { eraseButtonClick(); });
    connect(goButton, &QPushButton::clicked, this, [this] { goButtonClick(); });
    connect(chooseFileButton, &QPushButton::clicked, this, [this] { chooseFileButtonClick(); });
    connect(eraseClock, &QTimer::timeout, this, [this] { eraseClockTick(); });
    // A run reads the box when its last block is written.
    connect(autoStartBox, &QCheckBox::toggled, this, [this](bool on) {
        if (commandRun)
            commandRun->SetAutoStart(on);
    });
    connect(searchButton, &QPushButton::clicked, this, [this] { searchButtonClick(); });
    connect(linkButton, &QPushButton::clicked, this, [this] { linkButtonClick(); });
    BridgeController& bridge = components.moduleBridge;
    bridge.OnGetWiFiList = [this](BridgeController* Sender, const std::vector<ModuleListItem>& WiFiList, int32_t cnt) {
        moduleListReceived(Sender, WiFiList, cnt);
    };
    bridge.OnActionEnd = [this](BridgeController* Sender, BridgeAction action, int32_t status) {
        bridgeActionEnded(Sender, action, status);
    };
    bridge.OnStatus = [this](BridgeController* Sender, const std::string& Description, int32_t Error) {
        bridgeStatus(Sender, Description, Error);
    };
    bridge.OnDebug = [this](BridgeController*, const std::string& line) { appendLog("[ DEBUG: " + line + " ]"); };
    bridge.OnWiFiConnect = [this](BridgeController* Sender, bool Success) { moduleLinkChanged(Sender, Success); };
    connect(statusBar, &StatusBarPanels::PanelClick, this, [this](int index) { statusPanelClick(index); });
    components.portDetector.OnComDetect = [this](PortDetector* Sender, const std::string& ComPort, int inout) {
        portArrivedOrRemoved(Sender, ComPort, inout);
    };
}

void MainWindow::updateControlStates()
{
    // On the WIFI page a command needs the module's link; on the serial page the run opens the port itself.
    const bool wifiPage = linkPages->currentIndex() == 1;
    const bool enabled = !wifiPage || components.moduleBridge.WiFiActive();
    const bool lines = useBootLinesBox->isChecked();
    for (QPushButton* command : {uploadButton, getButton, getVersionButton, getIdButton, eraseButton, goButton,
                                 protectionButton, softStartButton, hardResetButton, boot0HighButton, boot0LowButton})
        command->setEnabled(enabled);
    softStartButton->setVisible(!lines);
    autoStartBox->setVisible(!lines);
    for (QPushButton* line : {hardResetButton, boot0HighButton, boot0LowButton})
        line->setVisible(lines);
}

void MainWindow::showBusy()
{
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
    searchBusy->show();
    searchBusy->start();
}

void MainWindow::hideBusy()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    searchBusy->stop();
    searchBusy->hide();
}

void MainWindow::appendLog(const std::string& line) { terminalLog->appendPlainText(QString::fromStdString(line)); }

void MainWindow::linkPageChanged()
{
    if (linkPages->currentIndex() == 0) {
        components.moduleBridge.SetWiFiActive(false);
        serialLinkChosen = true;
    } else {
        serialLinkChosen = false;
    }
    successThumb->hide();
    failureThumb->hide();
    resultLabel->hide();
    SetBackground(portBox, NormalBackground);
    chipIdLabel->hide();
    uploadGauge->hide();
    uploadTimeLabel->hide();
    updateControlStates();
}

void MainWindow::mainPageChanged()
{
    erasePanel->move(mainPages->currentIndex() == 1 ? EraseOnTerminalPage : EraseOnBootloaderPage);
}

void MainWindow::useBootLinesClick()
{
    updateControlStates();
    // "Auto Soft Start" has just come into view: it starts unticked.
    if (!useBootLinesBox->isChecked())
        autoStartBox->setChecked(false);
}

void MainWindow::refreshPortList()
{
    portBox->clear();
    for (const auto& port : components.portList.AvailableComPorts())
        portBox->addItem(QString::fromStdString(port));
    if (portBox->count() > 0)
        portBox->setCurrentIndex(0);
}

void MainWindow::portBoxDropDown()
{
    SetBackground(portBox, NormalBackground);
    const QString remembered = portBox->currentText();
    refreshPortList();
    // Device names differ by letter case.
    const int at = portBox->findText(remembered, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    portBox->setCurrentIndex(at);
    // A network serial server's port is never listed: keep what the user typed.
    if (at < 0)
        portBox->setEditText(parseNetworkPortName(remembered.toStdString()) ? remembered : QString());
}

void MainWindow::portBoxChanged() { SetBackground(portBox, NormalBackground); }

void MainWindow::firmwareNameChanged() { SetBackground(firmwareNameBox, NormalBackground); }

void MainWindow::clearLogButtonClick() { terminalLog->clear(); }

void MainWindow::portArrivedOrRemoved(PortDetector*, const std::string& ComPort, int inout)
{
    if (inout != 1) {
        if (!components.portList.Connected())
            appendLog(PortArrivalLines::removed(ComPort));
        return;
    }
    const QString port = QString::fromStdString(ComPort);
    const int listed = portBox->findText(port, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (listed >= 0)
        portBox->setCurrentIndex(listed);
    portBox->setEditText(port);
    appendLog(PortArrivalLines::arrived(ComPort));
    portBalloon->ShowHint(portBox, port + " detected",
                          QString("USB Detector - new serial port arrived  ") + QChar(0x00A0),
                          pictureResource("port_arrived.svg"), portBalloonMs);
    // udev may list the new port a moment after it announced it.
    QTimer::singleShot(std::chrono::milliseconds(100), Qt::PreciseTimer, this,
                       [this, ComPort] { logPortsAfterArrival(ComPort); });
}

void MainWindow::logPortsAfterArrival(const std::string& ComPort)
{
    for (const auto& line : PortArrivalLines::portList(components.portList.AvailableComPorts(), ComPort))
        appendLog(line);
    // Selected last: showing the balloon may have moved the focus, which clears a selection.
    portBox->lineEdit()->selectAll();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == webLink) {
        if (event->type() == QEvent::Enter)
            webLinkEnter();
        else if (event->type() == QEvent::Leave)
            webLinkLeave();
        else if (event->type() == QEvent::MouseButtonRelease)
            webLinkClick();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::webLinkClick() { QDesktopServices::openUrl(QUrl(MakerSite::WebPage)); }

void MainWindow::webLinkEnter()
{
    QFont font("Verdana", 9, QFont::Bold);
    font.setUnderline(true);
    webLink->setFont(font);
    QPalette palette = webLink->palette();
    palette.setColor(QPalette::WindowText, QColor("#0080ff"));
    webLink->setPalette(palette);
}

void MainWindow::webLinkLeave()
{
    webLink->setFont(QFont("Segoe UI", 8));
    QPalette palette = webLink->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    webLink->setPalette(palette);
}

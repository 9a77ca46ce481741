// What the window's controls do: the enabling rule, link and page changes, the serial port
// box, port arrival and removal, the busy indicator, the log and the maker's web link.
#include "BalloonHint.h"
#include "BusyIndicator.h"
#include "ControlColour.h"
#include "DropDownComboBox.h"
#include "MainWindow.h"
#include "TerminalPage.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

void MainWindow::connectHandlers()
{
    connect(FLinkPages, &QTabWidget::currentChanged, this, [this] { linkPageChanged(); });
    connect(FMainPages, &QTabWidget::currentChanged, this, [this] { mainPageChanged(); });
    connect(FUseBootLinesBox, &QCheckBox::clicked, this, [this] { useBootLinesClick(); });
    connect(FPortBox, &DropDownComboBox::aboutToDropDown, this, [this] { portBoxDropDown(); });
    connect(FPortBox, &QComboBox::currentTextChanged, this, [this] { portBoxChanged(); });
    connect(FFirmwareNameBox, &QLineEdit::textChanged, this, [this] { firmwareNameChanged(); });
    connect(FSoftStartButton, &QPushButton::clicked, this, [this] { softStartButtonClick(); });
    connect(FUploadButton, &QPushButton::clicked, this, [this] { uploadButtonClick(); });
    connect(FHardResetButton, &QPushButton::clicked, this, [this] { hardResetButtonClick(); });
    connect(FBoot0HighButton, &QPushButton::clicked, this, [this] { boot0HighButtonClick(); });
    connect(FBoot0LowButton, &QPushButton::clicked, this, [this] { boot0LowButtonClick(); });
    connect(FTerminalPage, &TerminalPage::getClicked, this, [this] { getButtonClick(); });
    connect(FTerminalPage, &TerminalPage::getVersionClicked, this, [this] { getVersionButtonClick(); });
    connect(FTerminalPage, &TerminalPage::getIdClicked, this, [this] { getIdButtonClick(); });
    connect(FTerminalPage, &TerminalPage::eraseClicked, this, [this] { eraseButtonClick(); });
    connect(FTerminalPage, &TerminalPage::goClicked, this, [this] { goButtonClick(); });
    connect(FTerminalPage, &TerminalPage::readProtectChosen, this, &MainWindow::readProtectClick);
    connect(FTerminalPage, &TerminalPage::readUnprotectChosen, this, &MainWindow::readUnprotectClick);
    connect(FTerminalPage, &TerminalPage::writeProtectChosen, this, &MainWindow::writeProtectClick);
    connect(FTerminalPage, &TerminalPage::writeUnprotectChosen, this, &MainWindow::writeUnprotectClick);
    connect(FTerminalPage, &TerminalPage::optionBytesChosen, this, &MainWindow::optionBytesClick);
    connect(FChooseFileButton, &QPushButton::clicked, this, [this] { chooseFileButtonClick(); });
    connect(FEraseClock, &QTimer::timeout, this, [this] { eraseClockTick(); });
    // A run reads the box when its last block is written.
    connect(FAutoStartBox, &QCheckBox::toggled, this, [this](bool on) {
        if (commandRun)
            commandRun->setAutoStart(on);
    });
    connect(FSearchButton, &QPushButton::clicked, this, [this] { searchButtonClick(); });
    connect(FLinkButton, &QPushButton::clicked, this, [this] { linkButtonClick(); });
    FComponents.moduleBridge.setObserver(this);
    connect(FStatusBar, &StatusBarPanels::panelClick, this, [this](int index) { statusPanelClick(index); });
    FComponents.portDetector.setObserver(this);
}

void MainWindow::updateControlStates()
{
    // On the WIFI page a command needs the module's link; on the serial page the run opens the port itself.
    const bool onWifiPage = FLinkPages->currentIndex() == 1;
    const bool enabled = !onWifiPage || FComponents.moduleBridge.wifiActive();
    const bool lines = FUseBootLinesBox->isChecked();
    std::vector<QPushButton*> commands = FTerminalPage->commandButtons();
    commands.insert(commands.end(), {FUploadButton, FSoftStartButton, FHardResetButton, FBoot0HighButton, FBoot0LowButton});
    for (QPushButton* command : commands)
        command->setEnabled(enabled);
    FSoftStartButton->setVisible(!lines);
    FAutoStartBox->setVisible(!lines);
    for (QPushButton* line : {FHardResetButton, FBoot0HighButton, FBoot0LowButton})
        line->setVisible(lines);
}

void MainWindow::showBusy()
{
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
    FSearchBusy->show();
    FSearchBusy->start();
}

void MainWindow::hideBusy()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    FSearchBusy->stop();
    FSearchBusy->hide();
}

void MainWindow::appendLog(const std::string& line) { FTerminalPage->appendLine(line); }

void MainWindow::linkPageChanged()
{
    if (FLinkPages->currentIndex() == 0) {
        FComponents.moduleBridge.setWifiActive(false);
        serialLinkChosen = true;
    } else {
        serialLinkChosen = false;
    }
    FSuccessThumb->hide();
    FFailureThumb->hide();
    FResultLabel->hide();
    setBackground(FPortBox, NormalBackground);
    FChipIdLabel->hide();
    FUploadGauge->hide();
    FUploadTimeLabel->hide();
    updateControlStates();
}

void MainWindow::mainPageChanged()
{
    FErasePanel->move(FMainPages->currentIndex() == 1 ? EraseOnTerminalPage : EraseOnBootloaderPage);
}

void MainWindow::useBootLinesClick()
{
    updateControlStates();
    // "Auto Soft Start" has just come into view: it starts unticked.
    if (!FUseBootLinesBox->isChecked())
        FAutoStartBox->setChecked(false);
}

void MainWindow::refreshPortList()
{
    FPortBox->clear();
    for (const auto& port : FComponents.portList.availableComPorts())
        FPortBox->addItem(QString::fromStdString(port));
    if (FPortBox->count() > 0)
        FPortBox->setCurrentIndex(0);
}

void MainWindow::portBoxDropDown()
{
    setBackground(FPortBox, NormalBackground);
    const QString remembered = FPortBox->currentText();
    refreshPortList();
    // Device names differ by letter case.
    const int at = FPortBox->findText(remembered, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    FPortBox->setCurrentIndex(at);
    // A network serial server's port is never listed: keep what the user typed.
    if (at < 0)
        FPortBox->setEditText(parseNetworkPortName(remembered.toStdString()) ? remembered : QString());
}

void MainWindow::portBoxChanged() { setBackground(FPortBox, NormalBackground); }

void MainWindow::firmwareNameChanged() { setBackground(FFirmwareNameBox, NormalBackground); }

void MainWindow::portChanged(const std::string& comPort, Change change)
{
    if (change == Change::Removed) {
        if (!FComponents.portList.connected())
            appendLog(PortArrivalLines::removed(comPort));
        return;
    }
    const QString port = QString::fromStdString(comPort);
    const int listed = FPortBox->findText(port, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (listed >= 0)
        FPortBox->setCurrentIndex(listed);
    FPortBox->setEditText(port);
    appendLog(PortArrivalLines::arrived(comPort));
    FPortBalloon->showHint(FPortBox, port + " detected",
                          QString("USB Detector - new serial port arrived  ") + QChar(0x00A0),
                          pictureResource("port_arrived.svg"), FPortBalloonMs);
    // udev may list the new port a moment after it announced it.
    QTimer::singleShot(std::chrono::milliseconds(100), Qt::PreciseTimer, this,
                       [this, comPort] { logPortsAfterArrival(comPort); });
}

void MainWindow::logPortsAfterArrival(const std::string& comPort)
{
    for (const auto& line : PortArrivalLines::portList(FComponents.portList.availableComPorts(), comPort))
        appendLog(line);
    // Selected last: showing the balloon may have moved the focus, which clears a selection.
    FPortBox->lineEdit()->selectAll();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FWebLink) {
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
    FWebLink->setFont(font);
    QPalette palette = FWebLink->palette();
    palette.setColor(QPalette::WindowText, QColor("#0080ff"));
    FWebLink->setPalette(palette);
}

void MainWindow::webLinkLeave()
{
    FWebLink->setFont(QFont("Segoe UI", 8));
    QPalette palette = FWebLink->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    FWebLink->setPalette(palette);
}

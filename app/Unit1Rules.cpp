// What the window's controls do: the enabling rule, link and page changes, the serial port
// box, port arrival and removal, the busy indicator and the log.
#include "BalloonHint.h"
#include "BusyIndicator.h"
#include "ControlColour.h"
#include "DropDownComboBox.h"
#include "MarkupLabel.h"
#include "NetworkPortName.h"
#include "Picture.h"
#include "PortArrivalLines.h"
#include "QsTools.h"
#include "StatusBarPanels.h"
#include "Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

// Qt signals are connected through lambdas that drop their arguments. The components' On...
// callbacks are plain members assigned here, each holding a single handler, so assigning another
// one replaces it.
void TForm1::ConnectHandlers()
{
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    connect(PageControl0, &QTabWidget::currentChanged, this, [this] { PageControl0Change(); });
    connect(cbUseBot0_RST_Line, &QCheckBox::clicked, this, [this] { cbUseBot0_RST_LineClick(); });
    cbComPort->OnDropDown = [this] { cbComPortDropDown(); };
    connect(cbComPort, &QComboBox::currentTextChanged, this, [this] { cbComPortChange(); });
    connect(edWsadName, &QLineEdit::textChanged, this, [this] { edWsadNameChange(); });
    connect(btnOpenHex, &QPushButton::clicked, this, [this] { btnOpenHexClick(); });
    connect(btnRestart, &QPushButton::clicked, this, [this] { btnRestartClick(); });
    connect(btnUpload, &QPushButton::clicked, this, [this] { btnUploadClick(); });
    connect(btnHardRESET, &QPushButton::clicked, this, [this] { btnHardRESETClick(); });
    connect(btnBOOT0_HI, &QPushButton::clicked, this, [this] { btnBOOT0_HIClick(); });
    connect(btnBOOT0_LO, &QPushButton::clicked, this, [this] { btnBOOT0_LOClick(); });
    connect(btnGet00, &QPushButton::clicked, this, [this] { btnGet00Click(); });
    connect(btnGet01, &QPushButton::clicked, this, [this] { btnGet01Click(); });
    connect(btnGet02, &QPushButton::clicked, this, [this] { btnGet02Click(); });
    connect(btnErase, &QPushButton::clicked, this, [this] { btnEraseClick(); });
    connect(btnGoJump, &QPushButton::clicked, this, [this] { btnGoJumpClick(); });
    connect(AdvGlowButton1, &QPushButton::clicked, this, [this] { AdvGlowButton1Click(); });
    connect(Timer5, &QTimer::timeout, this, [this] { Timer5Timer(); });
    // A run reads the box when its last block is written.
    connect(cbxAutoStart, &QCheckBox::toggled, this, [this](bool on) {
        // CommandThread is null between runs; then a toggle only changes the box.
        if (CommandThread)
            CommandThread->SetAutoStart(on);
    });
    connect(AdvGlowButton3, &QPushButton::clicked, this, [this] { AdvGlowButton3Click(); });
    connect(btnWiFiStart, &QPushButton::clicked, this, [this] { btnWiFiStartClick(); });
    QsBootload1.OnGetWiFiList = [this](TQsBootload* Sender, const std::vector<TWIFIitem>& WiFiList, int32_t cnt) {
        QsBootload1GetWiFiList(Sender, WiFiList, cnt);
    };
    QsBootload1.OnActionEnd = [this](TQsBootload* Sender, TQBaction action, int32_t status) {
        QsBootload1ActionEnd(Sender, action, status);
    };
    QsBootload1.OnStatus = [this](TQsBootload* Sender, const std::string& Description, int32_t Error) {
        QsBootload1Status(Sender, Description, Error);
    };
    QsBootload1.OnWiFiConnect = [this](TQsBootload* Sender, bool Success) { QsBootload1WiFiConnect(Sender, Success); };
    connect(StatusBar1, &StatusBarPanels::PanelClick, this, [this](int index) { StatusBar1PanelClick(index); });
    QsUsbDetector1.OnComDetect = [this](TQsUsbDetector* Sender, const std::string& ComPort, int inout) {
        QsUsbDetector1ComDetect(Sender, ComPort, inout);
    };
}

void TForm1::UpdateControlStates()
{
    // On the WIFI page a command needs the module's link; on the serial page the run opens the port itself.
    const bool wifiPage = PageControl->currentIndex() == 1;
    const bool enabled = !wifiPage || QsBootload1.WiFiActive();
    // Example: on the WIFI page with no module link, all eleven command buttons are disabled. With
    // the lines box ticked, Hard RST and the two BOOT0 buttons show while SOFT START and Auto Soft
    // Start hide; unticked, the reverse.
    const bool lines = cbUseBot0_RST_Line->isChecked();
    for (QPushButton* command : {btnUpload, btnGet00, btnGet01, btnGet02, btnErase, btnGoJump, btnProtection, btnRestart,
                                 btnHardRESET, btnBOOT0_HI, btnBOOT0_LO})
        command->setEnabled(enabled);
    btnRestart->setVisible(!lines);
    cbxAutoStart->setVisible(!lines);
    for (QPushButton* line : {btnHardRESET, btnBOOT0_HI, btnBOOT0_LO})
        line->setVisible(lines);
}

void TForm1::ShowBusy()
{
    // changeOverrideCursor replaces the top cursor instead of pushing another one, so repeated
    // calls leave one entry on the stack.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
    pbar1->show();
    pbar1->start();
}

void TForm1::HideBusy()
{
    // Every override cursor is popped, including ones pushed outside ShowBusy, so the normal
    // cursor always comes back.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    pbar1->stop();
    pbar1->hide();
    // Events are processed here so the cursor and the hidden indicator repaint before the caller
    // goes on.
    QCoreApplication::processEvents();
}

void TForm1::Log(const std::string& line) { Memo1->appendPlainText(QString::fromStdString(line)); }

void TForm1::PageControlChange()
{
    // Index 0 is the serial page: choosing it drops the module's link flag. Any other tab clears
    // IsUartLink.
    if (PageControl->currentIndex() == 0) {
        QsBootload1.SetWiFiActive(false);
        IsUartLink = true;
    } else {
        IsUartLink = false;
    }
    // A page change clears the previous run's thumbs, result, chip ID, progress and time.
    imgThumGREEN->hide();
    imgThumRED->hide();
    lbMissionSuccesFul->hide();
    SetBackground(cbComPort, NormalBackground);
    lbChipID->hide();
    pbar->hide();
    lbUploadTime->hide();
    UpdateControlStates();
}

void TForm1::PageControl0Change()
{
    // Index 1 of PageControl0 puts the panel at (431, 191) over the log; any other page puts it at
    // (341, 165).
    pnlEraseFlash->move(PageControl0->currentIndex() == 1 ? EraseOnTerminalPage : EraseOnBootloaderPage);
}

void TForm1::cbUseBot0_RST_LineClick()
{
    UpdateControlStates();
    // "Auto Soft Start" has just come into view: it starts unticked.
    if (!cbUseBot0_RST_Line->isChecked())
        cbxAutoStart->setChecked(false);
}

void TForm1::RefreshComPortList()
{
    cbComPort->clear();
    for (const auto& port : QsComPort1.AvailableComPorts())
        cbComPort->addItem(QString::fromStdString(port));
    if (cbComPort->count() > 0)
        cbComPort->setCurrentIndex(0);
}

void TForm1::cbComPortDropDown()
{
    SetBackground(cbComPort, NormalBackground);
    // Read before refreshing, as clearing the box also wipes its edit text.
    const QString remembered = cbComPort->currentText();
    RefreshComPortList();
    // Device names differ by letter case.
    const int at = cbComPort->findText(remembered, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // When the name is no longer listed, at is -1, and this clears the selection.
    cbComPort->setCurrentIndex(at);
    // A network serial server's port is never listed: keep what the user typed.
    if (at < 0)
        cbComPort->setEditText(parseNetworkPortName(remembered.toStdString()) ? remembered : QString());
}

void TForm1::cbComPortChange() { SetBackground(cbComPort, NormalBackground); }

void TForm1::edWsadNameChange() { SetBackground(edWsadName, NormalBackground); }

void TForm1::btnOpenHexClick() { Memo1->clear(); }

void TForm1::QsUsbDetector1ComDetect(TQsUsbDetector*, const std::string& ComPort, int inout)
{
    // Any inout other than 1 counts as a removal. It is logged only while the serial port is not
    // open.
    if (inout != 1) {
        if (!QsComPort1.Connected())
            Log(PortArrivalLines::removed(ComPort));
        return;
    }
    const QString port = QString::fromStdString(ComPort);
    const int listed = cbComPort->findText(port, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (listed >= 0)
        cbComPort->setCurrentIndex(listed);
    // Set after choosing the index, so the announced name shows exactly as given even when the
    // list does not hold it yet.
    cbComPort->setEditText(port);
    Log(PortArrivalLines::arrived(ComPort));
    BalloonHint1->ShowHint(cbComPort, port + " detected", QString("USB Detector - new serial port arrived  ") + QChar(0x00A0),
                           ":/pictures/port_arrived.svg", FPortBalloonMs);
    // udev may list the new port a moment after it announced it.
    DelayWithMessages(100);
    for (const auto& line : PortArrivalLines::portList(QsComPort1.AvailableComPorts(), ComPort))
        Log(line);
    // Selected last: showing the balloon may have moved the focus, which clears a selection.
    cbComPort->lineEdit()->selectAll();
}

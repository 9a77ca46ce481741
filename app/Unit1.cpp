// The main window's life: its components, start-up, show, close, and the update result.
#include "Unit1.h"

#include "DropDownComboBox.h"
#include "MakerSite.h"
#include "PathText.h"
#include "QsTools.h"
#include "StatusBarPanels.h"
#include "TrimText.h"
#include "UpdateCheck.h"
#include "UpdateWizard.h"
#include "VersionText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QTabWidget>

#include <algorithm>

namespace {

// Selects a page the way the program does: the page-change handlers answer only the user.
void SelectPage(QTabWidget* pages, int index)
{
    const QSignalBlocker quiet(pages);
    pages->setCurrentIndex(index);
}

} // namespace

// The pictures are linked from a static library; Qt needs to be told they are there.
static void InitPictures() { Q_INIT_RESOURCE(pictures); }

const QColor TForm1::ErrorBackground("#ffc4c4");
const QColor TForm1::NormalBackground(Qt::white);

TForm1::TForm1(FormServices services)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      Form(*this), QsFormSR1(Form, services.ProgramPath), QsComPort1(services.Devices),
      QsUsbDetector1(services.Main, services.Devices, std::move(services.Monitor)),
      QsUDPS1(services.Main, services.Adapters()),
      QsBootload1(services.Main, static_cast<TOwnerForm*>(this), services.Adapters()),
      FMain(services.Main), FDownloadFolder(services.DownloadFolder)
{
    InitPictures();
    setObjectName("Form1");
    setFixedSize(618, 420);
    setWindowIcon(QIcon(":/pictures/logo.svg"));
    // The bridge controller guards the close in front of the window's own close query.
    QsBootload1.SetPreviousCloseQuery(OnCloseQuery);
    OnCloseQuery = [this](bool& CanClose) { QsBootload1.CloseGuard(CanClose); };

    CreateHeader();
    CreateBootloaderPage();
    CreateLinkPages();
    CreateTerminalPage();
    CreateInfoPage();
    CreateStatusAndErasePanel();
    ConnectHandlers();

    // The settings store chains its placement in front of the window's show and destroy.
    Form.OnShow = [this](FormWindow*) { FormShow(); };
    QsFormSR1.Loaded();
    // Port arrivals are read when the monitor has something, on this thread; no polling.
    if (QsUsbDetector1.MonitorFd() >= 0) {
        FMonitorWatch = new QSocketNotifier(QsUsbDetector1.MonitorFd(), QSocketNotifier::Read, this);
        connect(FMonitorWatch, &QSocketNotifier::activated, this, [this] { QsUsbDetector1.HandleMonitorEvents(); });
    }
    FormCreate();
}

TForm1::~TForm1()
{
    // The placement is saved while the window still has it.
    if (Form.OnDestroy)
        Form.OnDestroy(&Form);
    // The watch goes before the monitor whose descriptor it watches.
    delete FMonitorWatch;
}

void TForm1::FormCreate()
{
    SelectPage(PageControl, 0);
    const QString version = QString::fromStdString(GetVersionText());
    lbVer->setText(version);
    setWindowTitle("Qs Revevovaru RAR32  " + version);

    FUpdateUrl = QString::fromStdString(QsFormSR1.ReadRegINI("update_url", MakerSite::UpdateControlFile));
    WebUpdate1 = new UpdateCheck(QUrl(FUpdateUrl), APP_VERSION, this);
    connect(WebUpdate1, &UpdateCheck::finished, this, &TForm1::UpdateResult);
    WebUpdate1->start();

    ReadSettings();
    if (const auto problem = QsFormSR1.SettingsProblem())
        Log("[ SETTINGS: " + *problem + " ]");
    SelectPage(PageControl0, 0);
    FillLocalIPs();

    SetCheckedSilently(cbxAutoStart, QsFormSR1.ReadRegINI("autostart", false));
    SetCheckedSilently(cbxVerify, QsFormSR1.ReadRegINI("verify", true));
    SetCheckedSilently(cbUseBot0_RST_Line, QsFormSR1.ReadRegINI("use_hardware_boot0_rst_lines", true));
    if (cbUseBot0_RST_Line->isChecked())
        cbxAutoStart->setChecked(false);

    FirmwarePath = QsFormSR1.ReadRegINI("sWsadPathFilename", "");
    edStartAddress->setText(QString::fromStdString(QsFormSR1.ReadRegINI("raw_image_address", "0x08000000")));
    if (!TrimText(FirmwarePath).empty()) {
        // The kind chosen with the file is not stored: its name tells it, else it was a raw image.
        FirmwareKind = imageKindOfName(FirmwarePath).value_or(ImageKind::Bin);
        edStartAddress->setVisible(FirmwareKind == ImageKind::Bin);
        ShowFirmwarePath();
        edWsadName->setText(QString::fromStdString(ExtractFileName(FirmwarePath)));
    } else {
        lbPathName->hide();
    }
    UpdateControlStates();
}

void TForm1::ReadSettings()
{
    // A serial port is named by its device node here; the first UART is the classic first port.
    cbComPort->setEditText(QString::fromStdString(QsFormSR1.ReadRegINI("comport", "/dev/ttyS0")));
    ComboBox1->setEditText(QString::fromStdString(QsFormSR1.ReadRegINI("baudrate", "115200")));
    bootLinesBox->setEditText(QString::fromStdString(QsFormSR1.ReadRegINI("serial_boot_lines", "none")));
    // A tab control always has a page selected: a stored value that names neither page reads
    // as the default.
    const int32_t link = QsFormSR1.ReadRegINI("uart_wifi", int32_t{0});
    SelectPage(PageControl, link == 1 ? 1 : 0);
    IsUartLink = PageControl->currentIndex() == 0;
    edIP->setText(QString::fromStdString(QsFormSR1.ReadRegINI("wifi_ip", "")));
    edPort->setText(QString::fromStdString(QsFormSR1.ReadRegINI("wifi_port", "")));
    QsBootload1.SetBroadcastAddress(QsFormSR1.ReadRegINI("wifi_broadcast", ModuleDefaults::BroadcastAddress));
    QsBootload1.SetAccessWord(QsFormSR1.ReadRegINI("wifi_access_word", ModuleDefaults::AccessWord));
    QsBootload1.SetCustomerId(QsFormSR1.ReadRegINI("wifi_customer_id", ModuleDefaults::CustomerId));
}

void TForm1::FillLocalIPs()
{
    const std::string pcIP = QsUDPS1.pcIP();
    QsBootload1.SetLocalIP(pcIP);
    const std::vector<std::string> ips = QsUDPS1.pcIPs();
    ComboBox6->clear();
    for (const auto& ip : ips)
        ComboBox6->addItem(QString::fromStdString(ip));
    const auto at = std::find(ips.begin(), ips.end(), pcIP);
    if (at != ips.end()) {
        // "0.0.0.0" first: any local address.
        ComboBox6->insertItem(0, "0.0.0.0");
        ComboBox6->setCurrentIndex(static_cast<int>(at - ips.begin()) + 1);
    } else {
        ComboBox6->setCurrentIndex(ips.empty() ? -1 : 0);
    }
}

void TForm1::ShowFirmwarePath()
{
    // Shortened to the label's own width, so that no part of it is cut off unseen.
    const QFontMetrics metrics(lbPathName->font());
    lbPathName->setText(QString::fromStdString(
        MinimizeName(ExtractFilePath(FirmwarePath), lbPathName->width(),
                     [&](const std::string& text) { return metrics.horizontalAdvance(QString::fromStdString(text)); })));
    lbPathName->show();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous() && Form.OnShow)
        Form.OnShow(&Form);
}

void TForm1::FormShow()
{
    if (FFirstShow) {
        FFirstShow = false;
        SelectPage(PageControl0, 1);
        SelectPage(PageControl0, 0);
    }
    KeepFormOnMonitor(*this);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool CanClose = true;
    if (OnCloseQuery)
        OnCloseQuery(CanClose);
    if (!CanClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    emit Closed();
}

void TForm1::FormClose()
{
    // The run notices the flag within one wait; the program lets it end before it exits.
    if (CommandThread)
        CommandThread->SetThreadStop(true);
    QsFormSR1.SaveRegINI("comport", cbComPort->currentText().toStdString());
    QsFormSR1.SaveRegINI("baudrate", ComboBox1->currentText().toStdString());
    QsFormSR1.SaveRegINI("serial_boot_lines", bootLinesBox->currentText().toStdString());
    QsFormSR1.SaveRegINI("wifi_ip", edIP->text().toStdString());
    QsFormSR1.SaveRegINI("wifi_port", edPort->text().toStdString());
    QsFormSR1.SaveRegINI("uart_wifi", int32_t{PageControl->currentIndex()});
    QsFormSR1.SaveRegINI("autostart", cbxAutoStart->isChecked());
    QsFormSR1.SaveRegINI("use_hardware_boot0_rst_lines", cbUseBot0_RST_Line->isChecked());
    QsFormSR1.SaveRegINI("verify", cbxVerify->isChecked());
}

bool TForm1::WorkersEnded() const { return !CommandThread && !QsUDPS1.ThreadsRunning(); }

void TForm1::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    // The window is held translucent only while the search keeps it from closing.
    if (enabled)
        setWindowOpacity(1.0);
}

void TForm1::SetAlphaBlend(bool on, int value) { setWindowOpacity(on ? value / 255.0 : 1.0); }

void TForm1::ShowWaitMessage(const std::string& text)
{
    ShowMsg(QString::fromStdString(text), "Qs Revevovaru RAR32", QMessageBox::NoIcon);
}

void TForm1::UpdateResult()
{
    if (FUpdateMessageHandled)
        return;
    FUpdateMessageHandled = true;
    ShowUpdateResult();
}

void TForm1::ShowUpdateResult()
{
    if (FUpdateResultShown)
        return;
    FUpdateResultShown = true;
    if (WebUpdate1->NewVersionAvailable()) {
        StatusBar1->setPanelText(1, "<FONT size=\"14\" face=\"Consolas\" color=\"#ff0044\"><B><blink>Click && get "
                                    "update: ver." +
                                        WebUpdate1->NewVersionInfo() + "</blink></B></font>");
        StatusBar1->setPanel1Dark(true);
        return;
    }
    QString text = "It's current ver. of Va Dodeduzora VAZ32 " + QString::fromStdString(GetVersionText());
    if (WebUpdate1->NewVersionInfo().isEmpty())
        text += " (web check error)";
    StatusBar1->setPanelText(1, text);
}

void TForm1::StatusBar1PanelClick(int PanelIndex)
{
    if (PanelIndex != 1)
        return;
    UpdateWizard WebUpdateWizard1(QUrl(FUpdateUrl), APP_VERSION, FDownloadFolder, this);
    WebUpdateWizard1.exec();
    if (WebUpdateWizard1.RestartAsked())
        RestartAfterUpdate();
}

void TForm1::RestartAfterUpdate()
{
    // Saved before the new program starts and reads them.
    FormClose();
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1))) {
        ShowMsg("The updated program could not be started: start it again by hand.", windowTitle(),
                QMessageBox::Critical);
        return;
    }
    close();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbWeb) {
        if (event->type() == QEvent::Enter)
            lbWebMouseEnter();
        else if (event->type() == QEvent::Leave)
            lbWebMouseLeave();
        else if (event->type() == QEvent::MouseButtonRelease)
            lbWebClick();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::lbWebClick() { QDesktopServices::openUrl(QUrl(MakerSite::WebPage)); }

void TForm1::lbWebMouseEnter()
{
    QFont font("Verdana", 9, QFont::Bold);
    font.setUnderline(true);
    lbWeb->setFont(font);
    QPalette palette = lbWeb->palette();
    palette.setColor(QPalette::WindowText, QColor("#0080ff"));
    lbWeb->setPalette(palette);
}

void TForm1::lbWebMouseLeave()
{
    lbWeb->setFont(QFont("Segoe UI", 8));
    QPalette palette = lbWeb->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    lbWeb->setPalette(palette);
}

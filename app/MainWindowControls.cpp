// The window's controls: names, kinds, texts, start states, colours and places.
#include "BalloonHint.h"
#include "BootLineWiring.h"
#include "BusyIndicator.h"
#include "DropDownComboBox.h"
#include "InfoPage.h"
#include "MainWindow.h"
#include "MakerSite.h"
#include "MarkupLabel.h"
#include "Picture.h"
#include "ReflectionLabel.h"
#include "StatusBarPanels.h"
#include "TerminalPage.h"
#include "WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

QComboBox* fixedList(QWidget* parent, const char* name, const QStringList& items, const QString& shown,
                     const QRect& geometry)
{
    auto* box = place(new QComboBox(parent), name, geometry);
    box->addItems(items);
    box->setCurrentText(shown);
    box->setEnabled(false);
    return box;
}

} // namespace

void MainWindow::createHeader()
{
    FHeaderPanel = place(new QFrame(this), "Panel1", {0, 0, 618, 80});
    FHeaderPanel->setAutoFillBackground(true);
    setColour(FHeaderPanel, QPalette::Window, Qt::white);
    FLogoPicture = picture(FHeaderPanel, "Image1", "logo.svg", {10, 8, 64, 64});
    FConnectingPicture = picture(FHeaderPanel, "imgConnecting", "connecting.svg", {10, 8, 64, 64}, false);
    FConnectedPicture = picture(FHeaderPanel, "imgConnected", "connected.svg", {10, 8, 64, 64}, false);
    FTitleLabel = place(new ReflectionLabel(FHeaderPanel), "AdvReflectionLabel2", {80, 0, 410, 60});
    FTitleLabel->setMarkup("<FONT color=\"#0080FF\" size=\"24\">Qs Revevovaru RAR32</FONT>");
    FVersionLabel = label(FHeaderPanel, "lbVer", "ver: 1.x.x", {88, 60, 120, 16});
    setColour(FVersionLabel, QPalette::WindowText, Qt::red);
    FChipPicture = picture(FHeaderPanel, "Image3", "chip.svg", {500, 6, 44, 44});
    FBridgePicture = picture(FHeaderPanel, "Image4", "bridge.svg", {556, 6, 44, 44});
    FModuleBadge = picture(FHeaderPanel, "imgDvoWIFI", "badge_module.svg", {500, 8, 100, 42}, false);
    FEspBadge = picture(FHeaderPanel, "imgDVOespWIFI", "badge_esp.svg", {500, 8, 100, 42}, false);
    FWebLink = label(FHeaderPanel, "lbWeb", MakerSite::WebAddress, {364, 60, 244, 16});
    FWebLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FWebLink->setCursor(Qt::PointingHandCursor);
    FWebLink->installEventFilter(this);
    webLinkLeave();
    FHeaderRule = place(new QFrame(this), "Panel2", {0, 80, 618, 1});
    FHeaderRule->setAutoFillBackground(true);
    setColour(FHeaderRule, QPalette::Window, QColor("#a0a0a0"));
}

void MainWindow::createBootloaderPage()
{
    FMainPages = place(new QTabWidget(this), "PageControl0", {0, 82, 618, 316});
    FBootloaderPage = new QWidget;
    FBootloaderPage->setObjectName("AdvTabSheet0");
    FMainPages->addTab(FBootloaderPage, " Bootloader ");
    QWidget* page = FBootloaderPage;

    FFirmwareFolderLabel = label(page, "lbPathName", "", {12, 2, 588, 16});
    FFirmwareFolderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FFirmwareFolderLabel->hide();
    FPageBackground = picture(page, "Image5", "page_background.svg", {6, 20, 300, 262});
    FSerialBackground = picture(page, "imgUartBackground", "uart_background.svg", {6, 20, 300, 262}, false);
    FLinkPages = place(new QTabWidget(page), "PageControl", {6, 20, 300, 262});

    FFirmwareGroup = place(new QFrame(page), "AdvGroupBox1", {312, 20, 294, 262});
    FFirmwareGroup->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    QWidget* group = FFirmwareGroup;
    FFirmwareTitle = label(group, "Panel3", " STM32 - firmware ", {0, 0, 294, 22});
    FFirmwareTitle->setAutoFillBackground(true);
    setColour(FFirmwareTitle, QPalette::Window, QColor("#0080ff"));
    setColour(FFirmwareTitle, QPalette::WindowText, Qt::white);
    FFirmwareNameBox = place(new QLineEdit(group), "edWsadName", {10, 30, 236, 26});
    FChooseFileButton = button(group, "AdvGlowButton1", "...", {252, 30, 32, 26});
    FStartAddressBox = place(new QLineEdit(group), "edStartAddress", {196, 81, 88, 20});
    FStartAddressBox->setToolTip(" where the raw image goes in the chip's flash ");
    FUseBootLinesBox = place(new QCheckBox("Use BOOT0 && RST lines", group), "cbUseBot0_RST_Line", {10, 60, 180, 20});
    FUseBootLinesBox->setChecked(true);
    FAutoStartBox = place(new QCheckBox("Auto Soft Start", group), "cbxAutoStart", {10, 81, 180, 20});
    FAutoStartBox->setChecked(true);
    FVerifyBox = place(new QCheckBox("Verify", group), "cbxVerify", {196, 60, 88, 20});
    FVerifyBox->setChecked(true);
    FChangedOnlyBox = place(new QCheckBox("Changed sectors only", group), "cbxChangedOnly", {10, 102, 274, 20});
    FChangedOnlyBox->setToolTip(" UPLOAD asks the chip's CRC of each sector first and leaves those that hold the "
                               "image already (needs a bootloader with GET CHECKSUM) ");
    const QString boot0Hint = " UART - RTS / WiFi - BOOT0/GPIO15 ";
    FHardResetButton = button(group, "btnHardRESET", "Hard RST", {10, 124, 88, 26}, " UART - DTR / WiFi - RST OUT ");
    FBoot0HighButton = button(group, "btnBOOT0_HI", "BOOT0 HI", {103, 124, 88, 26}, boot0Hint);
    FBoot0LowButton = button(group, "btnBOOT0_LO", "BOOT0 LO", {196, 124, 88, 26}, boot0Hint);
    FSoftStartButton = button(group, "btnRestart", "SOFT START", {10, 154, 130, 34});
    FUploadButton = button(group, "btnUpload", "UPLOAD", {154, 154, 130, 34});
    FChipIdLabel = label(group, "lbChipID", "Chip ID: ", {10, 192, 150, 16});
    FChipIdLabel->hide();
    FUploadTimeLabel = label(group, "lbUploadTime", "00:00:00:000", {160, 192, 124, 16});
    FUploadTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FUploadTimeLabel->hide();
    FUploadGauge = place(new QProgressBar(group), "pbar", {10, 210, 274, 14});
    FUploadGauge->setRange(0, 100);
    FUploadGauge->setValue(0);
    FUploadGauge->setTextVisible(false);
    setColour(FUploadGauge, QPalette::Highlight, QColor("#80ff00"));
    setColour(FUploadGauge, QPalette::Base, Qt::white);
    FUploadGauge->hide();
    FSuccessThumb = picture(group, "imgThumGREEN", "thumb_green.svg", {10, 230, 26, 26}, false);
    FFailureThumb = picture(group, "imgThumRED", "thumb_red.svg", {10, 230, 26, 26}, false);
    FResultLabel = place(new MarkupLabel(group), "lbMissionSuccesFul", {42, 232, 242, 24});
    FResultLabel->setMarkup("mission successful");
    FResultLabel->hide();
}

void MainWindow::createLinkPages()
{
    FSerialPage = new QWidget;
    FSerialPage->setObjectName("tabRS232");
    FLinkPages->addTab(FSerialPage, " RS232");
    auto* serial = place(new QGroupBox(" Serial Port settings ", FSerialPage), nullptr, {4, 4, 284, 224});
    FPortIdlePicture = picture(serial, "Image2", "port_idle.svg", {12, 24, 60, 60});
    FPortConnectingPicture = picture(serial, "imgComPortConnecting", "port_connecting.svg", {12, 24, 60, 60});
    FPortOffPicture = picture(serial, "imgComPortOFF", "port_off.svg", {12, 24, 60, 60});
    FPortBox = place(new DropDownComboBox(serial), "cbComPort", {140, 24, 134, 26});
    FPortBox->setEditable(true);
    FPortBox->setInsertPolicy(QComboBox::NoInsert);
    label(serial, nullptr, "&& Port:", {82, 28, 56, 20})->setBuddy(FPortBox);
    FBaudBox = place(new QComboBox(serial), "ComboBox1", {140, 58, 134, 26});
    FBaudBox->setEditable(true);
    FBaudBox->setInsertPolicy(QComboBox::NoInsert);
    FBaudBox->setMaxVisibleItems(12);
    FBaudBox->addItems({"9600", "19200", "28800", "38400", "57600", "76800", "115200"});
    label(serial, nullptr, "Baud", {82, 62, 56, 20})->setBuddy(FBaudBox);
    label(serial, nullptr, "data bits", {12, 100, 80, 18});
    FDataBitsBox = fixedList(serial, "ComboBox3", {"5", "6", "7", "8"}, "8", {12, 120, 80, 26});
    label(serial, nullptr, "parity", {100, 100, 86, 18});
    FParityBox = fixedList(serial, "ComboBox5", {"None", "Even", "Odd", "Mark", "Space"}, "Even", {100, 120, 86, 26});
    label(serial, nullptr, "stop bits", {194, 100, 80, 18});
    FStopBitsBox = fixedList(serial, "ComboBox4", {"1", "2"}, "1", {194, 120, 80, 26});
    FBootLinesBox = place(new QComboBox(serial), "cbBootLines", {100, 160, 174, 26});
    FBootLinesBox->setEditable(true);
    FBootLinesBox->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& preset : bootLinePresets())
        FBootLinesBox->addItem(QString::fromStdString(preset));
    FBootLinesBox->setToolTip(
        " none, a preset, or pairs such as rts=boot0,dtr=!reset ('!': active while the line is not asserted) ");
    label(serial, nullptr, "Boot lines", {12, 164, 86, 20})->setBuddy(FBootLinesBox);

    FWifiPage = new QWidget;
    FWifiPage->setObjectName("tabWIFI");
    FLinkPages->addTab(FWifiPage, "WIFI");
    FModuleGroup = place(new QGroupBox(" Disconnected ", FWifiPage), "GroupBox1", {4, 4, 284, 224});
    FSearchButton = button(FModuleGroup, "AdvGlowButton3", "Search WIFI", {12, 24, 130, 30});
    FSearchBusy = place(new BusyIndicator(FModuleGroup), "pbar1", {150, 24, 30, 30});
    FSearchBusy->hide();
    FWifiIdlePicture = picture(FModuleGroup, "imgWiFiGray", "wifi_gray.svg", {214, 18, 60, 44});
    FEspPicture = picture(FModuleGroup, "imgESP8266", "esp8266.svg", {214, 18, 60, 44}, false);
    FModulePicture = picture(FModuleGroup, "imgDravoWIFI", "module.svg", {214, 18, 60, 44}, false);
    label(FModuleGroup, nullptr, "Local IP", {12, 72, 86, 20});
    FLocalIpBox = place(new QComboBox(FModuleGroup), "ComboBox6", {100, 68, 174, 26});
    FLocalIpBox->setEditable(true);
    FLocalIpBox->setInsertPolicy(QComboBox::NoInsert);
    FRemoteIpLabel = label(FModuleGroup, "Label5", "Remote IP", {12, 104, 86, 20});
    FRemoteIpBox = place(new QLineEdit(FModuleGroup), "edIP", {100, 100, 174, 26});
    FRemotePortLabel = label(FModuleGroup, "Label3", "Remote Port", {12, 136, 86, 20});
    FRemotePortBox = place(new QLineEdit(FModuleGroup), "edPort", {100, 132, 174, 26});
    FLinkButton = button(FModuleGroup, "btnWiFiStart", "START", {12, 172, 262, 38});
    setColour(FLinkButton, QPalette::Button, QColor("#00ff80"));
}

void MainWindow::createTerminalPage()
{
    FTerminalPage = new TerminalPage;
    FMainPages->addTab(FTerminalPage, "Terminal");
}

void MainWindow::createInfoPage()
{
    FInfoPage = new InfoPage;
    FMainPages->addTab(FInfoPage, " Info");
}

void MainWindow::createStatusAndErasePanel()
{
    FStatusBar = place(new StatusBarPanels(this), "StatusBar1", {0, 398, 618, 22});
    FStatusBar->setPanelText(0, "Disconnected");
    FStatusBar->setPanelText(1, "wait for update check ...");

    FErasePanel = place(new QFrame(this), "pnlEraseFlash", {341, 165, 200, 70});
    FErasePanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FErasePanel->setAutoFillBackground(true);
    FEraseBusy = place(new BusyIndicator(FErasePanel), "pBarErase", {10, 14, 40, 40});
    FEraseBusy->hide();
    FEraseLabel = label(FErasePanel, "lbEraseFlash", "Erase FLASH", {60, 12, 130, 20});
    FEraseLabel->hide();
    FEraseTimeLabel = label(FErasePanel, "lbEraseFlashTime", "00:00:00:000 ", {60, 38, 130, 20});
    FEraseTimeLabel->hide();
    FErasePanel->hide();
    FEraseClock = new QTimer(this);
    FEraseClock->setObjectName("Timer5");
    FErasePanel->raise();

    FPortBalloon = new BalloonHint(this);
    FPortBalloon->setObjectName("BalloonHint1");
}

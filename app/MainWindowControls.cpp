// The window's controls: names, kinds, texts, start states, colours and places.
#include "BalloonHint.h"
#include "BootLineWiring.h"
#include "BusyIndicator.h"
#include "DropDownComboBox.h"
#include "MainWindow.h"
#include "MakerSite.h"
#include "MarkupLabel.h"
#include "Picture.h"
#include "ReflectionLabel.h"
#include "StatusBarPanels.h"
#include "VersionText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

template <class W>
W* place(W* widget, const char* name, const QRect& geometry)
{
    if (name)
        widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

Picture* picture(QWidget* parent, const char* name, const char* svg, const QRect& geometry, bool visible = true)
{
    auto* p = place(new Picture(pictureResource(svg), parent), name, geometry);
    p->setVisible(visible);
    return p;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    return place(new QLabel(text, parent), name, geometry);
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                    const QString& hint = {})
{
    auto* b = place(new QPushButton(text, parent), name, geometry);
    b->setToolTip(hint);
    return b;
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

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
    headerPanel = place(new QFrame(this), "Panel1", {0, 0, 618, 80});
    headerPanel->setAutoFillBackground(true);
    setColour(headerPanel, QPalette::Window, Qt::white);
    logoPicture = picture(headerPanel, "Image1", "logo.svg", {10, 8, 64, 64});
    connectingPicture = picture(headerPanel, "imgConnecting", "connecting.svg", {10, 8, 64, 64}, false);
    connectedPicture = picture(headerPanel, "imgConnected", "connected.svg", {10, 8, 64, 64}, false);
    titleLabel = place(new ReflectionLabel(headerPanel), "AdvReflectionLabel2", {80, 0, 410, 60});
    titleLabel->setMarkup("<FONT color=\"#0080FF\" size=\"24\">Qs Revevovaru RAR32</FONT>");
    versionLabel = label(headerPanel, "lbVer", "ver: 1.x.x", {88, 60, 120, 16});
    setColour(versionLabel, QPalette::WindowText, Qt::red);
    chipPicture = picture(headerPanel, "Image3", "chip.svg", {500, 6, 44, 44});
    bridgePicture = picture(headerPanel, "Image4", "bridge.svg", {556, 6, 44, 44});
    moduleBadge = picture(headerPanel, "imgDvoWIFI", "badge_module.svg", {500, 8, 100, 42}, false);
    espBadge = picture(headerPanel, "imgDVOespWIFI", "badge_esp.svg", {500, 8, 100, 42}, false);
    webLink = label(headerPanel, "lbWeb", MakerSite::WebAddress, {364, 60, 244, 16});
    webLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    webLink->setCursor(Qt::PointingHandCursor);
    webLink->installEventFilter(this);
    webLinkLeave();
    headerRule = place(new QFrame(this), "Panel2", {0, 80, 618, 1});
    headerRule->setAutoFillBackground(true);
    setColour(headerRule, QPalette::Window, QColor("#a0a0a0"));
}

void MainWindow::createBootloaderPage()
{
    mainPages = place(new QTabWidget(this), "PageControl0", {0, 82, 618, 316});
    bootloaderPage = new QWidget;
    bootloaderPage->setObjectName("AdvTabSheet0");
    mainPages->addTab(bootloaderPage, " Bootloader ");
    QWidget* page = bootloaderPage;

    firmwareFolderLabel = label(page, "lbPathName", "", {12, 2, 588, 16});
    firmwareFolderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    firmwareFolderLabel->hide();
    pageBackground = picture(page, "Image5", "page_background.svg", {6, 20, 300, 262});
    serialBackground = picture(page, "imgUartBackground", "uart_background.svg", {6, 20, 300, 262}, false);
    linkPages = place(new QTabWidget(page), "PageControl", {6, 20, 300, 262});

    firmwareGroup = place(new QFrame(page), "AdvGroupBox1", {312, 20, 294, 262});
    firmwareGroup->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    QWidget* group = firmwareGroup;
    firmwareTitle = label(group, "Panel3", " STM32 - firmware ", {0, 0, 294, 22});
    firmwareTitle->setAutoFillBackground(true);
    setColour(firmwareTitle, QPalette::Window, QColor("#0080ff"));
    setColour(firmwareTitle, QPalette::WindowText, Qt::white);
    firmwareNameBox = place(new QLineEdit(group), "edWsadName", {10, 30, 236, 26});
    chooseFileButton = button(group, "AdvGlowButton1", "...", {252, 30, 32, 26});
    startAddressBox = place(new QLineEdit(group), "edStartAddress", {196, 81, 88, 20});
    startAddressBox->setToolTip(" where the raw image goes in the chip's flash ");
    useBootLinesBox = place(new QCheckBox("Use BOOT0 && RST lines", group), "cbUseBot0_RST_Line", {10, 60, 180, 20});
    useBootLinesBox->setChecked(true);
    autoStartBox = place(new QCheckBox("Auto Soft Start", group), "cbxAutoStart", {10, 81, 180, 20});
    autoStartBox->setChecked(true);
    verifyBox = place(new QCheckBox("Verify", group), "cbxVerify", {196, 60, 88, 20});
    verifyBox->setChecked(true);
    changedOnlyBox = place(new QCheckBox("Changed sectors only", group), "cbxChangedOnly", {10, 102, 274, 20});
    changedOnlyBox->setToolTip(" UPLOAD asks the chip's CRC of each sector first and leaves those that hold the "
                               "image already (needs a bootloader with GET CHECKSUM) ");
    const QString boot0Hint = " UART - RTS / WiFi - BOOT0/GPIO15 ";
    hardResetButton = button(group, "btnHardRESET", "Hard RST", {10, 124, 88, 26}, " UART - DTR / WiFi - RST OUT ");
    boot0HighButton = button(group, "btnBOOT0_HI", "BOOT0 HI", {103, 124, 88, 26}, boot0Hint);
    boot0LowButton = button(group, "btnBOOT0_LO", "BOOT0 LO", {196, 124, 88, 26}, boot0Hint);
    softStartButton = button(group, "btnRestart", "SOFT START", {10, 154, 130, 34});
    uploadButton = button(group, "btnUpload", "UPLOAD", {154, 154, 130, 34});
    chipIdLabel = label(group, "lbChipID", "Chip ID: ", {10, 192, 150, 16});
    chipIdLabel->hide();
    uploadTimeLabel = label(group, "lbUploadTime", "00:00:00:000", {160, 192, 124, 16});
    uploadTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    uploadTimeLabel->hide();
    uploadGauge = place(new QProgressBar(group), "pbar", {10, 210, 274, 14});
    uploadGauge->setRange(0, 100);
    uploadGauge->setValue(0);
    uploadGauge->setTextVisible(false);
    setColour(uploadGauge, QPalette::Highlight, QColor("#80ff00"));
    setColour(uploadGauge, QPalette::Base, Qt::white);
    uploadGauge->hide();
    successThumb = picture(group, "imgThumGREEN", "thumb_green.svg", {10, 230, 26, 26}, false);
    failureThumb = picture(group, "imgThumRED", "thumb_red.svg", {10, 230, 26, 26}, false);
    resultLabel = place(new MarkupLabel(group), "lbMissionSuccesFul", {42, 232, 242, 24});
    resultLabel->setMarkup("mission successful");
    resultLabel->hide();
}

void MainWindow::createLinkPages()
{
    serialPage = new QWidget;
    serialPage->setObjectName("tabRS232");
    linkPages->addTab(serialPage, " RS232");
    auto* serial = place(new QGroupBox(" Serial Port settings ", serialPage), nullptr, {4, 4, 284, 224});
    portIdlePicture = picture(serial, "Image2", "port_idle.svg", {12, 24, 60, 60});
    portConnectingPicture = picture(serial, "imgComPortConnecting", "port_connecting.svg", {12, 24, 60, 60});
    portOffPicture = picture(serial, "imgComPortOFF", "port_off.svg", {12, 24, 60, 60});
    portBox = place(new DropDownComboBox(serial), "cbComPort", {140, 24, 134, 26});
    portBox->setEditable(true);
    portBox->setInsertPolicy(QComboBox::NoInsert);
    label(serial, nullptr, "&& Port:", {82, 28, 56, 20})->setBuddy(portBox);
    baudBox = place(new QComboBox(serial), "ComboBox1", {140, 58, 134, 26});
    baudBox->setEditable(true);
    baudBox->setInsertPolicy(QComboBox::NoInsert);
    baudBox->setMaxVisibleItems(12);
    baudBox->addItems({"9600", "19200", "28800", "38400", "57600", "76800", "115200"});
    label(serial, nullptr, "Baud", {82, 62, 56, 20})->setBuddy(baudBox);
    label(serial, nullptr, "data bits", {12, 100, 80, 18});
    dataBitsBox = fixedList(serial, "ComboBox3", {"5", "6", "7", "8"}, "8", {12, 120, 80, 26});
    label(serial, nullptr, "parity", {100, 100, 86, 18});
    parityBox = fixedList(serial, "ComboBox5", {"None", "Even", "Odd", "Mark", "Space"}, "Even", {100, 120, 86, 26});
    label(serial, nullptr, "stop bits", {194, 100, 80, 18});
    stopBitsBox = fixedList(serial, "ComboBox4", {"1", "2"}, "1", {194, 120, 80, 26});
    bootLinesBox = place(new QComboBox(serial), "cbBootLines", {100, 160, 174, 26});
    bootLinesBox->setEditable(true);
    bootLinesBox->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& preset : bootLinePresets())
        bootLinesBox->addItem(QString::fromStdString(preset));
    bootLinesBox->setToolTip(
        " none, a preset, or pairs such as rts=boot0,dtr=!reset ('!': active while the line is not asserted) ");
    label(serial, nullptr, "Boot lines", {12, 164, 86, 20})->setBuddy(bootLinesBox);

    wifiPage = new QWidget;
    wifiPage->setObjectName("tabWIFI");
    linkPages->addTab(wifiPage, "WIFI");
    moduleGroup = place(new QGroupBox(" Disconnected ", wifiPage), "GroupBox1", {4, 4, 284, 224});
    searchButton = button(moduleGroup, "AdvGlowButton3", "Search WIFI", {12, 24, 130, 30});
    searchBusy = place(new BusyIndicator(moduleGroup), "pbar1", {150, 24, 30, 30});
    searchBusy->hide();
    wifiIdlePicture = picture(moduleGroup, "imgWiFiGray", "wifi_gray.svg", {214, 18, 60, 44});
    espPicture = picture(moduleGroup, "imgESP8266", "esp8266.svg", {214, 18, 60, 44}, false);
    modulePicture = picture(moduleGroup, "imgDravoWIFI", "module.svg", {214, 18, 60, 44}, false);
    label(moduleGroup, nullptr, "Local IP", {12, 72, 86, 20});
    localIpBox = place(new QComboBox(moduleGroup), "ComboBox6", {100, 68, 174, 26});
    localIpBox->setEditable(true);
    localIpBox->setInsertPolicy(QComboBox::NoInsert);
    remoteIpLabel = label(moduleGroup, "Label5", "Remote IP", {12, 104, 86, 20});
    remoteIpBox = place(new QLineEdit(moduleGroup), "edIP", {100, 100, 174, 26});
    remotePortLabel = label(moduleGroup, "Label3", "Remote Port", {12, 136, 86, 20});
    remotePortBox = place(new QLineEdit(moduleGroup), "edPort", {100, 132, 174, 26});
    linkButton = button(moduleGroup, "btnWiFiStart", "START", {12, 172, 262, 38});
    setColour(linkButton, QPalette::Button, QColor("#00ff80"));
}

void MainWindow::createTerminalPage()
{
    terminalPage = new QWidget;
    terminalPage->setObjectName("AdvTabSheet4");
    mainPages->addTab(terminalPage, "Terminal");
    QWidget* page = terminalPage;
    getButton = button(page, "btnGet00", "GET 0x00", {6, 6, 116, 32});
    getVersionButton = button(page, "btnGet01", "GET VER  0x01", {6, 42, 116, 32});
    getIdButton = button(page, "btnGet02", "GET ID 0x02", {6, 78, 116, 32});
    eraseButton = button(page, "btnErase", "Flash ERASE", {6, 114, 116, 32});
    goButton = button(page, "btnGoJump", "GO JUMP", {6, 150, 116, 32});
    protectionButton = button(page, "btnProtection", "PROTECTION", {6, 186, 116, 32});
    auto* menu = new QMenu(protectionButton);
    const auto item = [&](const char* name, const QString& text, void (MainWindow::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
    };
    item("actReadProtect", "Read protect 0x82", &MainWindow::readProtectClick);
    item("actReadUnprotect", "Read unprotect 0x92 (erases the flash)", &MainWindow::readUnprotectClick);
    item("actWriteProtect", "Write protect 0x63 ...", &MainWindow::writeProtectClick);
    item("actWriteUnprotect", "Write unprotect 0x73", &MainWindow::writeUnprotectClick);
    item("actOptionBytes", "Option bytes", &MainWindow::optionBytesClick);
    protectionButton->setMenu(menu);
    clearLogButton = button(page, "btnOpenHex", "clear", {6, 254, 116, 26}, " Clear Terminal  [RALT+R] ");
    terminalLog = place(new QPlainTextEdit(page), "Memo1", {128, 6, 478, 276});
    terminalLog->setReadOnly(true);
    terminalLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    terminalLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    terminalLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier("Courier New");
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(12);
    terminalLog->setFont(courier);
    setColour(terminalLog, QPalette::Base, Qt::black);
    setColour(terminalLog, QPalette::Text, Qt::yellow);
}

void MainWindow::createInfoPage()
{
    infoPage = new QWidget;
    infoPage->setObjectName("AdvTabSheet5");
    mainPages->addTab(infoPage, " Info");
    QWidget* page = infoPage;
    picture(page, nullptr, "logo.svg", {24, 24, 120, 120});
    auto* name = label(page, "lbInfoName", "Qs Revevovaru RAR32", {170, 24, 420, 34});
    QFont big = name->font();
    big.setPointSize(18);
    big.setBold(true);
    name->setFont(big);
    setColour(name, QPalette::WindowText, QColor("#0080ff"));
    label(page, "lbInfoVersion", QString::fromStdString(GetVersionText()), {170, 62, 420, 20});
    auto* about = label(page, "lbInfoAbout",
                        "Loads firmware into STM32 microcontrollers through the chip's ROM bootloader, "
                        "over a serial port or through a Wi-Fi-to-UART bridge module on the local network. "
                        "Intel HEX and raw images; GET, GET VERSION, GET ID, flash erase and GO from the "
                        "Terminal page.",
                        {170, 90, 420, 110});
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label(page, "lbInfoWeb", MakerSite::WebAddress, {170, 210, 420, 20});
}

void MainWindow::createStatusAndErasePanel()
{
    statusBar = place(new StatusBarPanels(this), "StatusBar1", {0, 398, 618, 22});
    statusBar->setPanelText(0, "Disconnected");
    statusBar->setPanelText(1, "wait for update check ...");

    erasePanel = place(new QFrame(this), "pnlEraseFlash", {341, 165, 200, 70});
    erasePanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    erasePanel->setAutoFillBackground(true);
    eraseBusy = place(new BusyIndicator(erasePanel), "pBarErase", {10, 14, 40, 40});
    eraseBusy->hide();
    eraseLabel = label(erasePanel, "lbEraseFlash", "Erase FLASH", {60, 12, 130, 20});
    eraseLabel->hide();
    eraseTimeLabel = label(erasePanel, "lbEraseFlashTime", "00:00:00:000 ", {60, 38, 130, 20});
    eraseTimeLabel->hide();
    erasePanel->hide();
    eraseClock = new QTimer(this);
    eraseClock->setObjectName("Timer5");
    erasePanel->raise();

    portBalloon = new BalloonHint(this);
    portBalloon->setObjectName("BalloonHint1");
}

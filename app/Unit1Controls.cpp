// The window's controls: names, kinds, texts, start states, colours and places.
#include "BalloonHint.h"
#include "BusyIndicator.h"
#include "DropDownComboBox.h"
#include "MakerSite.h"
#include "MarkupLabel.h"
#include "Picture.h"
#include "ReflectionLabel.h"
#include "StatusBarPanels.h"
#include "BootLineWiring.h"
#include "Unit1.h"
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

// The object name is set only when one is given, so captions and the info picture keep Qt's empty
// name. The widget is returned with its own type W, so a caller can go on calling QComboBox or
// QLineEdit members on the result.
template <class W>
W* place(W* widget, const char* name, const QRect& geometry)
{
    if (name)
        widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// The file name is looked up in Qt's resource system: "logo.svg" becomes ":/pictures/logo.svg".
// Several pictures below share one rectangle, and each one's visibility decides which of them
// shows.
Picture* picture(QWidget* parent, const char* name, const char* svg, const QRect& geometry, bool visible = true)
{
    auto* p = place(new Picture(QString(":/pictures/") + svg, parent), name, geometry);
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

// The widget's current palette is copied, one role changed and the palette set back, so every
// other role keeps what the widget had. A Window colour shows only on widgets whose
// autoFillBackground is on, which is why the callers set it first.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// The box is filled, its shown item selected, and then it is disabled: the user sees the serial
// format but cannot change it.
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

void TForm1::CreateHeader()
{
    // Panel1 is the white 618 by 80 strip across the top; Panel2 below draws its bottom edge.
    Panel1 = place(new QFrame(this), "Panel1", {0, 0, 618, 80});
    Panel1->setAutoFillBackground(true);
    setColour(Panel1, QPalette::Window, Qt::white);
    Image1 = picture(Panel1, "Image1", "logo.svg", {10, 8, 64, 64});
    // The logo, imgConnecting and imgConnected share one 64 by 64 place at the left. Only the logo
    // starts visible, so a picture shows there only when its visibility is switched.
    imgConnecting = picture(Panel1, "imgConnecting", "connecting.svg", {10, 8, 64, 64}, false);
    imgConnected = picture(Panel1, "imgConnected", "connected.svg", {10, 8, 64, 64}, false);
    AdvReflectionLabel2 = place(new ReflectionLabel(Panel1), "AdvReflectionLabel2", {80, 0, 410, 60});
    AdvReflectionLabel2->setMarkup("<FONT color=\"#0080FF\" size=\"24\">Qs Revevovaru RAR32</FONT>");
    lbVer = label(Panel1, "lbVer", "ver: 1.x.x", {88, 60, 120, 16});
    setColour(lbVer, QPalette::WindowText, Qt::red);
    Image3 = picture(Panel1, "Image3", "chip.svg", {500, 6, 44, 44});
    Image4 = picture(Panel1, "Image4", "bridge.svg", {556, 6, 44, 44});
    // Both badges lie over the place of the chip and bridge pictures at x 500 and start hidden.
    imgDvoWIFI = picture(Panel1, "imgDvoWIFI", "badge_module.svg", {500, 8, 100, 42}, false);
    imgDVOespWIFI = picture(Panel1, "imgDVOespWIFI", "badge_esp.svg", {500, 8, 100, 42}, false);
    lbWeb = label(Panel1, "lbWeb", MakerSite::WebAddress, {364, 60, 244, 16});
    lbWeb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbWeb->setCursor(Qt::PointingHandCursor);
    // The window's eventFilter override receives the label's events, such as the mouse entering,
    // leaving and clicking.
    lbWeb->installEventFilter(this);
    // Running the leave handler once makes the label start in the same state a mouse leaving it
    // would leave it in.
    lbWebMouseLeave();
    // A one-pixel grey line at y 80; PageControl0 starts at y 82, just under it.
    Panel2 = place(new QFrame(this), "Panel2", {0, 80, 618, 1});
    Panel2->setAutoFillBackground(true);
    setColour(Panel2, QPalette::Window, QColor("#a0a0a0"));
}

void TForm1::CreateBootloaderPage()
{
    // 82 + 316 puts the bottom of the pages at y 398, where StatusBar1 begins.
    PageControl0 = place(new QTabWidget(this), "PageControl0", {0, 82, 618, 316});
    // The page has no parent yet; addTab reparents it into the tab widget, which then owns it.
    AdvTabSheet0 = new QWidget;
    AdvTabSheet0->setObjectName("AdvTabSheet0");
    PageControl0->addTab(AdvTabSheet0, " Bootloader ");
    QWidget* page = AdvTabSheet0;

    lbPathName = label(page, "lbPathName", "", {12, 2, 588, 16});
    lbPathName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbPathName->hide();
    // Image5, imgUartBackground and PageControl share one rectangle. PageControl is made last, so
    // it lies on top of both pictures.
    Image5 = picture(page, "Image5", "page_background.svg", {6, 20, 300, 262});
    imgUartBackground = picture(page, "imgUartBackground", "uart_background.svg", {6, 20, 300, 262}, false);
    PageControl = place(new QTabWidget(page), "PageControl", {6, 20, 300, 262});

    // The firmware box fills x 312 to 606, beside the link tabs.
    AdvGroupBox1 = place(new QFrame(page), "AdvGroupBox1", {312, 20, 294, 262});
    AdvGroupBox1->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    QWidget* group = AdvGroupBox1;
    Panel3 = label(group, "Panel3", " STM32 - firmware ", {0, 0, 294, 22});
    Panel3->setAutoFillBackground(true);
    setColour(Panel3, QPalette::Window, QColor("#0080ff"));
    setColour(Panel3, QPalette::WindowText, Qt::white);
    edWsadName = place(new QLineEdit(group), "edWsadName", {10, 32, 236, 26});
    AdvGlowButton1 = button(group, "AdvGlowButton1", "...", {252, 32, 32, 26});
    edStartAddress = place(new QLineEdit(group), "edStartAddress", {196, 88, 88, 20});
    edStartAddress->setToolTip(" where the raw image goes in the chip's flash ");
    // In Qt button text a single '&' marks a shortcut letter, so '&&' shows one literal ampersand.
    cbUseBot0_RST_Line = place(new QCheckBox("Use BOOT0 && RST lines", group), "cbUseBot0_RST_Line", {10, 66, 274, 20});
    cbUseBot0_RST_Line->setChecked(true);
    cbxAutoStart = place(new QCheckBox("Auto Soft Start", group), "cbxAutoStart", {10, 88, 274, 20});
    cbxAutoStart->setChecked(true);
    cbxVerify = place(new QCheckBox("Verify", group), "cbxVerify", {196, 66, 88, 20});
    cbxVerify->setChecked(true);
    // Both BOOT0 buttons show the same hint, as they drive the same line.
    const QString boot0Hint = " UART - RTS / WiFi - BOOT0/GPIO15 ";
    btnHardRESET = button(group, "btnHardRESET", "Hard RST", {10, 114, 88, 26}, " UART - DTR / WiFi - RST OUT ");
    btnBOOT0_HI = button(group, "btnBOOT0_HI", "BOOT0 HI", {103, 114, 88, 26}, boot0Hint);
    btnBOOT0_LO = button(group, "btnBOOT0_LO", "BOOT0 LO", {196, 114, 88, 26}, boot0Hint);
    btnRestart = button(group, "btnRestart", "SOFT START", {10, 150, 130, 36});
    btnUpload = button(group, "btnUpload", "UPLOAD", {154, 150, 130, 36});
    lbChipID = label(group, "lbChipID", "Chip ID: ", {10, 192, 150, 16});
    lbChipID->hide();
    lbUploadTime = label(group, "lbUploadTime", "00:00:00:000", {160, 192, 124, 16});
    lbUploadTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbUploadTime->hide();
    // With the range 0 to 100 the value is a percentage. The bar stays hidden until a run shows
    // it.
    pbar = place(new QProgressBar(group), "pbar", {10, 210, 274, 14});
    pbar->setRange(0, 100);
    pbar->setValue(0);
    pbar->setTextVisible(false);
    setColour(pbar, QPalette::Highlight, QColor("#80ff00"));
    setColour(pbar, QPalette::Base, Qt::white);
    pbar->hide();
    // The green and red thumbs share one place and both start hidden.
    imgThumGREEN = picture(group, "imgThumGREEN", "thumb_green.svg", {10, 230, 26, 26}, false);
    imgThumRED = picture(group, "imgThumRED", "thumb_red.svg", {10, 230, 26, 26}, false);
    lbMissionSuccesFul = place(new MarkupLabel(group), "lbMissionSuccesFul", {42, 232, 242, 24});
    lbMissionSuccesFul->setMarkup("mission successful");
    lbMissionSuccesFul->hide();
}

void TForm1::CreateLinkPages()
{
    // The serial tab must be index 0 and the WIFI tab index 1: PageControlChange and
    // UpdateControlStates tell the links apart by those indexes.
    tabRS232 = new QWidget;
    tabRS232->setObjectName("tabRS232");
    PageControl->addTab(tabRS232, " RS232");
    auto* serial = place(new QGroupBox(" Serial Port settings ", tabRS232), nullptr, {4, 4, 284, 224});
    Image2 = picture(serial, "Image2", "port_idle.svg", {12, 24, 60, 60});
    // All three port pictures share one place and start visible, so imgComPortOFF, made last, is
    // the one on top.
    imgComPortConnecting = picture(serial, "imgComPortConnecting", "port_connecting.svg", {12, 24, 60, 60});
    imgComPortOFF = picture(serial, "imgComPortOFF", "port_off.svg", {12, 24, 60, 60});
    // Editable with NoInsert: the user may type a name that is not listed, such as a network
    // serial port, but Enter never adds it to the list.
    cbComPort = place(new DropDownComboBox(serial), "cbComPort", {140, 24, 134, 26});
    cbComPort->setEditable(true);
    cbComPort->setInsertPolicy(QComboBox::NoInsert);
    label(serial, nullptr, "&& Port:", {82, 28, 56, 20})->setBuddy(cbComPort);
    ComboBox1 = place(new QComboBox(serial), "ComboBox1", {140, 58, 134, 26});
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMaxVisibleItems(12);
    // The box is editable, so a rate outside this list can be typed.
    ComboBox1->addItems({"9600", "19200", "28800", "38400", "57600", "76800", "115200"});
    label(serial, nullptr, "Baud", {82, 62, 56, 20})->setBuddy(ComboBox1);
    label(serial, nullptr, "data bits", {12, 100, 80, 18});
    // The locked format shows 8 data bits, Even parity and 1 stop bit.
    ComboBox3 = fixedList(serial, "ComboBox3", {"5", "6", "7", "8"}, "8", {12, 120, 80, 26});
    label(serial, nullptr, "parity", {100, 100, 86, 18});
    ComboBox5 = fixedList(serial, "ComboBox5", {"None", "Even", "Odd", "Mark", "Space"}, "Even", {100, 120, 86, 26});
    label(serial, nullptr, "stop bits", {194, 100, 80, 18});
    ComboBox4 = fixedList(serial, "ComboBox4", {"1", "2"}, "1", {194, 120, 80, 26});
    // The object name "cbBootLines" differs from the member's name. A lookup by object name must
    // use "cbBootLines".
    bootLinesBox = place(new QComboBox(serial), "cbBootLines", {100, 160, 174, 26});
    bootLinesBox->setEditable(true);
    bootLinesBox->setInsertPolicy(QComboBox::NoInsert);
    // The first preset added to the empty box becomes its current item.
    for (const std::string& preset : bootLinePresets())
        bootLinesBox->addItem(QString::fromStdString(preset));
    bootLinesBox->setToolTip(" none, a preset, or pairs such as rts=boot0,dtr=!reset ('!': active while the line is not asserted) ");
    label(serial, nullptr, "Boot lines", {12, 164, 86, 20})->setBuddy(bootLinesBox);

    tabWIFI = new QWidget;
    tabWIFI->setObjectName("tabWIFI");
    PageControl->addTab(tabWIFI, "WIFI");
    // The group's title reads " Disconnected " until a link changes it.
    GroupBox1 = place(new QGroupBox(" Disconnected ", tabWIFI), "GroupBox1", {4, 4, 284, 224});
    AdvGlowButton3 = button(GroupBox1, "AdvGlowButton3", "Search WIFI", {12, 24, 130, 30});
    // This is the indicator that ShowBusy and HideBusy start and stop.
    pbar1 = place(new BusyIndicator(GroupBox1), "pbar1", {150, 24, 30, 30});
    pbar1->hide();
    // Only the grey picture starts visible among the three that share this place.
    imgWiFiGray = picture(GroupBox1, "imgWiFiGray", "wifi_gray.svg", {214, 18, 60, 44});
    imgESP8266 = picture(GroupBox1, "imgESP8266", "esp8266.svg", {214, 18, 60, 44}, false);
    imgDravoWIFI = picture(GroupBox1, "imgDravoWIFI", "module.svg", {214, 18, 60, 44}, false);
    label(GroupBox1, nullptr, "Local IP", {12, 72, 86, 20});
    ComboBox6 = place(new QComboBox(GroupBox1), "ComboBox6", {100, 68, 174, 26});
    ComboBox6->setEditable(true);
    ComboBox6->setInsertPolicy(QComboBox::NoInsert);
    Label5 = label(GroupBox1, "Label5", "Remote IP", {12, 104, 86, 20});
    edIP = place(new QLineEdit(GroupBox1), "edIP", {100, 100, 174, 26});
    Label3 = label(GroupBox1, "Label3", "Remote Port", {12, 136, 86, 20});
    edPort = place(new QLineEdit(GroupBox1), "edPort", {100, 132, 174, 26});
    btnWiFiStart = button(GroupBox1, "btnWiFiStart", "START", {12, 172, 262, 38});
    setColour(btnWiFiStart, QPalette::Button, QColor("#00ff80"));
}

void TForm1::CreateTerminalPage()
{
    // PageControl0Change takes index 1 as this page, so it must be added right after the
    // Bootloader page.
    AdvTabSheet4 = new QWidget;
    AdvTabSheet4->setObjectName("AdvTabSheet4");
    PageControl0->addTab(AdvTabSheet4, "Terminal");
    QWidget* page = AdvTabSheet4;
    btnGet00 = button(page, "btnGet00", "GET 0x00", {6, 6, 116, 32});
    btnGet01 = button(page, "btnGet01", "GET VER  0x01", {6, 42, 116, 32});
    btnGet02 = button(page, "btnGet02", "GET ID 0x02", {6, 78, 116, 32});
    btnErase = button(page, "btnErase", "Flash ERASE", {6, 114, 116, 32});
    btnGoJump = button(page, "btnGoJump", "GO JUMP", {6, 150, 116, 32});
    btnProtection = button(page, "btnProtection", "PROTECTION", {6, 186, 116, 32});
    auto* menu = new QMenu(btnProtection);
    // item adds one menu action, names it and connects its triggered signal to a TForm1 member. It
    // captures menu by reference, so it may only be called inside this function.
    const auto item = [&](const char* name, const QString& text, void (TForm1::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
    };
    item("actReadProtect", "Read protect 0x82", &TForm1::ReadProtectClick);
    item("actReadUnprotect", "Read unprotect 0x92 (erases the flash)", &TForm1::ReadUnprotectClick);
    item("actWriteProtect", "Write protect 0x63 ...", &TForm1::WriteProtectClick);
    item("actWriteUnprotect", "Write unprotect 0x73", &TForm1::WriteUnprotectClick);
    item("actOptionBytes", "Option bytes", &TForm1::OptionBytesClick);
    // With a menu set, pressing the button pops up these five commands.
    btnProtection->setMenu(menu);
    // Despite its name, this button clears the Terminal log.
    btnOpenHex = button(page, "btnOpenHex", "clear", {6, 254, 116, 26}, " Clear Terminal  [RALT+R] ");
    // The log is read-only, does not wrap lines and always shows both scrollbars, so long lines
    // scroll sideways.
    Memo1 = place(new QPlainTextEdit(page), "Memo1", {128, 6, 478, 276});
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier("Courier New");
    // If Courier New is missing, the Monospace hint still makes Qt pick a fixed-width font, so
    // columns stay aligned.
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(12);
    Memo1->setFont(courier);
    setColour(Memo1, QPalette::Base, Qt::black);
    setColour(Memo1, QPalette::Text, Qt::yellow);
}

void TForm1::CreateInfoPage()
{
    AdvTabSheet5 = new QWidget;
    AdvTabSheet5->setObjectName("AdvTabSheet5");
    PageControl0->addTab(AdvTabSheet5, " Info");
    QWidget* page = AdvTabSheet5;
    // The info page's logo has no object name and no member; nothing refers to it after this.
    picture(page, nullptr, "logo.svg", {24, 24, 120, 120});
    auto* name = label(page, "lbInfoName", "Qs Revevovaru RAR32", {170, 24, 420, 34});
    QFont big = name->font();
    big.setPointSize(18);
    big.setBold(true);
    name->setFont(big);
    setColour(name, QPalette::WindowText, QColor("#0080ff"));
    // The version line is filled once here, from GetVersionText.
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

void TForm1::CreateStatusAndErasePanel()
{
    // The status bar sits at y 398, directly under PageControl0. Panel 0 starts as the link state
    // "Disconnected", panel 1 as the update check.
    StatusBar1 = place(new StatusBarPanels(this), "StatusBar1", {0, 398, 618, 22});
    StatusBar1->setPanelText(0, "Disconnected");
    StatusBar1->setPanelText(1, "wait for update check ...");

    // The panel starts at the Bootloader page's place, the same point as EraseOnBootloaderPage;
    // PageControl0Change moves it between pages.
    pnlEraseFlash = place(new QFrame(this), "pnlEraseFlash", {341, 165, 200, 70});
    pnlEraseFlash->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlEraseFlash->setAutoFillBackground(true);
    pBarErase = place(new BusyIndicator(pnlEraseFlash), "pBarErase", {10, 14, 40, 40});
    pBarErase->hide();
    lbEraseFlash = label(pnlEraseFlash, "lbEraseFlash", "Erase FLASH", {60, 12, 130, 20});
    lbEraseFlash->hide();
    lbEraseFlashTime = label(pnlEraseFlash, "lbEraseFlashTime", "00:00:00:000 ", {60, 38, 130, 20});
    lbEraseFlashTime->hide();
    pnlEraseFlash->hide();
    // No interval is set and the timer is not started here; its timeout runs Timer5Timer through
    // ConnectHandlers.
    Timer5 = new QTimer(this);
    Timer5->setObjectName("Timer5");
    // Raised so the hidden erase panel, once shown, draws over the pages and the status bar.
    pnlEraseFlash->raise();

    // Parented to the window, the balloon is deleted along with it.
    BalloonHint1 = new BalloonHint(this);
}

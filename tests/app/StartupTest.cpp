// Start-up: what a first start shows, and how stored settings come back.
#include "FormFixture.h"
#include "ProgramSettings.h"
#include "VersionText.h"

namespace {

// Each test stores its settings before createForm, so the window reads them while it starts.
class Startup : public FormFixture {};

// Nothing is stored except the fixture's update address, so every control shows its default.
TEST_F(Startup, FirstStartShowsEveryDefault)
{
    MainWindow& form = createForm();
    // The port box shows the fallback from ProgramSettings, not a fixed name.
    EXPECT_EQ(control<QComboBox>("cbComPort")->currentText(), ProgramSettings::Port.fallback);
    EXPECT_EQ(control<QComboBox>("ComboBox1")->currentText(), "115200");
    EXPECT_EQ(control<QTabWidget>("PageControl")->currentIndex(), 0);
    // Page 0 being current goes with the serial-link flag being set.
    EXPECT_TRUE(form.serialLinkChosen);
    EXPECT_TRUE(control<QTabWidget>("PageControl")->isTabVisible(0)) << "the serial link can always be chosen again";
    EXPECT_TRUE(control<QTabWidget>("PageControl")->isTabVisible(1));
    EXPECT_EQ(control<QLineEdit>("edIP")->text(), "");
    EXPECT_EQ(control<QLineEdit>("edPort")->text(), "");
    EXPECT_FALSE(control<QCheckBox>("cbxAutoStart")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("cbxVerify")->isChecked()) << "uploads are verified unless the user says otherwise";
    EXPECT_TRUE(control<QCheckBox>("cbUseBot0_RST_Line")->isChecked());
    EXPECT_TRUE(control<QLabel>("lbPathName")->isHidden());
    // With no stored firmware the path is empty and the kind defaults to Bin.
    EXPECT_EQ(form.firmwarePath, "");
    EXPECT_EQ(form.firmwareKind, ImageKind::Bin);
    // No command is running when the window starts.
    EXPECT_EQ(form.commandRun, nullptr);
    EXPECT_EQ(control<QTabWidget>("PageControl0")->currentIndex(), 0);
    // The same version text feeds both the label and the window title.
    const QString version = QString::fromStdString(getVersionText());
    EXPECT_TRUE(version.startsWith("ver: ")) << version.toStdString();
    EXPECT_EQ(control<QLabel>("lbVer")->text(), version);
    // The title is the fixed name, two spaces, then the version.
    EXPECT_EQ(form.windowTitle(), "Qs Revevovaru RAR32  " + version);
    EXPECT_EQ(control<StatusBarPanels>("StatusBar1")->panelText(0), "Disconnected");
    // At creation panel 1 shows the update check as pending; no answer has arrived yet.
    EXPECT_EQ(control<StatusBarPanels>("StatusBar1")->panelText(1), "wait for update check ...");
    // The minimum and maximum sizes are equal, so the window cannot be resized.
    EXPECT_EQ(form.size(), QSize(618, 420));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(control<QFrame>("pnlEraseFlash")->isHidden());
}

// The system's texts, as the user reads them.
TEST_F(Startup, ControlsCarryTheirNamesAndTexts)
{
    MainWindow& form = createForm();
    const std::vector<std::pair<const char*, QString>> buttons = {
        {"AdvGlowButton1", "..."},       {"btnRestart", "SOFT START"},   {"btnUpload", "UPLOAD"},
        {"btnHardRESET", "Hard RST"},    {"btnBOOT0_HI", "BOOT0 HI"},    {"btnBOOT0_LO", "BOOT0 LO"},
        {"AdvGlowButton3", "Search WIFI"}, {"btnWiFiStart", "START"},    {"btnGet00", "GET 0x00"},
        {"btnGet01", "GET VER  0x01"},   {"btnGet02", "GET ID 0x02"},    {"btnErase", "Flash ERASE"},
        {"btnGoJump", "GO JUMP"},        {"btnOpenHex", "clear"}};
    // findChild is used with ASSERT_NE so that a missing button stops the test before it is
    // dereferenced. control would only record a failure and return null.
    for (const auto& [name, text] : buttons) {
        const auto* button = form.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), text) << name;
    }
    EXPECT_EQ(button("btnHardRESET")->toolTip(), " UART - DTR / WiFi - RST OUT ");
    EXPECT_EQ(button("btnBOOT0_LO")->toolTip(), " UART - RTS / WiFi - BOOT0/GPIO15 ");
    EXPECT_EQ(button("btnOpenHex")->toolTip(), " Clear Terminal  [RALT+R] ");
    // In Qt button text "&&" shows one ampersand, because a single "&" marks a shortcut key.
    EXPECT_EQ(control<QCheckBox>("cbUseBot0_RST_Line")->text(), "Use BOOT0 && RST lines");
    EXPECT_EQ(control<QCheckBox>("cbxAutoStart")->text(), "Auto Soft Start");
    EXPECT_EQ(control<QTabWidget>("PageControl0")->tabText(0), " Bootloader ");
    EXPECT_EQ(control<QTabWidget>("PageControl0")->tabText(1), "Terminal");
    EXPECT_EQ(control<QTabWidget>("PageControl0")->tabText(2), " Info");
    EXPECT_EQ(control<QTabWidget>("PageControl0")->tabText(3), " Station");
    EXPECT_EQ(control<QTabWidget>("PageControl")->tabText(0), " RS232");
    EXPECT_EQ(control<QTabWidget>("PageControl")->tabText(1), "WIFI");
    EXPECT_EQ(control<QLabel>("Panel3")->text(), " STM32 - firmware ");
    EXPECT_EQ(control<QGroupBox>("GroupBox1")->title(), " Disconnected ");
    EXPECT_EQ(control<QLabel>("lbEraseFlash")->text(), "Erase FLASH");
    EXPECT_EQ(control<QLabel>("lbEraseFlashTime")->text(), "00:00:00:000 ");
    EXPECT_EQ(control<QLabel>("lbUploadTime")->text(), "00:00:00:000");
    EXPECT_EQ(control<QLabel>("lbChipID")->text(), "Chip ID: ");

    // There are seven rates, from 9600 to 115200; the box is editable, so other rates can be typed
    // in.
    QStringList bauds;
    for (int i = 0; i < control<QComboBox>("ComboBox1")->count(); ++i)
        bauds << control<QComboBox>("ComboBox1")->itemText(i);
    EXPECT_EQ(bauds, QStringList({"9600", "19200", "28800", "38400", "57600", "76800", "115200"}));
    EXPECT_TRUE(control<QComboBox>("ComboBox1")->isEditable());
    // The frame is 8 data bits, even parity and 1 stop bit, shown in disabled boxes.
    for (const auto& [box, shown] : {std::pair{control<QComboBox>("ComboBox3"), "8"},
                                     {control<QComboBox>("ComboBox5"), "Even"},
                                     {control<QComboBox>("ComboBox4"), "1"}}) {
        EXPECT_EQ(box->currentText(), shown);
        EXPECT_FALSE(box->isEnabled()) << "the frame format is fixed";
    }
    // Hidden until a run shows them.
    for (QWidget* w :
         std::vector<QWidget*>{control("imgConnecting"), control("imgConnected"), control("imgDvoWIFI"),
                               control("imgDVOespWIFI"), control("imgUartBackground"), control<QLabel>("lbChipID"),
                               control<QProgressBar>("pbar"), control<QLabel>("lbUploadTime"), control("imgThumGREEN"),
                               control("imgThumRED"), control<MarkupLabel>("lbMissionSuccesFul"),
                               control<BusyIndicator>("pbar1"), control("imgESP8266"), control("imgDravoWIFI")})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // Each link's "off" image is shown from the start.
    EXPECT_FALSE(control("imgComPortOFF")->isHidden());
    EXPECT_FALSE(control("imgWiFiGray")->isHidden());
    // The terminal is yellow text on black, and the progress bar uses a green highlight.
    EXPECT_EQ(control<QPlainTextEdit>("Memo1")->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(control<QPlainTextEdit>("Memo1")->palette().color(QPalette::Text), QColor(Qt::yellow));
    EXPECT_EQ(control<QProgressBar>("pbar")->palette().color(QPalette::Highlight), QColor("#80ff00"));
}

// The stored port, baud rate, page and Wi-Fi address and port all come back. Page 1 clears the
// serial-link flag.
TEST_F(Startup, StoredLinkAndAddressesComeBack)
{
    store("comport", "/dev/ttyUSB3");
    store("baudrate", "76800");
    storeInteger("uart_wifi", 1);
    store("wifi_ip", "127.0.4.1");
    store("wifi_port", "8899");
    MainWindow& form = createForm();
    EXPECT_EQ(control<QComboBox>("cbComPort")->currentText(), "/dev/ttyUSB3");
    EXPECT_EQ(control<QComboBox>("ComboBox1")->currentText(), "76800");
    EXPECT_EQ(control<QTabWidget>("PageControl")->currentIndex(), 1);
    EXPECT_FALSE(form.serialLinkChosen);
    EXPECT_EQ(control<QLineEdit>("edIP")->text(), "127.0.4.1");
    EXPECT_EQ(control<QLineEdit>("edPort")->text(), "8899");
}

// The stored index 7 names no page, so page 0 and the serial link are chosen.
TEST_F(Startup, StoredLinkNamingNoPageSelectsTheSerialPage)
{
    storeInteger("uart_wifi", 7);
    MainWindow& form = createForm();
    EXPECT_EQ(control<QTabWidget>("PageControl")->currentIndex(), 0);
    EXPECT_TRUE(form.serialLinkChosen);
}

// A stored auto start is shown ticked only when the lines are unticked; with the lines ticked the
// hidden box starts unticked. Elsewhere in these tests a later toggle keeps the tick.
TEST_F(Startup, AutoSoftStartStaysTickedOnlyWithoutTheHardwareLines)
{
    struct Case {
        bool autostart;
        bool lines;
        bool shownTicked;
    };
    for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, false, false}}) {
        storeBoolean("autostart", c.autostart);
        storeBoolean("use_hardware_boot0_rst_lines", c.lines);
        createForm();
        EXPECT_EQ(control<QCheckBox>("cbxAutoStart")->isChecked(), c.shownTicked) << c.autostart << c.lines;
        EXPECT_EQ(control<QCheckBox>("cbUseBot0_RST_Line")->isChecked(), c.lines);
        destroyForm();
    }
}

// The kind comes from the extension regardless of case: ".HEX" gives Hex, ".axf" Elf, ".mot" Srec,
// and no extension Bin. The name field shows the file name and the label the folder with a
// trailing slash.
TEST_F(Startup, StoredFirmwarePathSetsItsKindAndLabels)
{
    struct Case {
        std::string path;
        ImageKind kind;
        QString name;
    };
    for (const Case& c : {Case{"/home/u/fw/App.HEX", ImageKind::Hex, "App.HEX"},
                          Case{"/home/u/fw/app.bin", ImageKind::Bin, "app.bin"},
                          Case{"/home/u/fw/app.axf", ImageKind::Elf, "app.axf"},
                          Case{"/home/u/fw/app.mot", ImageKind::Srec, "app.mot"},
                          Case{"/home/u/fw/app", ImageKind::Bin, "app"}}) {
        store("sWsadPathFilename", c.path);
        MainWindow& form = createForm();
        EXPECT_EQ(form.firmwarePath, c.path);
        EXPECT_EQ(form.firmwareKind, c.kind) << c.path;
        EXPECT_EQ(control<QLineEdit>("edWsadName")->text(), c.name);
        EXPECT_FALSE(control<QLabel>("lbPathName")->isHidden());
        EXPECT_EQ(control<QLabel>("lbPathName")->text(), "/home/u/fw/");
        destroyForm();
    }
    // A path of only spaces counts as no file: the label is hidden and the kind stays Bin.
    store("sWsadPathFilename", "   ");
    MainWindow& form = createForm();
    EXPECT_TRUE(control<QLabel>("lbPathName")->isHidden());
    EXPECT_EQ(form.firmwareKind, ImageKind::Bin);
}

// The folder is over 180 characters long. The label must start with "/.../", keep the "/release/"
// tail and fit the label's width.
TEST_F(Startup, LongFirmwareFolderIsShortenedToItsLabel)
{
    const std::string folder = "/home/user/" + std::string(60, 'a') + "/" + std::string(60, 'b') + "/" +
                               std::string(40, 'c') + "/release/";
    store("sWsadPathFilename", folder + "app.hex");
    createForm();
    const QString shown = control<QLabel>("lbPathName")->text();
    EXPECT_TRUE(shown.startsWith("/.../")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/release/")) << shown.toStdString();
    // The text is measured in the label's own font, so the check holds on any machine's fonts.
    EXPECT_LE(QFontMetrics(control<QLabel>("lbPathName")->font()).horizontalAdvance(shown),
              control<QLabel>("lbPathName")->width());
}

TEST_F(Startup, LocalIpBoxListsTheAddressesWithTheGatewayAddressSelected)
{
    adapters = {adapter("eth0", "127.0.1.5", "0.0.0.0"), adapter("wlan0", "127.0.2.2", "127.0.2.1")};
    MainWindow& form = createForm();
    QStringList items;
    for (int i = 0; i < control<QComboBox>("ComboBox6")->count(); ++i)
        items << control<QComboBox>("ComboBox6")->itemText(i);
    EXPECT_EQ(items, QStringList({"0.0.0.0", "127.0.1.5", "127.0.2.2"}));
    EXPECT_EQ(control<QComboBox>("ComboBox6")->currentText(), "127.0.2.2");
    EXPECT_EQ(form.bridge().localIp(), "127.0.2.2");
}

TEST_F(Startup, LocalIpBoxWithoutAGatewayListsTheAddressesOnly)
{
    // With no adapter having a gateway, the list holds just the two addresses and the first is
    // selected.
    adapters = {adapter("eth0", "127.0.1.5", "0.0.0.0"), adapter("eth1", "127.0.2.2", "0.0.0.0")};
    createForm();
    ASSERT_EQ(control<QComboBox>("ComboBox6")->count(), 2);
    EXPECT_EQ(control<QComboBox>("ComboBox6")->itemText(0), "127.0.1.5");
    EXPECT_EQ(control<QComboBox>("ComboBox6")->currentIndex(), 0);
}

} // namespace

// Closing the window: the values it keeps, the stop request to a run, and each window's placement.
#include "FormFixture.h"
#include "ProgramSettings.h"
#include "ModuleListWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

class Closing : public FormFixture {};

std::string text(const std::optional<StoredValue>& value)
{
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : "<none>";
}

int32_t integer(const std::optional<StoredValue>& value)
{
    return value && std::holds_alternative<int32_t>(*value) ? std::get<int32_t>(*value) : -999;
}

TEST_F(Closing, SavesTheSevenValuesAndTheVerifyBox)
{
    MainWindow& form = createForm();
    form.show();
    control<QComboBox>("cbComPort")->setEditText("/dev/ttyACM1");
    control<QComboBox>("ComboBox1")->setEditText("28800");
    control<QLineEdit>("edIP")->setText("127.0.0.9");
    control<QLineEdit>("edPort")->setText("9000");
    control<QTabWidget>("PageControl")->setCurrentIndex(1);
    control<QCheckBox>("cbUseBot0_RST_Line")->click();
    control<QCheckBox>("cbxAutoStart")->setChecked(true);
    control<QCheckBox>("cbxVerify")->setChecked(false);
    EXPECT_TRUE(form.close());

    EXPECT_EQ(text(stored("comport")), "/dev/ttyACM1");
    EXPECT_EQ(text(stored("baudrate")), "28800");
    EXPECT_EQ(text(stored("wifi_ip")), "127.0.0.9");
    EXPECT_EQ(text(stored("wifi_port")), "9000");
    EXPECT_EQ(text(stored("uart_wifi")), "1") << "an integer is kept as decimal text";
    EXPECT_EQ(integer(stored("autostart")), 1);
    EXPECT_EQ(integer(stored("use_hardware_boot0_rst_lines")), 0);
    EXPECT_EQ(integer(stored("verify")), 0);

    destroyForm();
    createForm();
    EXPECT_EQ(control<QComboBox>("cbComPort")->currentText(), "/dev/ttyACM1");
    EXPECT_EQ(control<QTabWidget>("PageControl")->currentIndex(), 1);
    EXPECT_TRUE(control<QCheckBox>("cbxAutoStart")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("cbxVerify")->isChecked());
}

TEST_F(Closing, SavesTheChangedOnlyBox)
{
    MainWindow& form = createForm();
    form.show();
    EXPECT_FALSE(control<QCheckBox>("cbxChangedOnly")->isChecked()) << "a full upload unless the user says otherwise";
    control<QCheckBox>("cbxChangedOnly")->setChecked(true);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(integer(stored("changed_only")), 1);
    destroyForm();
    createForm();
    EXPECT_TRUE(control<QCheckBox>("cbxChangedOnly")->isChecked());
}

TEST_F(Closing, AsksARunningCommandToStopWithoutWaiting)
{
    MainWindow& form = createForm();
    form.commandRun = CommandRun::create(mainThread);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(form.commandRun->threadStop());
    EXPECT_EQ(text(stored("comport")), ProgramSettings::Port.fallback);
    form.commandRun.reset(); // never started
}

TEST_F(Closing, WithoutAStoredPlacementTheWindowIsCentred)
{
    MainWindow& form = createForm();
    form.show();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(form.pos(), QPoint((screen.width() - form.width()) / 2, (screen.height() - form.height()) / 2));
}

TEST_F(Closing, PlacementComesBackPerWindow)
{
    {
        MainWindow& form = createForm();
        form.show();
        form.move(40, 30);
        ModuleListWindow list(ProgramPath, form);
        list.show();
        list.move(200, 100);
        list.resize(450, 300);
        destroyForm(); // the list window goes at the end of this block
    }
    EXPECT_EQ(text(stored("Left", std::string(SettingsKey) + "\\Form1")), "40");
    EXPECT_EQ(text(stored("Left", std::string(SettingsKey) + "\\frmWiFiList")), "200");

    MainWindow& form = createForm();
    form.show();
    EXPECT_EQ(form.pos(), QPoint(40, 30));
    ModuleListWindow list(ProgramPath, form);
    list.show();
    EXPECT_EQ(list.pos(), QPoint(200, 100));
    EXPECT_EQ(list.height(), 300);
}

TEST_F(Closing, PlacementOnNoScreenIsBroughtBackToThePrimaryScreen)
{
    // Saved on a monitor that has since gone.
    for (const auto& [name, value] : {std::pair{"Left", "5000"}, {"Top", "4000"}})
        settings().write(std::string(SettingsKey) + "\\Form1", name, std::string(value));
    MainWindow& form = createForm();
    form.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize frame = form.frameGeometry().size();
    EXPECT_EQ(form.pos(), QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2));
}

TEST_F(Closing, MaximizedPlacementComesBackMaximized)
{
    settings().write(std::string(SettingsKey) + "\\Form1", "maximized", std::string("2"));
    MainWindow& form = createForm();
    form.show();
    EXPECT_TRUE(form.isMaximized());
}

TEST_F(Closing, FirstShowLeavesTheBootloaderPageSelected)
{
    MainWindow& form = createForm();
    form.show();
    EXPECT_EQ(control<QTabWidget>("PageControl0")->currentIndex(), 0);
    EXPECT_TRUE(control<QFrame>("pnlEraseFlash")->isHidden());
    EXPECT_EQ(control<QFrame>("pnlEraseFlash")->pos(), QPoint(341, 165));
}

} // namespace

// The serial port box: its list, and what the window says when ports come and go.
#include "ControlColour.h"
#include "FormFixture.h"

namespace {

using namespace FakeDevices;

// The system has two ports, a native UART and a USB serial adapter, before any window is built.
class PortBox : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // The base SetUp runs first so the settings folder is in place; the window created later
        // lists these records.
        devices.records = {nativeUart("ttyS0"), usbSerialPort("ttyUSB0", Usb{})};
    }
    // Returns the box's items in order, so the whole drop-down list can be compared at once.
    QStringList items() const
    {
        QStringList list;
        for (int i = 0; i < control<QComboBox>("cbComPort")->count(); ++i)
            list << control<QComboBox>("cbComPort")->itemText(i);
        return list;
    }
};

// Typed text survives the drop-down only when it matches a listed port exactly or names a network
// serial server. The match is case-sensitive, so "/dev/ttyusb0" is cleared. Every drop-down also
// resets the error colour.
TEST_F(PortBox, DropDownListsThePortsAndKeepsAListedChoice)
{
    struct Case {
        QString typed;
        QString shown;
    };
    // A network serial server's port is never listed, and stays as typed.
    for (const Case& c : {Case{"/dev/ttyUSB0", "/dev/ttyUSB0"}, Case{"/dev/ttyUSB9", ""}, Case{"/dev/ttyusb0", ""},
                          Case{"rfc2217://127.0.0.1:2000", "rfc2217://127.0.0.1:2000"},
                          Case{"tcp://board.lab:7000", "tcp://board.lab:7000"}}) {
        MainWindow& form = createForm();
        control<QComboBox>("cbComPort")->setEditText(c.typed);
        setBackground(control<QComboBox>("cbComPort"), MainWindow::ErrorBackground);
        // Calls the handler the box runs when its list opens.
        form.portBoxDropDown();
        EXPECT_EQ(items(), QStringList({"/dev/ttyS0", "/dev/ttyUSB0"}));
        EXPECT_EQ(control<QComboBox>("cbComPort")->currentText(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(background(control<QComboBox>("cbComPort")), MainWindow::NormalBackground);
        destroyForm();
    }
}

// With no ports the list stays empty and the box is cleared.
TEST_F(PortBox, DropDownWithNoPortsLeavesTheBoxEmpty)
{
    devices.records.clear();
    MainWindow& form = createForm();
    form.portBoxDropDown();
    EXPECT_EQ(control<QComboBox>("cbComPort")->count(), 0);
    EXPECT_EQ(control<QComboBox>("cbComPort")->currentText(), "");
}

// Typing into either box resets its background to normal.
TEST_F(PortBox, EditingTheBoxesClearsTheirErrorColour)
{
    createForm();
    setBackground(control<QComboBox>("cbComPort"), MainWindow::ErrorBackground);
    setBackground(control<QLineEdit>("edWsadName"), MainWindow::ErrorBackground);
    control<QComboBox>("cbComPort")->lineEdit()->insert("1");
    control<QLineEdit>("edWsadName")->insert("x");
    EXPECT_EQ(background(control<QComboBox>("cbComPort")), MainWindow::NormalBackground);
    EXPECT_EQ(background(control<QLineEdit>("edWsadName")), MainWindow::NormalBackground);
}

// The arrival of an already listed port logs a header and the port list with the new port marked
// "- New!". It also selects that port in the box, with its text selected, and raises a balloon.
TEST_F(PortBox, ArrivalIsLoggedWithThePortListAndABalloon)
{
    MainWindow& form = createForm();
    form.setPortBalloonMs(20000); // far longer than the log takes on any machine
    form.show();
    monitor->push(withAction(usbSerialPort("ttyUSB0", Usb{}), "add"));
    // The notification reaches the window through its fd watch, so the log is waited for. The
    // seventh line is empty because the log ends with a newline.
    ASSERT_TRUE(waitFor([&] { return logLines().size() >= 7; }));
    EXPECT_EQ(logLines(), QStringList({"New Serial Port connected to PC: /dev/ttyUSB0", "Available COM Ports",
                                       "-------------------", "/dev/ttyS0", "/dev/ttyUSB0 - New!",
                                       "-------------------", ""}));
    EXPECT_EQ(control<QComboBox>("cbComPort")->currentText(), "/dev/ttyUSB0");
    EXPECT_EQ(control<QComboBox>("cbComPort")->lineEdit()->selectedText(), "/dev/ttyUSB0");

    BalloonHint& balloon = *control<BalloonHint>("BalloonHint1");
    EXPECT_EQ(balloon.title(), "/dev/ttyUSB0 detected");
    // The description ends with two spaces and a non-breaking space.
    EXPECT_EQ(balloon.description(), QString("USB Detector - new serial port arrived  ") + QChar(0x00A0));
    EXPECT_TRUE(balloon.isVisible()) << "the balloon stays up longer than the log takes";
    // It goes by itself: the next arrival's balloon is a short one.
    form.setPortBalloonMs(50);
    // With a 50 ms lifetime, the second balloon must change its title and then hide by itself
    // within the 20-second wait.
    monitor->push(withAction(usbSerialPort("ttyUSB1", Usb{}), "add"));
    EXPECT_TRUE(waitFor([&] { return balloon.title() == "/dev/ttyUSB1 detected" && !balloon.isVisible(); },
                        std::chrono::seconds(20)));
}

// With no ports listed, the arrival message is followed by "No available COM Ports" and a single
// separator.
TEST_F(PortBox, ArrivalWithNoPortListedSaysSo)
{
    devices.records.clear();
    createForm();
    monitor->push(withAction(usbSerialPort("ttyUSB0", Usb{}), "add"));
    ASSERT_TRUE(waitFor([&] { return logLines().size() >= 3; }));
    EXPECT_EQ(logLines(), QStringList({"New Serial Port connected to PC: /dev/ttyUSB0", "No available COM Ports",
                                       "-------------------"}));
}

// A removal writes one line; the "clear" button empties the log.
TEST_F(PortBox, RemovalIsOneLineAndClearEmptiesTheLog)
{
    createForm();
    monitor->push(withAction(usbSerialPort("ttyUSB0", Usb{}), "remove"));
    ASSERT_TRUE(waitFor([&] { return !control<QPlainTextEdit>("Memo1")->toPlainText().isEmpty(); }));
    EXPECT_EQ(logLines(), QStringList({"Serial Port /dev/ttyUSB0 removed from PC!"}));
    button("btnOpenHex")->click();
    EXPECT_EQ(control<QPlainTextEdit>("Memo1")->toPlainText(), "");
}

} // namespace

// The serial port box: its list, and what the window says when ports come and go.
#include "ControlColour.h"
#include "FormFixture.h"

namespace {

using namespace FakeDevices;

class PortBox : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        Devices.records = {nativeUart("ttyS0"), usbSerialPort("ttyUSB0", Usb{})};
    }
    static QStringList items(const TForm1& form)
    {
        QStringList list;
        for (int i = 0; i < form.cbComPort->count(); ++i)
            list << form.cbComPort->itemText(i);
        return list;
    }
};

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
        TForm1& form = CreateForm();
        form.cbComPort->setEditText(c.typed);
        SetBackground(form.cbComPort, TForm1::ErrorBackground);
        form.cbComPortDropDown();
        EXPECT_EQ(items(form), QStringList({"/dev/ttyS0", "/dev/ttyUSB0"}));
        EXPECT_EQ(form.cbComPort->currentText(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(Background(form.cbComPort), TForm1::NormalBackground);
        DestroyForm();
    }
}

TEST_F(PortBox, DropDownWithNoPortsLeavesTheBoxEmpty)
{
    Devices.records.clear();
    TForm1& form = CreateForm();
    form.cbComPortDropDown();
    EXPECT_EQ(form.cbComPort->count(), 0);
    EXPECT_EQ(form.cbComPort->currentText(), "");
}

TEST_F(PortBox, EditingTheBoxesClearsTheirErrorColour)
{
    TForm1& form = CreateForm();
    SetBackground(form.cbComPort, TForm1::ErrorBackground);
    SetBackground(form.edWsadName, TForm1::ErrorBackground);
    form.cbComPort->lineEdit()->insert("1");
    form.edWsadName->insert("x");
    EXPECT_EQ(Background(form.cbComPort), TForm1::NormalBackground);
    EXPECT_EQ(Background(form.edWsadName), TForm1::NormalBackground);
}

TEST_F(PortBox, ArrivalIsLoggedWithThePortListAndABalloon)
{
    TForm1& form = CreateForm();
    form.SetPortBalloonMs(20000); // far longer than the log takes on any machine
    form.show();
    Monitor->push(withAction(usbSerialPort("ttyUSB0", Usb{}), "add"));
    ASSERT_TRUE(waitFor([&] { return LogLines().size() >= 7; }));
    EXPECT_EQ(LogLines(), QStringList({"New Serial Port connected to PC: /dev/ttyUSB0", "Available COM Ports",
                                       "-------------------", "/dev/ttyS0", "/dev/ttyUSB0 - New!",
                                       "-------------------", ""}));
    EXPECT_EQ(form.cbComPort->currentText(), "/dev/ttyUSB0");
    EXPECT_EQ(form.cbComPort->lineEdit()->selectedText(), "/dev/ttyUSB0");

    BalloonHint& balloon = *form.BalloonHint1;
    EXPECT_EQ(balloon.Title(), "/dev/ttyUSB0 detected");
    EXPECT_EQ(balloon.Description(), QString("USB Detector - new serial port arrived  ") + QChar(0x00A0));
    EXPECT_TRUE(balloon.isVisible()) << "the balloon stays up longer than the log takes";
    // It goes by itself: the next arrival's balloon is a short one.
    form.SetPortBalloonMs(50);
    Monitor->push(withAction(usbSerialPort("ttyUSB1", Usb{}), "add"));
    EXPECT_TRUE(waitFor([&] { return balloon.Title() == "/dev/ttyUSB1 detected" && !balloon.isVisible(); },
                        std::chrono::seconds(20)));
}

TEST_F(PortBox, ArrivalWithNoPortListedSaysSo)
{
    Devices.records.clear();
    CreateForm();
    Monitor->push(withAction(usbSerialPort("ttyUSB0", Usb{}), "add"));
    ASSERT_TRUE(waitFor([&] { return LogLines().size() >= 3; }));
    EXPECT_EQ(LogLines(), QStringList({"New Serial Port connected to PC: /dev/ttyUSB0", "No available COM Ports",
                                       "-------------------"}));
}

TEST_F(PortBox, RemovalIsOneLineAndClearEmptiesTheLog)
{
    TForm1& form = CreateForm();
    Monitor->push(withAction(usbSerialPort("ttyUSB0", Usb{}), "remove"));
    ASSERT_TRUE(waitFor([&] { return !form.Memo1->toPlainText().isEmpty(); }));
    EXPECT_EQ(LogLines(), QStringList({"Serial Port /dev/ttyUSB0 removed from PC!"}));
    form.btnOpenHex->click();
    EXPECT_EQ(form.Memo1->toPlainText(), "");
}

} // namespace

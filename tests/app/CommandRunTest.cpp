// Command runs started from the window's buttons against the simulated target over a
// pseudo-terminal: what the log, the status bar, the gauge and the result show.
#include "ChildProcess.h"
#include "ControlColour.h"
#include "FormFixture.h"
#include "ModalAnswerer.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The panel 0 text and erase panel state at the moment each log line is written.
struct Snapshot {
    QString line;
    QString panel0;
    bool eraseShown;
    int eraseTick;
    QString mission; // the result label, when shown
};

class WindowRun : public FormFixture {
protected:
    // The window on the serial page with its port box on port; the update check has been
    // answered so that its result does not overwrite a run's status.
    MainWindow& createSerialForm(const std::string& port)
    {
        storeInteger("uart_wifi", 0);
        store("comport", port);
        // The erase panel and the log of the ROM bootloader's erase, then write.
        storeBoolean("use_flasher", false);
        MainWindow& form = createForm();
        EXPECT_TRUE(
            waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(1).contains("web check error"); }));
        QObject::connect(control<QPlainTextEdit>("Memo1"), &QPlainTextEdit::textChanged, [&form, this] {
            const QString text = control<QPlainTextEdit>("Memo1")->toPlainText();
            const auto lines = static_cast<size_t>(text.count('\n') + 1);
            if (text.isEmpty() || lines <= snapshots.size())
                return;
            snapshots.push_back({text.section('\n', -1), control<StatusBarPanels>("StatusBar1")->panelText(0),
                                 control<QFrame>("pnlEraseFlash")->isVisibleTo(&form),
                                 control<QTimer>("Timer5")->isActive() ? control<QTimer>("Timer5")->interval() : 0,
                                 mission()});
        });
        return form;
    }
    std::string startSim(std::vector<std::string> options = {})
    {
        options.insert(options.begin(), {simPath(), "serial"});
        sim = std::make_unique<ChildProcess>(options);
        const auto line = sim->readLine();
        return line && line->rfind("PTY ", 0) == 0 ? line->substr(4) : std::string();
    }
    bool runEnded(MainWindow& form, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        return waitFor([&] { return !form.commandRun; }, limit);
    }
    // The snapshot taken when line was written; a missing line fails the test.
    Snapshot at(const QString& line) const
    {
        for (const auto& s : snapshots)
            if (s.line == line)
                return s;
        ADD_FAILURE() << "no log line " << line.toStdString();
        return {};
    }
    QString mission() const
    {
        return control<MarkupLabel>("lbMissionSuccesFul")->isVisibleTo(mainWindow.get())
                   ? control<MarkupLabel>("lbMissionSuccesFul")->markup()
                   : "";
    }

    std::unique_ptr<ChildProcess> sim;
    std::vector<Snapshot> snapshots;
    QTemporaryDir files;
};

TEST_F(WindowRun, GetLogsTheCommandListBetweenConnectAndDisconnect)
{
    const std::string pty = startSim();
    ASSERT_FALSE(pty.empty());
    MainWindow& form = createSerialForm(pty);
    button("btnGet00")->click();
    ASSERT_TRUE(runEnded(form));

    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 5) << log.join('\n').toStdString();
    EXPECT_EQ(log[0], "[ connecting... ]");
    EXPECT_EQ(log[1], "[ CONNECTED ]");
    EXPECT_TRUE(log[2].startsWith("[ACK] ")) << log[2].toStdString();
    EXPECT_EQ(log[3], "[ ERASE COMMAND DETECTED = 0x44 ]");
    EXPECT_EQ(log[4], "[ DISCONNECTED ]");
    // Each line is written before its handler changes the panel.
    EXPECT_EQ(at("[ CONNECTED ]").panel0, "connecting...");
    EXPECT_EQ(at(log[2]).panel0, "Connected");
    EXPECT_EQ(control<StatusBarPanels>("StatusBar1")->panelText(0), "Disconnected");
    EXPECT_EQ(control<StatusBarPanels>("StatusBar1")->panelText(1), QString::fromStdString("Comport " + pty + " - OK"));
    EXPECT_TRUE(control<QTabWidget>("PageControl")->isVisibleTo(&form))
        << "the link selector comes back when the run ends";
    EXPECT_TRUE(control("imgComPortOFF")->isVisibleTo(&form));
}

TEST_F(WindowRun, APortThatCannotBeOpenedIsReportedTwiceDisconnected)
{
    struct Case {
        const char* name;
        const char* button;
        bool failureMarks;
    };
    for (const Case& c : {Case{"GET", "btnGet00", false}, Case{"UPLOAD", "btnUpload", true}}) {
        SCOPED_TRACE(c.name);
        MainWindow& form = createSerialForm("com7");
        const std::string file = (files.path() + "/app.bin").toStdString();
        std::ofstream(file) << "firmware";
        form.firmwarePath = file;
        button(c.button)->click();
        ASSERT_TRUE(runEnded(form));
        EXPECT_EQ(logLines(), QStringList({"[ connecting... ]",
                                           "[ COM PORT ERROR: #6 : COM7 - already opened or not exist ]",
                                           "[ DISCONNECTED ]"}));
        EXPECT_EQ(background(control<QComboBox>("cbComPort")), MainWindow::ErrorBackground);
        EXPECT_TRUE(
            control<StatusBarPanels>("StatusBar1")->panelText(1).contains("<B>COM7</B> - already opened or not exist"));
        EXPECT_EQ(control("imgThumRED")->isVisibleTo(&form), c.failureMarks);
        EXPECT_EQ(mission(), c.failureMarks ? "<FONT color=\"#ff0000\">upload failed" : "");
        // The next command's preparation clears the red box.
        button("btnHardRESET")->click();
        EXPECT_EQ(background(control<QComboBox>("cbComPort")), MainWindow::NormalBackground);
        ASSERT_TRUE(runEnded(form));
        destroyForm();
        snapshots.clear();
    }
}

TEST_F(WindowRun, HardResetOnAPortThatCannotDriveTheLinesFailsSayingWhy)
{
    const std::string pty = startSim();
    ASSERT_FALSE(pty.empty());
    struct Case {
        const char* wiring;
        QString reason;
    };
    for (const Case& c : {Case{"none", "this port cannot drive BOOT0/reset: choose the boot lines wiring"},
                          Case{"rts=boot0,dtr=!reset", QString::fromStdString("cannot set dtr on " + pty)}}) {
        SCOPED_TRACE(c.wiring);
        store("serial_boot_lines", c.wiring);
        MainWindow& form = createSerialForm(pty);
        button("btnHardRESET")->click();
        ASSERT_TRUE(runEnded(form));
        const QStringList log = logLines();
        ASSERT_EQ(log.size(), 3) << log.join('\n').toStdString();
        EXPECT_TRUE(log[1].startsWith("[ Error: BOOT0/RESET - " + c.reason)) << log[1].toStdString();
        EXPECT_TRUE(control("imgThumRED")->isVisibleTo(&form));
        EXPECT_EQ(mission(), "<FONT color=\"#ff0000\">Hard RST failed");
        destroyForm();
        snapshots.clear();
    }
}

TEST_F(WindowRun, UploadOfAFileDeletedSinceItWasChosenStartsNoRun)
{
    MainWindow& form = createSerialForm("/dev/null");
    const std::string file = (files.path() + "/gone.hex").toStdString();
    std::ofstream(file) << ":00000001FF\n";
    form.firmwarePath = file;
    std::filesystem::remove(file);

    ModalAnswerer answerer;
    button("btnUpload")->click();
    EXPECT_EQ(answerer.seen, QStringList({"Select right file HEX or BIN  "}));
    EXPECT_FALSE(form.commandRun);
    EXPECT_EQ(control<QPlainTextEdit>("Memo1")->toPlainText(), "");
    EXPECT_EQ(background(control<QLineEdit>("edWsadName")), MainWindow::ErrorBackground);
}

TEST_F(WindowRun, UploadWithNoTargetAnsweringFailsTwice)
{
    // A pseudo-terminal nobody answers on.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    MainWindow& form = createSerialForm(ptsname(master));
    form.firmwarePath = std::filesystem::absolute(SAMPLES_DIR "/blink.bin").string();
    button("btnUpload")->click();
    ASSERT_TRUE(runEnded(form, std::chrono::seconds(60)));
    ::close(master);

    const QStringList log = logLines();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log.mid(log.size() - 2), QStringList({"[ CONNECT TIMEOUT ]", "[ DISCONNECTED ]"}));
    EXPECT_TRUE(control("imgThumRED")->isVisibleTo(&form));
    EXPECT_FALSE(control("imgThumGREEN")->isVisibleTo(&form));
    EXPECT_EQ(mission(), "<FONT color=\"#ff0000\">upload failed");
}

// The Verify box means the fastest honest way: the chip's CRC where it offers one. With
// "Changed sectors only" a second upload of the same file leaves the chip as it is.
TEST_F(WindowRun, ChangedOnlyBoxLeavesSectorsThatHoldTheImage)
{
    const std::string pty = startSim({"--checksum"});
    ASSERT_FALSE(pty.empty());
    MainWindow& form = createSerialForm(pty);
    control<QCheckBox>("cbUseBot0_RST_Line")->click();
    form.firmwarePath = SAMPLES_DIR "/blink.hex";
    form.firmwareKind = ImageKind::Hex;
    button("btnUpload")->click();
    ASSERT_TRUE(runEnded(form));
    EXPECT_TRUE(logLines().contains("[ VERIFY OK - CRC ]")) << logLines().join('\n').toStdString();

    control<QCheckBox>("cbxChangedOnly")->setChecked(true);
    control<QPlainTextEdit>("Memo1")->clear();
    button("btnUpload")->click();
    ASSERT_TRUE(runEnded(form));
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains("[ 1 of 1 sectors unchanged, skipped ]")) << log.join('\n').toStdString();
    EXPECT_FALSE(log.contains("[ ERASE CMD - wait... ]"));
    EXPECT_TRUE(log.contains("[ VERIFY OK - CRC ]"));
    EXPECT_TRUE(mission().startsWith("<FONT color=\"#008000\">upload successful")) << mission().toStdString();
}

TEST_F(WindowRun, SuccessfulUploadShowsEraseGaugeTimeAndResult)
{
    const std::string pty = startSim();
    ASSERT_FALSE(pty.empty());
    MainWindow& form = createSerialForm(pty);
    control<QCheckBox>("cbUseBot0_RST_Line")->click();
    control<QCheckBox>("cbxAutoStart")->setChecked(true);
    form.firmwarePath = SAMPLES_DIR "/blink.hex";
    form.firmwareKind = ImageKind::Hex;

    ModalAnswerer answerer;
    button("btnUpload")->click();
    ASSERT_TRUE(form.commandRun);
    const CommandRun* upload = form.commandRun.get();
    button("btnGet02")->click();
    EXPECT_EQ(answerer.seen, QStringList({"Wait until upload thread end"}));
    EXPECT_EQ(form.commandRun.get(), upload) << "no second run";
    ASSERT_TRUE(runEnded(form));

    const QStringList log = logLines();
    EXPECT_EQ(log.count("[ connecting... ]"), 1);
    const auto endLine = log.indexOf(QRegularExpression(R"(^\[ WRITE CMD END Time: \d\d:\d\d:\d\d\.\d\d\d  \]$)"));
    ASSERT_GE(endLine, 0) << log.join('\n').toStdString();
    // The Verify box is ticked by default: the verify (by the chip's CRC, through the check program) comes before GO.
    EXPECT_EQ(log.mid(endLine + 1), QStringList({"[ VERIFY OK - CRC ]", "[ GO JUMP 0x21 - OK ]", "[ DISCONNECTED ]"}));
    EXPECT_EQ(control<QProgressBar>("pbar")->value(), 100);
    EXPECT_TRUE(control("imgThumGREEN")->isVisibleTo(&form));
    EXPECT_FALSE(control("imgThumRED")->isVisibleTo(&form));
    EXPECT_TRUE(mission().startsWith("<FONT color=\"#008000\">upload successful")) << mission().toStdString();
    EXPECT_TRUE(control<QLabel>("lbChipID")->text().startsWith("Chip ID: 0x"));

    // The erase panel runs its clock during the erase, then holds it, then goes.
    const Snapshot eraseTime = at(log.filter("[ ERASE Time: ").value(0));
    EXPECT_TRUE(eraseTime.eraseShown);
    EXPECT_EQ(eraseTime.eraseTick, 10);
    EXPECT_EQ(at("[ WRITE CMD - wait... ]").eraseTick, 4500);
    EXPECT_EQ(control<QFrame>("pnlEraseFlash")->pos(), QPoint(341, 165));
    EXPECT_FALSE(control<BusyIndicator>("pBarErase")->isAnimating());
    EXPECT_TRUE(
        waitFor([&] { return !control<QFrame>("pnlEraseFlash")->isVisibleTo(&form); }, std::chrono::seconds(6)));
}

TEST_F(WindowRun, SuccessShowsOnlyOnceEveryStepOfTheRunHasSucceeded)
{
    struct Case {
        const char* name;
        std::vector<std::string> simOptions;
        bool autoStart;
        QString mission;
    };
    for (const Case& c : {Case{"verify fails", {"--fault", "corrupt:0x08000010"}, false, "upload failed"},
                          Case{"GO refused", {"--fault", "nack:0x21"}, true, "upload failed"},
                          Case{"all good", {}, true, "upload successful"}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {simPath(), "serial"};
        argv.insert(argv.end(), c.simOptions.begin(), c.simOptions.end());
        sim = std::make_unique<ChildProcess>(argv);
        const auto line = sim->readLine();
        ASSERT_TRUE(line && line->rfind("PTY ", 0) == 0);
        MainWindow& form = createSerialForm(line->substr(4));
        control<QCheckBox>("cbUseBot0_RST_Line")->click();
        control<QCheckBox>("cbxAutoStart")->setChecked(c.autoStart);
        form.firmwarePath = SAMPLES_DIR "/blink.hex";
        form.firmwareKind = ImageKind::Hex;
        button("btnUpload")->click();
        ASSERT_TRUE(runEnded(form));
        // While the run went on, the label never claimed success.
        for (const Snapshot& s : snapshots) {
            if (s.line != "[ DISCONNECTED ]") {
                EXPECT_FALSE(s.mission.contains("successful")) << s.line.toStdString();
            }
        }
        EXPECT_TRUE(mission().contains(c.mission)) << mission().toStdString();
        EXPECT_EQ(control("imgThumGREEN")->isVisibleTo(&form), c.mission == "upload successful");
        EXPECT_EQ(control("imgThumRED")->isVisibleTo(&form), c.mission != "upload successful");
        destroyForm();
        snapshots.clear();
    }
}

TEST_F(WindowRun, ARefusedEraseStopsTheClockAndSoftStartShowsItsEnd)
{
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{simPath(), "serial", "--fault", "nack:0x44"});
    const auto line = sim->readLine();
    ASSERT_TRUE(line && line->rfind("PTY ", 0) == 0);
    MainWindow& form = createSerialForm(line->substr(4));
    button("btnErase")->click();
    ASSERT_TRUE(runEnded(form));
    EXPECT_TRUE(logLines().contains("[ Error: ERASE CMD START - REFUSED! ]"));
    EXPECT_FALSE(control<QTimer>("Timer5")->isActive() && control<QTimer>("Timer5")->interval() == 10)
        << "the erase clock still ticks";
    EXPECT_FALSE(control<BusyIndicator>("pBarErase")->isAnimating());

    control<QCheckBox>("cbUseBot0_RST_Line")->click(); // SOFT START shows
    button("btnRestart")->click();
    ASSERT_TRUE(runEnded(form));
    EXPECT_EQ(mission(), "<FONT color=\"#008000\">restart successful");
}

// A port on a network serial server typed in the Port box: RFC 2217 drives the
// boot lines as a local port would; raw TCP cannot, and the window says so.
TEST_F(WindowRun, NetworkSerialServerPortsAreTakenFromThePortBox)
{
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{simPath(), "rfc2217", "--listen", "127.0.0.1:0",
                                                                  "--boot-lines", "rts=boot0,dtr=!reset"});
    const auto line = sim->readLine();
    ASSERT_TRUE(line && line->rfind("RFC2217 ", 0) == 0);
    MainWindow& form = createSerialForm("rfc2217://" + line->substr(8));
    control<QComboBox>("cbBootLines")->setEditText("rts=boot0,dtr=!reset");
    form.firmwarePath = SAMPLES_DIR "/blink.hex";
    form.firmwareKind = ImageKind::Hex;
    button("btnUpload")->click();
    ASSERT_TRUE(runEnded(form));
    EXPECT_TRUE(mission().startsWith("<FONT color=\"#008000\">upload successful")) << logLines().join('\n').toStdString();
    EXPECT_TRUE(sim->waitForLine("BOARD bootloader"));
    EXPECT_TRUE(sim->waitForLine("BOARD application")) << "the run ends with the program running";

    control<QComboBox>("cbComPort")->setEditText(QString::fromStdString("tcp://" + line->substr(8)));
    ModalAnswerer answerer;
    button("btnUpload")->click();
    EXPECT_FALSE(form.commandRun);
    EXPECT_EQ(answerer.seen, QStringList({"Boot lines: a tcp:// port carries no modem lines; rfc2217:// drives them"}));
}

// A server's scheme with a host or port no link can reach is a mistake, refused as the
// command line refuses it, never looked for as a serial device of that name.
TEST_F(WindowRun, AMalformedServerPortIsRefusedBeforeAnyRun)
{
    MainWindow& form = createSerialForm("rfc2217://127.0.0.1:0");
    ModalAnswerer answerer;
    button("btnGet00")->click();
    EXPECT_FALSE(form.commandRun);
    ASSERT_EQ(answerer.seen.size(), 1);
    EXPECT_TRUE(answerer.seen.front().startsWith("rfc2217://127.0.0.1:0: port 0 is out of range"))
        << answerer.seen.front().toStdString();
}

// The Terminal page's protection menu: lifting read-out protection only after the
// warning is answered yes; write protection of the sectors typed.
TEST_F(WindowRun, TheProtectionMenuAsksBeforeItErasesAndTakesSectors)
{
    const std::string dump = (files.path() + "/dump.bin").toStdString();
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{simPath(), "serial", "--rdp", "--dump", dump});
    const auto line = sim->readLine();
    ASSERT_TRUE(line && line->rfind("PTY ", 0) == 0);
    MainWindow& form = createSerialForm(line->substr(4));
    const auto trigger = [&](const char* action) {
        button("btnProtection")->menu()->findChild<QAction*>(action)->trigger();
    };

    trigger("actOptionBytes");
    ASSERT_TRUE(runEnded(form));
    EXPECT_TRUE(logLines().filter("[ PROTECTED: the chip is read-protected").size() == 1) << logLines().join('\n').toStdString();

    {
        ModalAnswerer answerer; // answers No
        trigger("actReadUnprotect");
        EXPECT_EQ(answerer.seen.size(), 1);
        EXPECT_TRUE(answerer.seen.value(0).contains("ERASES THE WHOLE FLASH"));
        EXPECT_FALSE(form.commandRun) << "nothing runs without a yes";
    }
    {
        ModalAnswerer answerer;
        answerer.inspect = [](QDialog* dialog) {
            static_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
        };
        trigger("actReadUnprotect");
        ASSERT_TRUE(runEnded(form, std::chrono::seconds(60)));
        EXPECT_TRUE(logLines().contains("[ READOUT UNPROTECT 0x92 - OK ]")) << logLines().join('\n').toStdString();
    }
    {
        ModalAnswerer answerer;
        answerer.inspect = [](QDialog* dialog) {
            dialog->findChild<QLineEdit*>()->setText("0-1, 3");
            dialog->accept();
        };
        trigger("actWriteProtect");
        ASSERT_TRUE(runEnded(form));
    }
    trigger("actOptionBytes");
    ASSERT_TRUE(runEnded(form));
    EXPECT_TRUE(logLines().contains("[ write-protected sectors: 0, 1, 3 ]")) << logLines().join('\n').toStdString();
}

// A raw image goes where the start address box says; the box shows for raw images only.
TEST_F(WindowRun, ARawImageGoesToTheStartAddress)
{
    const std::string dump = (files.path() + "/dump.bin").toStdString();
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{simPath(), "serial", "--dump", dump});
    const auto line = sim->readLine();
    ASSERT_TRUE(line && line->rfind("PTY ", 0) == 0);
    MainWindow& form = createSerialForm(line->substr(4));
    const std::string image = (files.path() + "/app.bin").toStdString();
    std::ofstream(image, std::ios::binary) << std::string(1000, '\x42');
    form.firmwarePath = image;
    form.firmwareKind = ImageKind::Bin;
    control<QLineEdit>("edStartAddress")->setText("0x08004001");
    {
        ModalAnswerer answerer;
        button("btnUpload")->click();
        EXPECT_FALSE(form.commandRun);
        EXPECT_EQ(answerer.seen.size(), 1) << "a start address off a word is refused";
    }
    control<QLineEdit>("edStartAddress")->setText("0x08004000");
    button("btnUpload")->click();
    ASSERT_TRUE(runEnded(form));
    EXPECT_TRUE(mission().startsWith("<FONT color=\"#008000\">upload successful")) << logLines().join('\n').toStdString();
    sim->stop();
    std::ifstream in(dump, std::ios::binary);
    const std::string flash{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(flash.substr(0, 0x4000), std::string(0x4000, '\xFF'));
    EXPECT_EQ(flash.substr(0x4000, 1000), std::string(1000, '\x42'));
}

TEST_F(WindowRun, RejectedHexFileFailsTheUploadWithoutOpeningTheLink)
{
    const std::string pty = startSim();
    ASSERT_FALSE(pty.empty());
    MainWindow& form = createSerialForm(pty);
    const std::string file = (files.path() + "/bad.hex").toStdString();
    std::ofstream(file) << ":10000000ZZ\n";
    form.firmwarePath = file;
    form.firmwareKind = ImageKind::Hex;
    button("btnUpload")->click();
    ASSERT_TRUE(runEnded(form));

    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 2) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].startsWith("[ FILE ERROR: "));
    EXPECT_EQ(log[1], "[ DISCONNECTED ]");
    EXPECT_EQ(mission(), "<FONT color=\"#ff0000\">upload failed");
    EXPECT_TRUE(control("imgThumRED")->isVisibleTo(&form));
}

} // namespace

namespace {

// The Station page set: the upload is recorded, the board gets the counter's number
// after the verify, the result line names the board by its unique id, and the UPLOAD
// button shows the number the next board gets.
TEST_F(WindowRun, AStationUploadIsRecordedNumberedAndNamesTheBoard)
{
    const std::string dump = (files.path() + "/dump.bin").toStdString();
    const std::string records = (files.path() + "/records.jsonl").toStdString();
    const std::string counter = (files.path() + "/counter.txt").toStdString();
    std::ofstream(counter) << "41\n";
    sim = std::make_unique<ChildProcess>(
        std::vector<std::string>{simPath(), "serial", "--unique-id", "0C0B0A090807060504030201", "--dump", dump});
    const auto line = sim->readLine();
    ASSERT_TRUE(line && line->rfind("PTY ", 0) == 0);
    store("record_file", records);
    store("serial_counter_file", counter);
    store("serial_address", "0x0807F000");
    MainWindow& form = createSerialForm(line->substr(4));
    EXPECT_EQ(button("btnUpload")->text(), "UPLOAD  #41");
    control<QCheckBox>("cbUseBot0_RST_Line")->click();
    form.firmwarePath = SAMPLES_DIR "/blink.hex";
    form.firmwareKind = ImageKind::Hex;
    button("btnUpload")->click();
    ASSERT_TRUE(runEnded(form));

    EXPECT_EQ(mission(), "<FONT color=\"#008000\">upload successful  <FONT size=\"6\" color=\"#404040\">"
                         "0C0B0A090807060504030201")
        << logLines().join('\n').toStdString();
    EXPECT_TRUE(logLines().contains("[ SERIAL NUMBER 41 AT 0x0807F000 - OK ]"));
    EXPECT_EQ(button("btnUpload")->text(), "UPLOAD  #42");
    std::ifstream in(records);
    const std::string record{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 1);
    EXPECT_NE(record.find("\"unique_id\":\"0C0B0A090807060504030201\""), std::string::npos) << record;
    EXPECT_NE(record.find("\"serial_number\":41,"), std::string::npos) << record;
    EXPECT_NE(record.find("\"image_file\":\"blink.hex\""), std::string::npos) << record;
    sim->stop();
    std::ifstream flash(dump, std::ios::binary);
    flash.seekg(0x7F000);
    char number[4] = {};
    flash.read(number, 4);
    EXPECT_EQ(std::string(number, 4), std::string("\x29\x00\x00\x00", 4));
}

// Nothing is touched when the record cannot be written, or would be written into the
// firmware file: the upload does not start.
TEST_F(WindowRun, ARecordFileThatCannotBeWrittenStopsTheUploadBeforeItStarts)
{
    const std::string firmware = (files.path() + "/blink.hex").toStdString();
    std::filesystem::copy_file(SAMPLES_DIR "/blink.hex", firmware, std::filesystem::copy_options::overwrite_existing);
    const auto contents = [&] {
        std::ifstream in(firmware, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const std::string firmwareBefore = contents();
    for (const auto& [record, reason] : {std::pair<std::string, QString>{files.path().toStdString(), "cannot write"},
                                         std::pair<std::string, QString>{firmware, "is the firmware file"}}) {
        SCOPED_TRACE(reason.toStdString());
        store("record_file", record);
        MainWindow& form = createSerialForm("/dev/ttyNONE");
        form.firmwarePath = firmware;
        form.firmwareKind = ImageKind::Hex;
        ModalAnswerer answerer;
        button("btnUpload")->click();
        EXPECT_FALSE(form.commandRun);
        ASSERT_EQ(answerer.seen.size(), 1);
        EXPECT_TRUE(answerer.seen.front().contains(reason)) << answerer.seen.front().toStdString();
        EXPECT_EQ(control<QPlainTextEdit>("Memo1")->toPlainText(), "");
        destroyForm();
    }
    EXPECT_EQ(contents(), firmwareBefore);
}

// "Record to..." keeps the file chosen, "none" stops recording; both are stored.
TEST_F(WindowRun, RecordToChoosesTheFileAndNoneStopsRecording)
{
    createSerialForm("/dev/ttyNONE");
    const QString chosen = files.path() + "/bench.jsonl";
    ModalAnswerer answerer;
    answerer.inspect = [&](QDialog* dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            files->selectFile(chosen);
            static_cast<QDialog*>(files)->accept(); // public there
        }
    };
    button("btnRecordTo")->click();
    EXPECT_EQ(answerer.seen, QStringList({"RecordDialog"}));
    EXPECT_EQ(control<QLabel>("lbRecordFile")->text(), chosen);
    EXPECT_EQ(stored("record_file"), StoredValue(chosen.toStdString()));
    button("btnNoRecord")->click();
    EXPECT_EQ(control<QLabel>("lbRecordFile")->text(), "(none)");
    EXPECT_EQ(stored("record_file"), StoredValue(std::string()));
}

} // namespace

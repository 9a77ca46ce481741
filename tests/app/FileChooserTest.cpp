// The firmware file chooser: the chosen filter decides how the file is read, and the choice
// is kept for the next start.
#include "FormFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <fstream>

namespace {

// Drives the open-file dialog through a polling timer and records the folder and filters it
// showed, so the dialog's own settings can be checked after it closes.
class FileChooser : public FormFixture {
protected:
    // Clicks the open button; when the dialog shows, act answers it.
    void choose(const std::function<void(QFileDialog&)>& act)
    {
        // The dialog is modal, so the click below does not return until the dialog closes. The
        // timer keeps firing inside the dialog's event loop, which is how it finds the dialog and
        // answers it.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                // The timer is stopped before act runs, so the dialog is answered only once even
                // if act turns the event loop.
                poll.stop();
                startDirectory = dialog->directory().absolutePath();
                filters = dialog->nameFilters();
                act(*dialog);
            }
        });
        poll.start();
        button("AdvGlowButton1")->click();
    }
    static std::string stringOf(const std::optional<StoredValue>& value)
    {
        return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : "<none>";
    }

    // Holds the firmware files; it is deleted together with the fixture.
    QTemporaryDir files;
    QString startDirectory;
    QStringList filters;
};

TEST_F(FileChooser, TheChosenFilterDecidesTheFileKind)
{
    // The trailing slash matches how the folder label and the stored folder are compared below.
    const std::string folder = files.path().toStdString() + "/";
    for (const char* name : {"app.hex", "app.bin", "app.elf", "app.s19"})
        std::ofstream(folder + name) << "firmware";
    // The filter field is matched against the "(*.<filter>" part of each filter's pattern list.
    struct Case {
        const char* filter; // the filter whose patterns start with this
        const char* file;
        ImageKind kind;
    };
    // A file named .hex chosen under the BIN filter is read as a raw image, and so on.
    for (const Case& c : {Case{"hex", "app.hex", ImageKind::Hex}, Case{"bin", "app.hex", ImageKind::Bin},
                          Case{"bin", "app.bin", ImageKind::Bin}, Case{"hex", "app.bin", ImageKind::Hex},
                          Case{"elf", "app.elf", ImageKind::Elf}, Case{"srec", "app.s19", ImageKind::Srec},
                          Case{"srec", "app.bin", ImageKind::Srec}}) {
        // Each failure is tagged with the filter and file of its case.
        SCOPED_TRACE(std::string(c.filter) + " " + c.file);
        // The folder is stored before the window is created, so the dialog opens there.
        store("last_open_wsad_dir", folder);
        MainWindow& form = createForm();
        choose([&](QFileDialog& dialog) {
            // Selects the filter whose patterns begin "(*.<filter>"; for example, "srec" picks the
            // S-record entry. The expected kind then follows that filter, not the file's
            // extension.
            for (const QString& filter : dialog.nameFilters())
                if (filter.contains(QString("(*.") + c.filter))
                    dialog.selectNameFilter(filter);
            dialog.selectFile(QString::fromStdString(folder + c.file));
            static_cast<QDialog&>(dialog).accept(); // the dialog's own checks run
        });
        EXPECT_EQ(startDirectory.toStdString() + "/", folder) << "opens in the last folder";
        // The dialog offers four filters, in this order: HEX, BIN, ELF and S-record.
        EXPECT_EQ(filters, QStringList({"( VOR Files *.hex) (*.hex)", "( VOR Files *.bin) (*.bin)",
                                        "( ELF Files *.elf *.axf *.out) (*.elf *.axf *.out)",
                                        "( S-record Files *.srec *.s19 *.s28 *.s37 *.mot) (*.srec *.s19 *.s28 *.s37 *.mot)"}));
        // An accepted choice sets the path, the kind, the name field and the folder label, and
        // stores both the file and its folder.
        EXPECT_EQ(form.firmwarePath, folder + c.file);
        EXPECT_EQ(form.firmwareKind, c.kind);
        EXPECT_EQ(control<QLineEdit>("edWsadName")->text(), c.file);
        EXPECT_EQ(control<QLabel>("lbPathName")->text().toStdString(), folder);
        EXPECT_TRUE(control<QLabel>("lbPathName")->isVisibleTo(&form));
        EXPECT_EQ(stringOf(stored("sWsadPathFilename")), folder + c.file);
        EXPECT_EQ(stringOf(stored("last_open_wsad_dir")), folder);
        destroyForm();
    }
}

// The stored file earlier.bin is loaded at start with kind Bin from its extension; cancelling the
// dialog must leave all of that unchanged.
TEST_F(FileChooser, CancelKeepsTheEarlierChoice)
{
    const std::string earlier = files.path().toStdString() + "/earlier.bin";
    std::ofstream(earlier) << "firmware";
    store("sWsadPathFilename", earlier);
    MainWindow& form = createForm();
    choose([&](QFileDialog& dialog) {
        dialog.selectFile(files.path() + "/earlier.bin");
        dialog.reject();
    });
    EXPECT_FALSE(filters.isEmpty()) << "the dialog was shown";
    EXPECT_EQ(startDirectory, QDir::homePath()) << "with no folder kept yet it opens in the home folder";
    EXPECT_EQ(form.firmwarePath, earlier);
    EXPECT_EQ(form.firmwareKind, ImageKind::Bin);
    EXPECT_EQ(control<QLineEdit>("edWsadName")->text(), "earlier.bin");
    // Only an accepted choice stores a folder, so after the cancel the setting is still absent.
    EXPECT_FALSE(stored("last_open_wsad_dir"));
}

} // namespace

// The update check against a local server: the result in status panel 1, and the wizard
// that offers a package only after its SHA-256 matched, hands it to the installer and
// offers the restart.
#include "FormFixture.h"
#include "LocalHttpServer.h"
#include "ModalAnswerer.h"
#include "UpdateWizard.h"
#include "VersionText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString ControlPath = "/download/dravo_updates/duduraradavo_stm32/RoZevuvivuzuVEZ32_UPD.INF";
const QByteArray Package = "pretend installer package\n";

// Versions around the build's own, so that the tests outlive a version bump.
const QByteArray thisVersion = APP_VERSION;
QByteArray versionBesideThis(int step)
{
    QList<QByteArray> parts = thisVersion.split('.');
    parts.last() = QByteArray::number(parts.last().toInt() + step);
    return parts.join('.');
}
const QByteArray newerVersion = versionBesideThis(2);
const QByteArray olderVersion = "0.0.0.0";
const QString currentText = "It's current ver. of Va Dodeduzora VAZ32 " + QString::fromStdString(getVersionText());

QByteArray controlFile(const QByteArray& version, const QByteArray& sha256, const QByteArray& package = {})
{
    return "# update control file\nversion=" + version + "\ndescription=Faster uploads\npackage=" +
           (package.isEmpty() ? "pkg/update-" + version + ".deb" : package) + "\nsha256=" + sha256 + "\n";
}

QByteArray packageSha256() { return QCryptographicHash::hash(Package, QCryptographicHash::Sha256).toHex(); }

class Update : public FormFixture {
protected:
    // The panel text once the check has answered.
    QString checkedPanelText(const QUrl& controlUrl)
    {
        store("update_url", controlUrl.toString().toStdString());
        createForm();
        const QString waiting = "wait for update check ...";
        EXPECT_TRUE(waitFor([&] { return control<StatusBarPanels>("StatusBar1")->panelText(1) != waiting; }));
        return control<StatusBarPanels>("StatusBar1")->panelText(1);
    }

    LocalHttpServer server;
};

TEST_F(Update, ResultInStatusPanel)
{
    const QString current = currentText;
    struct Case {
        const char* what;
        QByteArray body; // empty: nothing served (404)
        QString panel;
        bool dark;
    };
    const std::vector<Case> cases = {
        {"newer", controlFile(newerVersion, packageSha256()),
         "<FONT size=\"14\" face=\"Consolas\" color=\"#ff0044\"><B><blink>Click && get update: ver." + newerVersion +
             "</blink></B></font>",
         true},
        {"same", controlFile(thisVersion, packageSha256()), current, false},
        {"older", controlFile(olderVersion, packageSha256()), current, false},
        {"malformed", "version=" + newerVersion + "\npackage=pkg\n", current + " (web check error)", false},
        {"not on the server", {}, current + " (web check error)", false},
    };
    for (const Case& c : cases) {
        const QString path = QString("/") + c.what + ".INF";
        if (!c.body.isEmpty())
            server.serve(path, c.body);
        EXPECT_EQ(checkedPanelText(server.url(path)), c.panel) << c.what;
        EXPECT_EQ(control<StatusBarPanels>("StatusBar1")->panel1Dark(), c.dark) << c.what;
        destroyForm();
    }
}

TEST_F(Update, UnreachableServerIsAWebCheckError)
{
    EXPECT_EQ(checkedPanelText(closedLoopbackUrl()), currentText + " (web check error)");
}

TEST_F(Update, OnlyPanelOneOpensTheWizard)
{
    server.serve(ControlPath, controlFile(thisVersion, packageSha256()));
    store("update_url", server.url(ControlPath).toString().toStdString());
    MainWindow& form = createForm();
    form.show();
    ASSERT_TRUE(waitFor([&] { return server.requests(ControlPath) == 1; }));

    ModalAnswerer answerer;
    QStringList states;
    answerer.inspect = [&](QDialog* dialog) {
        // The wizard checks as soon as it opens; its state shows the check's answer.
        const QLabel* state = dialog->findChild<QLabel*>("lbState");
        waitFor([&] { return !state->text().startsWith("Checking"); });
        states << state->text();
    };
    const auto panels = control<StatusBarPanels>("StatusBar1")->findChildren<QLabel*>();
    ASSERT_EQ(panels.size(), 2);
    QTest::mouseClick(panels[0], Qt::LeftButton);
    EXPECT_TRUE(answerer.seen.isEmpty());
    QTest::mouseClick(panels[1], Qt::LeftButton);
    EXPECT_EQ(answerer.seen, QStringList({"WebUpdateWizard1"}));
    // The wizard's own check found the version the server offers to be this one.
    EXPECT_EQ(states, QStringList({"This is the current version (the server offers " + QString(thisVersion) + ")."}));
    EXPECT_EQ(server.requests(ControlPath), 2);
}

class Wizard : public Update {
protected:
    // Opens the wizard on the served control file and waits for its check.
    std::unique_ptr<UpdateWizard> open(const QByteArray& control)
    {
        server.serve(ControlPath, control);
        auto wizard = std::make_unique<UpdateWizard>(server.url(ControlPath), thisVersion, downloads.path(), nullptr);
        wizard->show();
        EXPECT_TRUE(waitFor([&] { return server.requests(ControlPath) == 1 && !wizard->findChild<QLabel*>("lbState")->text().startsWith("Checking"); }));
        return wizard;
    }
    static QPushButton* button(UpdateWizard& w, const char* name) { return w.findChild<QPushButton*>(name); }
    static QString state(UpdateWizard& w) { return w.findChild<QLabel*>("lbState")->text(); }
};

// A stand-in for the system's installer: records its arguments, ends with the code asked.
class FakeInstaller {
public:
    explicit FakeInstaller(int exitCode)
    {
#ifdef Q_OS_WIN
        // The window runs "PROGRAM PACKAGE": one argument to record.
        const QString script = FFolder.filePath("installer.cmd");
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write("@>\"" + QDir::toNativeSeparators(record()).toUtf8() + "\" echo %~1\r\n@exit /b " +
                   QByteArray::number(exitCode) + "\r\n");
#else
        const QString script = FFolder.filePath("installer");
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record().toUtf8() + "\"\nexit " +
                   QByteArray::number(exitCode) + "\n");
#endif
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(PackageInstaller::InstallerVariable, script.toUtf8());
    }
    ~FakeInstaller() { qunsetenv(PackageInstaller::InstallerVariable); }
    QString record() const { return FFolder.filePath("arguments"); }
    // The arguments it was run with; empty when it never ran.
    QStringList arguments() const
    {
        QFile file(record());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).remove('\r').split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir FFolder;
};

TEST_F(Wizard, VerifiedPackageIsSavedAndOffered)
{
    server.serve("/download/dravo_updates/duduraradavo_stm32/pkg/update-" + newerVersion + ".deb", Package);
    auto wizard = open(controlFile(newerVersion, packageSha256().toUpper()));
    EXPECT_TRUE(state(*wizard).contains(newerVersion)) << state(*wizard).toStdString();
    EXPECT_FALSE(button(*wizard, "btnInstall")->isEnabled());
    button(*wizard, "btnDownload")->click();
    ASSERT_TRUE(waitFor([&] { return button(*wizard, "btnInstall")->isEnabled(); })) << state(*wizard).toStdString();
    QFile saved(wizard->packagePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), Package);
    EXPECT_EQ(QFileInfo(saved).dir().path(), downloads.path());
}

TEST_F(Wizard, PackageWithTheWrongChecksumIsRefused)
{
    server.serve("/download/dravo_updates/duduraradavo_stm32/pkg/update-" + newerVersion + ".deb", Package + "tampered");
    auto wizard = open(controlFile(newerVersion, packageSha256()));
    button(*wizard, "btnDownload")->click();
    ASSERT_TRUE(waitFor([&] { return state(*wizard).contains("refused"); })) << state(*wizard).toStdString();
    EXPECT_FALSE(button(*wizard, "btnInstall")->isEnabled()) << "it can never reach the installer";
    EXPECT_TRUE(wizard->packagePath().isEmpty());
    EXPECT_TRUE(QDir(downloads.path()).isEmpty()) << "nothing unverified is kept";
}

struct InstallCase {
    const char* name;
    int installerExit;
    bool restart; // answer to the restart question
};

class WizardInstall : public Wizard, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(WizardInstall, TheVerifiedPackageGoesToTheInstallerAndARestartIsOffered)
{
    const InstallCase& c = GetParam();
    FakeInstaller installer(c.installerExit);
    server.serve("/download/dravo_updates/duduraradavo_stm32/pkg/update-" + newerVersion + ".deb", Package);
    auto wizard = open(controlFile(newerVersion, packageSha256()));
    button(*wizard, "btnDownload")->click();
    ASSERT_TRUE(waitFor([&] { return button(*wizard, "btnInstall")->isEnabled(); })) << state(*wizard).toStdString();

    ModalAnswerer answerer;
    answerer.inspect = [&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog); box && c.restart)
            box->button(QMessageBox::Yes)->click();
    };
    button(*wizard, "btnInstall")->click();
    ASSERT_TRUE(waitFor([&] { return !state(*wizard).startsWith("Installing"); }));
    const bool installed = c.installerExit == 0;
    if (installed) {
        ASSERT_TRUE(waitFor([&] { return !answerer.seen.isEmpty(); }));
    }
    EXPECT_EQ(installer.arguments(), QStringList({wizard->packagePath()}));
    EXPECT_EQ(answerer.seen,
              installed ? QStringList({"The update is installed. Restart the program now?"}) : QStringList());
    EXPECT_EQ(wizard->restartAsked(), c.restart);
    if (!installed) {
        EXPECT_TRUE(state(*wizard).contains("The program is as it was")) << state(*wizard).toStdString();
        EXPECT_TRUE(button(*wizard, "btnInstall")->isEnabled()) << "another try is offered";
        EXPECT_TRUE(QFile::exists(wizard->packagePath()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WizardInstall,
                         ::testing::Values(InstallCase{"RestartNow", 0, true}, InstallCase{"RestartLater", 0, false},
                                           InstallCase{"InstallerFails", 100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wizard, SavedPackageNeitherReplacesAFileNorHidesItself)
{
    struct Case {
        const char* package;
        const char* existing; // a file already in the download folder, or nullptr
        const char* savedAs;
    };
    for (const Case& c : {Case{"pkg/update-1.0.0.12.deb", "update-1.0.0.12.deb", "update-1.0.0.12-2.deb"},
                          Case{"pkg/.bashrc", nullptr, "update-package"}}) {
        SCOPED_TRACE(c.package);
        QTemporaryDir folder;
        if (c.existing) {
            QFile mine(folder.filePath(c.existing));
            ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
            mine.write("mine");
        }
        server.serve("/download/dravo_updates/duduraradavo_stm32/" + QString(c.package), Package);
        server.serve(ControlPath, controlFile(newerVersion, packageSha256(), c.package));
        UpdateWizard wizard(server.url(ControlPath), thisVersion, folder.path(), nullptr);
        wizard.show();
        ASSERT_TRUE(waitFor([&] { return button(wizard, "btnDownload")->isEnabled(); })) << state(wizard).toStdString();
        button(wizard, "btnDownload")->click();
        ASSERT_TRUE(waitFor([&] { return button(wizard, "btnInstall")->isEnabled(); })) << state(wizard).toStdString();
        EXPECT_EQ(wizard.packagePath(), folder.filePath(c.savedAs));
        if (c.existing) {
            QFile mine(folder.filePath(c.existing));
            ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
            EXPECT_EQ(mine.readAll(), "mine");
        }
    }
}

TEST_F(Wizard, PackageFromAnAddressOutsideHttpsIsNotOffered)
{
    // Nothing is fetched from these addresses: the download is never offered.
    for (const QByteArray package : {"http://updates.example/pkg/update.deb", "file:///etc/passwd"}) {
        SCOPED_TRACE(package.toStdString());
        server.serve(ControlPath, controlFile(newerVersion, packageSha256(), package));
        UpdateWizard wizard(server.url(ControlPath), thisVersion, downloads.path(), nullptr);
        wizard.show();
        ASSERT_TRUE(waitFor([&] { return state(wizard).contains(newerVersion); })) << state(wizard).toStdString();
        EXPECT_FALSE(button(wizard, "btnDownload")->isEnabled());
        EXPECT_TRUE(state(wizard).contains("https")) << state(wizard).toStdString();
    }
}

TEST_F(Wizard, NothingToDownloadWithoutANewerVersion)
{
    auto wizard = open(controlFile(thisVersion, packageSha256()));
    EXPECT_FALSE(button(*wizard, "btnDownload")->isEnabled());
    EXPECT_TRUE(state(*wizard).contains("current version")) << state(*wizard).toStdString();
}

} // namespace

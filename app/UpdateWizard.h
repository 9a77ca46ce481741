#pragma once
#include "PackageInstaller.h"
#include "UpdateCheck.h"

#include <QDialog>
#include <QNetworkAccessManager>

class QLabel;
class QProgressBar;
class QPushButton;

// Checks for a newer version as soon as it opens, downloads the package on request, and
// offers to install it only when its SHA-256 matches the update control file; once
// installed, offers to restart the program.
class UpdateWizard : public QDialog {
    Q_OBJECT
public:
    UpdateWizard(const QUrl& controlFile, const QString& ownVersion, const QString& downloadFolder, QWidget* parent);

    // Where the verified package was saved; empty until then.
    const QString& packagePath() const { return FPackagePath; }
    // The user asked to restart into the installed update.
    bool restartAsked() const { return FRestartAsked; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void checked();
    void download();
    void downloaded(QNetworkReply* reply);
    void install();
    void installed(PackageInstaller::Outcome outcome, const QString& text);

    UpdateCheck FCheck;
    QNetworkAccessManager FNetwork;
    QString FDownloadFolder;
    PackageInstaller FInstaller;
    QString FPackagePath;
    bool FStarted = false;
    bool FRestartAsked = false;
    QLabel* FStateLabel;
    QProgressBar* FDownloadGauge;
    QPushButton* FDownloadButton;
    QPushButton* FInstallButton;
};

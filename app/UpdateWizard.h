#pragma once
#include "UpdateCheck.h"

#include <QDialog>
#include <QNetworkAccessManager>

class QLabel;
class QProgressBar;
class QPushButton;

// Checks for a newer version as soon as it opens, downloads the package on request, and
// offers to open it only when its SHA-256 matches the update control file.
class UpdateWizard : public QDialog {
    Q_OBJECT
public:
    UpdateWizard(const QUrl& controlFile, const QString& ownVersion, const QString& downloadFolder, QWidget* parent);

    // Where the verified package was saved; empty until then.
    const QString& PackagePath() const { return FPackagePath; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void checked();
    void download();
    void downloaded(QNetworkReply* reply);
    void openPackage();

    UpdateCheck FCheck;
    QNetworkAccessManager FNetwork;
    QString FDownloadFolder;
    QString FPackagePath;
    bool FStarted = false;
    QLabel* lbState;
    QProgressBar* pbDownload;
    QPushButton* btnDownload;
    QPushButton* btnOpen;
};

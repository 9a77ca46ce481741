/*
 * Walks the user through an update. The check starts on the first show, and checked() enables
 * Download only for a newer version whose addresses pass packageTrusted. download() fetches the
 * package under a size cap. downloaded() compares its SHA-256 with the control file before saving
 * it under a name no existing file holds, and only then enables Install. install() hands the saved
 * path to PackageInstaller, and installed() offers a restart.
 */
#include "UpdateWizard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// Larger than any package of this program; an endless answer must not fill the memory.
constexpr qint64 largestPackage = 256 * 1024 * 1024;
constexpr const char* oversized = "oversized"; // marks a download stopped for its size

// The server's name for the package, unless it could hide or misplace the file.
QString packageName(const QUrl& url)
{
    // The first character may not be a dot, and no separator or space is allowed. So
    // "dir/pkg-1.deb" gives "pkg-1.deb", while ".hidden" or "pkg 1.deb" fall back to
    // "update-package".
    static const QRegularExpression plain("^[A-Za-z0-9_+-][A-Za-z0-9._+-]*$");
    const QString name = QFileInfo(url.path()).fileName();
    return plain.match(name).hasMatch() ? name : QString("update-package");
}

// A path in folder for name that no file holds yet: an earlier file is never replaced.
QString freePath(const QDir& folder, const QString& name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    QString candidate = name;
    // For example, with "pkg.deb" taken it tries "pkg-2.deb", then "pkg-3.deb". "pkg.tar.gz"
    // becomes "pkg.tar-2.gz", and a name with no suffix such as "update-package" becomes
    // "update-package-2".
    for (int n = 2; folder.exists(candidate); ++n)
        candidate = info.completeBaseName() + "-" + QString::number(n) + suffix;
    return folder.filePath(candidate);
}
} // namespace

UpdateWizard::UpdateWizard(const QUrl& controlFile, const QString& ownVersion, const QString& downloadFolder,
                           QWidget* parent)
    : QDialog(parent), FCheck(controlFile, ownVersion, this), FDownloadFolder(downloadFolder),
      FStateLabel(new QLabel("Checking for a newer version ...", this)), FDownloadGauge(new QProgressBar(this)),
      FDownloadButton(new QPushButton("Download", this)), FInstallButton(new QPushButton("Install", this))
{
    setObjectName("WebUpdateWizard1");
    setWindowTitle("Qs Revevovaru RAR32");
    FStateLabel->setObjectName("lbState");
    FStateLabel->setWordWrap(true);
    FStateLabel->setTextFormat(Qt::PlainText); // the server's description is not markup
    FStateLabel->setMinimumWidth(380);
    FDownloadGauge->setObjectName("pbDownload");
    FDownloadGauge->setRange(0, 100);
    FDownloadGauge->setValue(0);
    FDownloadButton->setObjectName("btnDownload");
    FDownloadButton->setEnabled(false);
    FInstallButton->setObjectName("btnInstall");
    FInstallButton->setEnabled(false);
    auto* closeButton = new QPushButton("Close", this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FDownloadButton);
    buttons->addWidget(FInstallButton);
    buttons->addWidget(closeButton);
    auto* page = new QVBoxLayout(this);
    page->addWidget(FStateLabel);
    page->addWidget(FDownloadGauge);
    page->addLayout(buttons);

    connect(&FCheck, &UpdateCheck::finished, this, &UpdateWizard::checked);
    connect(FDownloadButton, &QPushButton::clicked, this, &UpdateWizard::download);
    connect(FInstallButton, &QPushButton::clicked, this, &UpdateWizard::install);
    connect(&FInstaller, &PackageInstaller::finished, this, &UpdateWizard::installed);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void UpdateWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FStarted keeps a second showing of the dialog from checking again.
    if (!FStarted) {
        FStarted = true;
        FCheck.start();
    }
}

void UpdateWizard::checked()
{
    if (!FCheck.errorText().isEmpty()) {
        FStateLabel->setText("The update check failed: " + FCheck.errorText());
        return;
    }
    if (!FCheck.newVersionAvailable()) {
        FStateLabel->setText("This is the current version (the server offers " + FCheck.newVersionInfo() + ").");
        return;
    }
    QString text = "Version " + FCheck.newVersionInfo() + " is available.";
    const QString description = QString::fromStdString(FCheck.controlFile()->description);
    if (!description.isEmpty())
        text += "\n" + description;
    // The offer is still described, but Download stays disabled.
    if (!FCheck.packageTrusted()) {
        text += "\nIt cannot be downloaded: the update control file and the package must come over https.";
        FStateLabel->setText(text);
        return;
    }
    FStateLabel->setText(text);
    FDownloadButton->setEnabled(true);
}

void UpdateWizard::download()
{
    FDownloadButton->setEnabled(false);
    FStateLabel->setText("Downloading " + FCheck.packageUrl().toString() + " ...");
    QNetworkRequest request(FCheck.packageUrl());
    request.setTransferTimeout(UpdateCheck::TransferTimeoutMs);
    QNetworkReply* reply = FNetwork.get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // The cap is judged on bytes received, since total is -1 when the server sends no length.
        // In that case the gauge does not move. Otherwise, e.g. 50 of 200 bytes shows 25.
        if (received > largestPackage) {
            reply->setProperty(oversized, true);
            reply->abort();
        } else if (total > 0) {
            FDownloadGauge->setValue(static_cast<int>(received * 100 / total));
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { downloaded(reply); });
}

void UpdateWizard::downloaded(QNetworkReply* reply)
{
    reply->deleteLater();
    // Checked before the error, because abort() also ends the reply with an error; the size
    // message is the one worth showing.
    if (reply->property(oversized).toBool()) {
        FStateLabel->setText("The download was stopped: the package is larger than " +
                            QString::number(largestPackage / (1024 * 1024)) + " MB.");
        FDownloadButton->setEnabled(true);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        FStateLabel->setText("The download failed: " + reply->errorString());
        FDownloadButton->setEnabled(true);
        return;
    }
    const QByteArray package = reply->readAll();
    // Only a package that is exactly the one the control file names may be run.
    const QByteArray sha256 = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
    // toHex gives lower-case digits, matching the lower-cased checksum from the control file. A
    // mismatch leaves Download disabled.
    if (sha256 != QByteArray::fromStdString(FCheck.controlFile()->sha256)) {
        FStateLabel->setText("The package was refused: its SHA-256 does not match the update control file. "
                            "Nothing was saved.");
        return;
    }
    // QSaveFile writes to a temporary file and renames it only on commit(), so a failed write
    // leaves nothing under the final name.
    QSaveFile file(freePath(QDir(FDownloadFolder), packageName(FCheck.packageUrl())));
    // A relative folder would put the package wherever the program was started.
    if (!QDir::isAbsolutePath(FDownloadFolder) || !QDir().mkpath(FDownloadFolder) ||
        !file.open(QIODevice::WriteOnly) || file.write(package) != package.size() || !file.commit()) {
        FStateLabel->setText("The package could not be saved in " + FDownloadFolder + ".");
        return;
    }
    FDownloadGauge->setValue(100);
    FPackagePath = file.fileName();
    FStateLabel->setText("The package is verified and saved as " + FPackagePath + ". Install it to update.");
    FInstallButton->setEnabled(true);
}

void UpdateWizard::install()
{
    FInstallButton->setEnabled(false);
    FStateLabel->setText("Installing " + FPackagePath + " ...");
    FInstaller.install(FPackagePath);
}

void UpdateWizard::installed(PackageInstaller::Outcome outcome, const QString& text)
{
    FStateLabel->setText(text);
    if (outcome == PackageInstaller::Outcome::Failed) {
        // Any outcome other than Installed or Failed shows only its text.
        FInstallButton->setEnabled(true); // another try, once whatever stopped it is mended
        return;
    }
    if (outcome != PackageInstaller::Outcome::Installed)
        return;
    auto* question = new QMessageBox(QMessageBox::Question, windowTitle(), text + " Restart the program now?",
                                     QMessageBox::Yes | QMessageBox::No, this);
    // open() does not block, and the box deletes itself when closed.
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question] {
        if (question->standardButton(question->clickedButton()) != QMessageBox::Yes)
            return;
        // Set before accept() so that it is already true when the dialog's result comes back.
        FRestartAsked = true;
        accept();
    });
    question->open();
}

/*
 * Fetches the update control file once and turns the reply into what UpdateWizard reads after
 * finished(): whether a newer version exists, the server's version text, the parsed file and an
 * error text. start() sends the request with a transfer timeout. replied() first clears the
 * earlier results, then fills them from the parsed file or the failure. packageUrl and
 * packageTrusted are derived from the stored URL and file.
 */
#include "UpdateCheck.h"

#include <QHostAddress>
#include <QNetworkReply>

namespace {
bool trustedUrl(const QUrl& url)
{
    if (url.scheme() == "https")
        return true;
    return url.scheme() == "http" && (url.host() == "localhost" || QHostAddress(url.host()).isLoopback());
}
} // namespace

UpdateCheck::UpdateCheck(const QUrl& controlFile, const QString& ownVersion, QObject* parent)
    : QObject(parent), FControlFileUrl(controlFile), FOwnVersion(ownVersion)
{
}

void UpdateCheck::start()
{
    QNetworkRequest request(FControlFileUrl);
    request.setTransferTimeout(TransferTimeoutMs);
    QNetworkReply* reply = FNetwork.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replied(reply); });
}

QUrl UpdateCheck::packageUrl() const
{
    // A relative package name resolves against the control file's folder, and an absolute one
    // replaces it.
    return FControlFile ? FControlFileUrl.resolved(QUrl(QString::fromStdString(FControlFile->package))) : QUrl();
}

bool UpdateCheck::packageTrusted() const { return trustedUrl(FControlFileUrl) && trustedUrl(packageUrl()); }

void UpdateCheck::replied(QNetworkReply* reply)
{
    reply->deleteLater();
    FNewVersionAvailable = false;
    FNewVersionInfo.clear();
    FControlFile.reset();
    if (reply->error() != QNetworkReply::NoError) {
        FErrorText = reply->errorString();
    } else if (auto file = parseUpdateControlFile(reply->readAll().toStdString())) {
        // The program's own version is always well formed, so only the server's can fail here.
        FNewVersionAvailable = compareVersions(file->version, FOwnVersion.toStdString()).value_or(0) > 0;
        FNewVersionInfo = QString::fromStdString(file->version);
        FErrorText.clear();
        FControlFile = std::move(file);
    } else {
        FErrorText = "The update control file is not valid.";
    }
    emit finished();
}

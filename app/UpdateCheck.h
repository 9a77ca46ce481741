#pragma once
#include "UpdateControlFile.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <optional>

class QNetworkReply;

// Asks the update server whether a version newer than this program's exists, by fetching
// the update control file once. Runs on the main thread's event loop; finished() follows
// every outcome, failures included.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(const QUrl& controlFile, const QString& ownVersion, QObject* parent);

    void start();

    bool newVersionAvailable() const { return FNewVersionAvailable; }
    // The server's version after a check that worked; empty when it failed.
    const QString& newVersionInfo() const { return FNewVersionInfo; }
    // What went wrong, for the user; empty after a check that worked.
    const QString& errorText() const { return FErrorText; }
    const std::optional<UpdateControlFile>& controlFile() const { return FControlFile; }
    // The package's address, resolved against the control file's.
    QUrl packageUrl() const;
    // Whether the package may be fetched: its checksum is only worth what the channel that
    // brought the control file is worth, so both addresses must be https (or this machine).
    bool packageTrusted() const;

    // A server that accepts the connection and then says nothing must not keep a transfer open.
    static constexpr int TransferTimeoutMs = 15000;

signals:
    void finished();

private:
    void replied(QNetworkReply* reply);

    QNetworkAccessManager FNetwork;
    QUrl FControlFileUrl;
    QString FOwnVersion;
    bool FNewVersionAvailable = false;
    QString FNewVersionInfo;
    QString FErrorText;
    std::optional<UpdateControlFile> FControlFile;
};

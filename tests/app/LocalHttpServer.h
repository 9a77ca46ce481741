#pragma once
#include <QByteArray>
#include <QMap>
#include <QTcpServer>
#include <QUrl>

// A small HTTP server on 127.0.0.1 that serves fixed bodies by path, on the test's own
// event loop; other paths get 404.
class LocalHttpServer {
public:
    LocalHttpServer();

    void serve(const QString& path, const QByteArray& body) { FBodies[path] = body; }
    QUrl url(const QString& path) const;
    int requests(const QString& path) const { return FRequests.value(path); }

private:
    void answer(QTcpSocket* socket);

    QTcpServer FServer;
    QMap<QString, QByteArray> FBodies;
    QMap<QString, int> FRequests;
};

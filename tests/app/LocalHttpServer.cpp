/*
 * Answers HTTP requests on a loopback port picked when it starts listening. The constructor wires
 * each new socket so its data reaches answer. answer gathers the request in a socket property
 * until the header ends, counts the path, and writes the stored body with 200 or "not here" with
 * 404, then closes. url builds addresses on the listening port, and serve and requests share the
 * body and count maps with answer.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>

LocalHttpServer::LocalHttpServer()
{
    FServer.listen(QHostAddress::LocalHost);
    QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QString("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path));
}

void LocalHttpServer::answer(QTcpSocket* socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    const QString path = QString::fromLatin1(request.split(' ').value(1));
    ++FRequests[path];
    const bool known = FBodies.contains(path);
    const QByteArray body = known ? FBodies[path] : QByteArray("not here");
    socket->write((known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                  QByteArray("Content-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: ") +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
}

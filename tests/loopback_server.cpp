/*
 * Serves HTML pages to the tests over a local TCP port. Serve registers a body by path, Hold marks
 * a path that is counted but never answered, and requests_ counts every path asked for. Accept
 * connects each new socket to Answer, which reads the request line once, writes a complete
 * response with Connection: close, and disconnects.
 */
#include "tests/loopback_server.h"

#include <QTcpSocket>

LoopbackServer::LoopbackServer() {
    // Listening without a port asks for any free one, so each server gets its own; Root reads the
    // port back.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackServer::Accept);
}

QUrl LoopbackServer::Root() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
}

// A later Serve for the same path replaces the earlier body.
void LoopbackServer::Serve(const QString& path, const QByteArray& html) { pages_[path] = html; }

void LoopbackServer::Hold(const QString& path) { held_.insert(path); }

void LoopbackServer::Accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Data may arrive in pieces; readyRead fires again, and Answer waits until a whole line is
        // there.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Enough of HTTP for a browser: one GET per connection, then close.
void LoopbackServer::Answer(QTcpSocket* socket) {
    // The property marks the socket answered, so the readyRead signals for the rest of the request
    // do nothing.
    if (!socket->canReadLine() || socket->property("answered").toBool()) return;
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = socket->readLine().split(' ');
    // The path is the second token, query included, such as "/after?c=false&p=null"; a line with
    // no second token is counted under an empty path.
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
    ++requests_[path];
    // Held paths are counted but get no reply, and their sockets stay open.
    if (held_.contains(path)) return;

    const bool found = pages_.contains(path);
    const QByteArray body = found ? pages_.value(path) : QByteArray("not found");
    socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                  QByteArray("Content-Type: text/html; charset=utf-8\r\nConnection: close\r\n") +
                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
}

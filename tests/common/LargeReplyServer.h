#pragma once
// An HTTP server on 127.0.0.1 that answers every request with a body of `total` bytes: a head,
// blanks, and a tail (by default a JSON reply padded inside a text), written as fast as the client
// reads; it counts what it managed to write before the client hung up.
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

class LargeReplyServer : public QObject {
public:
    LargeReplyServer(qint64 total, bool announceLength, QByteArray head = "{\"ec\":200,\"data\":{\"pad\":\"",
                     QByteArray tail = "\"}}")
        : _total(total), _announce(announceLength), _head(std::move(head)), _tail(std::move(tail))
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = _server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    if (onAnswer)
                        onAnswer();
                    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                    head += _announce ? "Content-Length: " + QByteArray::number(_total) + "\r\n"
                                      : QByteArray("Connection: close\r\n");
                    s->write(head + "\r\n");
                    feed(s);
                });
                connect(s, &QTcpSocket::bytesWritten, s, [this, s] { feed(s); });
            }
        });
    }
    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort()); }
    qint64 sent() const { return _sent; }
    // Called when a request has come in, before it is answered.
    std::function<void()> onAnswer;

private:
    void feed(QTcpSocket *s)
    {
        while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 1024 * 1024 && _sent < _total) {
            QByteArray chunk;
            if (_sent == 0)
                chunk = _head;
            const qint64 room = _total - _sent - chunk.size() - _tail.size();
            chunk += QByteArray(int(qBound(qint64(0), room, qint64(256 * 1024))), ' ');
            if (_sent + chunk.size() + _tail.size() == _total)
                chunk += _tail;
            const qint64 written = s->write(chunk);
            if (written < 0)
                return;
            _sent += written;
        }
        if (_sent >= _total && !_announce)
            s->disconnectFromHost();
    }
    QTcpServer _server;
    qint64 _total;
    bool _announce;
    QByteArray _head;
    QByteArray _tail;
    qint64 _sent = 0;
};

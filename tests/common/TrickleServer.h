#pragma once
// An HTTP server on 127.0.0.1 that answers every request with its status line and headers at
// once and then one byte of the body per tick: for ever (a reply that never idles out), or, given
// a number of ticks, until a complete reply {"ec":200,"data":{}} is in after that many ticks.
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class TrickleServer : public QObject {
public:
    explicit TrickleServer(int tickMs = 50, int ticksUntilDone = -1, QObject *parent = nullptr)
        : QObject(parent), _ticksUntilDone(ticksUntilDone)
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = _server.nextPendingConnection()) {
                ++_connections;
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    const qint64 length = _ticksUntilDone < 0 ? 100000 : 1 + _ticksUntilDone + kTail.size();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(length) + "\r\n\r\n{");
                });
                _sockets.append(s);
            }
        });
        _tick.setInterval(tickMs);
        connect(&_tick, &QTimer::timeout, this, [this] {
            for (const QPointer<QTcpSocket> &s : _sockets) {
                if (!s || !s->property("answered").toBool() || s->state() != QAbstractSocket::ConnectedState)
                    continue;
                const int ticks = s->property("ticks").toInt();
                s->setProperty("ticks", ticks + 1);
                if (_ticksUntilDone < 0 || ticks < _ticksUntilDone)
                    s->write(" ");
                else if (ticks == _ticksUntilDone)
                    s->write(kTail);
            }
        });
        _tick.start();
    }
    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort()); }
    int connections() const { return _connections; }

private:
    static inline const QByteArray kTail = QByteArrayLiteral("\"ec\":200,\"data\":{}}");
    QTcpServer _server;
    QTimer _tick;
    QList<QPointer<QTcpSocket>> _sockets;
    int _connections = 0;
    int _ticksUntilDone;
};

#pragma once
// An HTTP server on 127.0.0.1 that answers every request with its status line and headers at
// once and then one byte of the body per tick, for ever: a reply that never idles out.
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class TrickleServer : public QObject {
public:
    explicit TrickleServer(int tickMs = 50, QObject *parent = nullptr) : QObject(parent)
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = _server.nextPendingConnection()) {
                ++_connections;
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    if (s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{");
                });
                _sockets.append(s);
            }
        });
        _tick.setInterval(tickMs);
        connect(&_tick, &QTimer::timeout, this, [this] {
            for (const QPointer<QTcpSocket> &s : _sockets)
                if (s && s->property("answered").toBool() && s->state() == QAbstractSocket::ConnectedState)
                    s->write(" ");
        });
        _tick.start();
    }
    bool listen() { return _server.listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_server.serverPort()); }
    int connections() const { return _connections; }

private:
    QTcpServer _server;
    QTimer _tick;
    QList<QPointer<QTcpSocket>> _sockets;
    int _connections = 0;
};

#include "core/network/OneShotPageServer.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTcpSocket>

namespace {
// A request line with headers longer than this is no browser's GET of the page.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;
// A connection that has not sent a whole request by then is dropped.
constexpr int kRequestTimeoutMs = 10 * 1000;
// Time the one answer has to go out once the port is closed.
constexpr int kFlushMs = 10 * 1000;

// 256 random bits, URL-safe.
QByteArray randomToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
} // namespace

OneShotPageServer *OneShotPageServer::start(const QByteArray &html, int lifetimeMs)
{
    auto *server = new OneShotPageServer(html, lifetimeMs, QCoreApplication::instance());
    if (!server->m_server.listen(QHostAddress::LocalHost, 0)) {
        delete server;
        return nullptr;
    }
    server->m_lifetime.start();
    return server;
}

OneShotPageServer::OneShotPageServer(const QByteArray &html, int lifetimeMs, QObject *parent)
    : QObject(parent), m_html(html), m_path('/' + randomToken())
{
    connect(&m_server, &QTcpServer::newConnection, this, &OneShotPageServer::onConnections);
    m_lifetime.setSingleShot(true);
    m_lifetime.setInterval(lifetimeMs);
    connect(&m_lifetime, &QTimer::timeout, this, &OneShotPageServer::stop);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &OneShotPageServer::stop);
}

OneShotPageServer::~OneShotPageServer()
{
    // The sockets are the server's children and go with it; none may call back into this object
    // while it is half destroyed.
    for (QTcpSocket *s : m_server.findChildren<QTcpSocket *>())
        disconnect(s, nullptr, this, nullptr);
    m_server.close();
}

QUrl OneShotPageServer::url() const
{
    return QUrl(
        QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(m_path)));
}

void OneShotPageServer::stop()
{
    finish(nullptr);
}

void OneShotPageServer::onConnections()
{
    while (QTcpSocket *s = m_server.nextPendingConnection()) {
        if (m_finished) {
            s->abort();
            s->deleteLater();
            continue;
        }
        m_requests.insert(s, QByteArray());
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { drop(s); });
        QTimer::singleShot(kRequestTimeoutMs, s, [this, s] { drop(s); });
    }
}

void OneShotPageServer::onReadyRead(QTcpSocket *socket)
{
    const auto it = m_requests.find(socket);
    if (it == m_requests.end())
        return;
    QByteArray &request = it.value();
    request += socket->readAll();
    // Answer only once the whole head is in: closing with unread bytes would reset the
    // connection and could lose the answer.
    if (!request.contains("\r\n\r\n")) {
        if (request.size() > kMaxRequestBytes)
            answer(socket, false);
        return;
    }
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const bool found = !m_finished && line.size() == 3 && line[0] == "GET" && line[1] == m_path &&
                       line[2].startsWith("HTTP/1.");
    answer(socket, found);
    if (found)
        finish(socket);
}

void OneShotPageServer::answer(QTcpSocket *socket, bool found)
{
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const QByteArray body = found ? m_html : QByteArrayLiteral("Not Found");
    QByteArray head =
        found ? QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n")
              : QByteArrayLiteral("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\n");
    // The browser keeps no copy of the page, and the board gets no address of it.
    head += "Content-Length: " + QByteArray::number(body.size()) +
            "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
}

void OneShotPageServer::finish(QTcpSocket *keep)
{
    m_finished = true;
    m_server.close();
    m_lifetime.stop();
    m_html.clear();
    const QList<QTcpSocket *> sockets = m_requests.keys();
    for (QTcpSocket *s : sockets)
        if (s != keep)
            drop(s);
    if (m_requests.isEmpty())
        deleteLater();
    else
        QTimer::singleShot(kFlushMs, this, &OneShotPageServer::stop);
}

void OneShotPageServer::drop(QTcpSocket *socket)
{
    if (!m_requests.remove(socket))
        return;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
    if (m_finished && m_requests.isEmpty())
        deleteLater();
}

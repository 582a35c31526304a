#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

// Hands one generated page to the system browser without writing it to disk. Sandboxed browsers
// (snap, Flatpak) cannot read the program's hidden folders, but they all reach 127.0.0.1. The page
// is served once, on a free loopback port, at a random path that only the opened address holds:
// a GET of that path answers 200 with the page, anything else 404. The server stops after it has
// served the page, after its time limit, or when the application quits, and then deletes itself.
class OneShotPageServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultLifetimeMs = 2 * 60 * 1000;

    // Listens at once; null when no port could be opened. The server is a child of the application.
    static OneShotPageServer *start(const QByteArray &html, int lifetimeMs = kDefaultLifetimeMs);
    ~OneShotPageServer() override;

    // http://127.0.0.1:<port>/<token>
    QUrl url() const;
    bool isListening() const { return m_server.isListening(); }
    // Stops at once: no more connections, open ones dropped; the object deletes itself.
    void stop();

private:
    OneShotPageServer(const QByteArray &html, int lifetimeMs, QObject *parent);
    void onConnections();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, bool found);
    // Closes the port and drops every connection but `keep`, whose answer is still going out.
    void finish(QTcpSocket *keep);
    void drop(QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_html;
    QByteArray m_path;
    QTimer m_lifetime;
    // Open connections and what each has sent of its request so far.
    QHash<QTcpSocket *, QByteArray> m_requests;
    bool m_finished = false;
};

/*
 * Stores uploaded files in memory and serves them back over its own HTTP listener, while the API
 * server issues the tokens that uploads must carry. A token request records a token, the form post
 * is parsed and checked against the recorded tokens, and accepted bytes land in one map that the
 * image route, the server's picture store and the test accessors read. Tests steer it with failure
 * and hold switches; held uploads are judged only when released. start() opens the listener and
 * attach() connects to the API server, so the full round trip needs both calls.
 */
#pragma once
// Object storage next to the fake server, for every upload (pictures, import files):
// "common/uploadtoken" hands out a token per user, the form upload at uploadUrl() checks it and
// keeps the file's bytes under the form's key,
// and the image host at imageHost() serves them back ("<key>!webporigin" and "<key>!webpsmall240"
// both answer the stored bytes). attach() puts the token action in front of the server's own.
#include "fakeserver/FakeServer.h"

#include <QHash>
#include <QHttpServer>
#include <QHttpServerResponder>
#include <QSet>
#include <list>

// The routes and the callbacks given to the server capture this object, so it must stay alive and
// in place for as long as either may call them.
class PictureHandlers {
public:
    explicit PictureHandlers(FakeServer &server) : m_server(server) {}

    // Listens on the port asked for when it is free, else on a free one.
    bool start(quint16 port = 0)
    {
        m_http.route(QStringLiteral("/upload"),
                     [this](const QHttpServerRequest &req, QHttpServerResponder &&r) { onUpload(req, std::move(r)); });
        m_http.route(QStringLiteral("/img/<arg>"), [this](const QString &name, const QHttpServerRequest &,
                                                          QHttpServerResponder &&r) { onImage(name, std::move(r)); });
        // listen() returns 0 on failure, so a taken port falls through to the second call, where
        // port 0 lets the system choose.
        m_port = port != 0 ? m_http.listen(QHostAddress::LocalHost, port) : 0;
        if (m_port == 0)
            m_port = m_http.listen(QHostAddress::LocalHost, 0);
        return m_port != 0;
    }
    quint16 port() const { return m_port; }
    void attach()
    {
        // Uploaded covers are shown from the server's picture host.
        m_server.setPictureStore([this](const QString &key) -> std::optional<QByteArray> {
            // Returning nullopt keeps a missing key distinct from a stored file of zero bytes.
            if (!m_objects.contains(key))
                return std::nullopt;
            ++imageReads;
            return m_objects.value(key);
        });
        m_server.addHandler([this](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            if (r.ctrl != QLatin1String("common") || r.act != QLatin1String("uploadtoken"))
                return std::nullopt;
            // Counted before the failure switch is looked at, so refused token requests are
            // included.
            ++tokenRequests;
            if (failTokens)
                return FakeServer::Handled::failure(500, QStringLiteral("token error"));
            // The counter keeps tokens distinct even for one user: with the counter at 0, user u1
            // gets upt-u1-1 and then upt-u1-2.
            const QString token = QStringLiteral("upt-%1-%2").arg(r.field(QStringLiteral("uid"))).arg(++m_counter);
            m_tokens.insert(token);
            return FakeServer::Handled::ok(nlohmann::ordered_json::object({{"v", token.toStdString()}}));
        });
    }

    // What outlives a restart: the stored files (base64) and the token counter.
    nlohmann::ordered_json state() const
    {
        // Starts as an explicit object so an empty store is saved as {} and not null. Base64 is
        // needed because JSON strings cannot hold arbitrary bytes.
        nlohmann::ordered_json objects = nlohmann::ordered_json::object();
        for (auto it = m_objects.cbegin(); it != m_objects.cend(); ++it)
            objects[it.key().toStdString()] = it.value().toBase64().toStdString();
        return nlohmann::ordered_json::object({{"objects", objects}, {"counter", m_counter}});
    }
    void restore(const nlohmann::ordered_json &st)
    {
        // A missing counter leaves the current one. Tokens are not part of the state, so those
        // from before a restart are refused, while the restored counter keeps new ones from
        // repeating them.
        m_counter = st.value("counter", m_counter);
        // The named copy must outlive the loop, since items() only refers to it. Restored files
        // are added to those already held, replacing equal keys.
        const nlohmann::ordered_json objects = st.value("objects", nlohmann::ordered_json::object());
        for (const auto &item : objects.items())
            m_objects.insert(QString::fromStdString(item.key()),
                             QByteArray::fromBase64(QByteArray::fromStdString(item.value().get<std::string>())));
    }

    // Holds a usable port only after start() has succeeded.
    QString uploadUrl() const { return QStringLiteral("http://127.0.0.1:%1/upload").arg(m_port); }
    QString imageHost() const { return QStringLiteral("http://127.0.0.1:%1/img/").arg(m_port); }

    // Forgets the tokens handed out (they are refused from then on).
    void revokeTokens() { m_tokens.clear(); }
    bool has(const QString &key) const { return m_objects.contains(key); }
    QByteArray object(const QString &key) const { return m_objects.value(key); }
    // Bypasses the token check, the upload counter and the saving of state.
    void put(const QString &key, const QByteArray &bytes) { m_objects.insert(key, bytes); }
    QStringList keys() const { return m_objects.keys(); }

    int tokenRequests = 0;
    int uploads = 0;        // accepted uploads
    int refused = 0;        // uploads refused (bad token, missing part, failure asked for)
    int imageReads = 0;
    bool failTokens = false;
    // Used up when an upload is answered, not when it arrives, so held uploads consume it in
    // release().
    int failNextUploads = 0;        // the next n uploads answer an error
    // Setting this back to false by hand leaves the waiting uploads unanswered; only release()
    // drains them.
    bool holdUploads = false;       // uploads wait until release()
    int maxConcurrent = 0;          // the most uploads held at once

    // Answers every held upload.
    void release()
    {
        // Cleared first so that later uploads are answered at once. The list is then moved out,
        // and held uploads are answered in order of arrival against the tokens and failure count
        // of this moment.
        holdUploads = false;
        auto held = std::move(m_held);
        m_held.clear();
        for (auto &h : held)
            answer(h.body, h.contentType, std::move(h.responder));
    }
    int heldCount() const { return int(m_held.size()); }

private:
    // Keeps its own body and content type because the request is only available during the route
    // callback; the responder is moved in so the reply can be sent later.
    struct Held {
        QByteArray body;
        QByteArray contentType;
        QHttpServerResponder responder;
    };

    static QByteArray headerOf(const QHttpServerRequest &req, const QByteArray &name)
    {
        for (const auto &h : req.headers())
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }

    // name -> (filename, bytes) of a multipart form.
    static QHash<QString, QByteArray> parseForm(const QByteArray &body, const QByteArray &contentType)
    {
        // Maps each field name to its content alone; the filename is dropped and a repeated field
        // keeps its last value. Without a boundary the form stays empty, which answer() refuses.
        QHash<QString, QByteArray> out;
        const int b = contentType.indexOf("boundary=");
        if (b < 0)
            return out;
        QByteArray boundary = contentType.mid(b + 9);
        if (boundary.startsWith('"'))
            boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
        const QByteArray delim = "--" + boundary;
        qsizetype pos = body.indexOf(delim);
        while (pos >= 0) {
            pos += delim.size();
            if (body.mid(pos, 2) == "--")
                break;
            // A part counts only when another delimiter follows it, so a truncated last part is
            // dropped.
            const qsizetype next = body.indexOf(delim, pos);
            if (next < 0)
                break;
            QByteArray part = body.mid(pos, next - pos);
            // Exactly one line break is cut at each end, as these belong to the delimiters; a
            // file's own trailing newline survives.
            if (part.startsWith("\r\n"))
                part = part.mid(2);
            if (part.endsWith("\r\n"))
                part.chop(2);
            // Only the first blank line separates headers from content, so the file's bytes may
            // contain more.
            const qsizetype split = part.indexOf("\r\n\r\n");
            if (split >= 0) {
                const QByteArray head = part.left(split);
                // The searched text is 6 characters long: for name="key" the value starts at n + 6
                // and has end - n - 6 = 3 characters.
                const int n = head.indexOf("name=\"");
                if (n >= 0) {
                    const int end = head.indexOf('"', n + 6);
                    out.insert(QString::fromUtf8(head.mid(n + 6, end - n - 6)), part.mid(split + 4));
                }
            }
            pos = next;
        }
        return out;
    }

    void onUpload(const QHttpServerRequest &req, QHttpServerResponder &&r)
    {
        if (holdUploads) {
            m_held.push_back(Held{req.body(), headerOf(req, "Content-Type"), std::move(r)});
            maxConcurrent = qMax(maxConcurrent, int(m_held.size()));
            return;
        }
        answer(req.body(), headerOf(req, "Content-Type"), std::move(r));
    }

    void answer(const QByteArray &body, const QByteArray &contentType, QHttpServerResponder &&r)
    {
        const QHash<QString, QByteArray> form = parseForm(body, contentType);
        const QString token = QString::fromUtf8(form.value(QStringLiteral("token")));
        const QString key = QString::fromUtf8(form.value(QStringLiteral("key")));
        // Checked before the token, so a requested failure is spent even on an upload that would
        // be refused anyway.
        if (failNextUploads > 0) {
            --failNextUploads;
            ++refused;
            r.write(QByteArray("{\"error\":\"failed\"}"), "application/json",
                    QHttpServerResponder::StatusCode::InternalServerError);
            return;
        }
        // The file part must be present but may be empty. Tokens are not used up, so one token
        // serves several uploads until revoked.
        if (!m_tokens.contains(token) || key.isEmpty() || !form.contains(QStringLiteral("file"))) {
            ++refused;
            r.write(QByteArray("{\"error\":\"bad token\"}"), "application/json",
                    QHttpServerResponder::StatusCode::Unauthorized);
            return;
        }
        ++uploads;
        m_objects.insert(key, form.value(QStringLiteral("file")));
        // State is saved before the reply, so a client that sees success finds its file already
        // included.
        m_server.saveState();
        r.write(QStringLiteral("{\"key\":\"%1\",\"hash\":\"h\"}").arg(key).toUtf8(), "application/json",
                QHttpServerResponder::StatusCode::Ok);
    }

    void onImage(const QString &name, QHttpServerResponder &&r)
    {
        // Counts misses too, unlike the picture store callback, which counts only files found.
        ++imageReads;
        QString key = QUrl::fromPercentEncoding(name.toUtf8());
        // The style suffix is cut off: in cover.jpg!webpsmall240 the mark is at index 9, leaving
        // cover.jpg.
        const qsizetype bang = key.indexOf(QLatin1Char('!'));
        if (bang >= 0)
            key = key.left(bang);
        if (!m_objects.contains(key)) {
            r.write(QByteArray("missing"), "text/plain", QHttpServerResponder::StatusCode::NotFound);
            return;
        }
        r.write(m_objects.value(key), "image/jpeg", QHttpServerResponder::StatusCode::Ok);
    }

    FakeServer &m_server;
    QHttpServer m_http;
    quint16 m_port = 0;
    QSet<QString> m_tokens;
    QHash<QString, QByteArray> m_objects;
    std::list<Held> m_held;
    int m_counter = 0;
};

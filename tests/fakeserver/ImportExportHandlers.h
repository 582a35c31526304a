#pragma once
// The export pages, the import actions and a local object storage, kept by the test.
// - "export"/"fetchlist": the bills of exportBills, pageSize a page, "hasmore" 1 while more
//   follow; failPage answers that page with an error; endless keeps "hasmore" 1 for ever (pages
//   past the bills are empty).
// - "import"/"platforms", "packs", "deletepack", "submitfile", "confirmresult": platforms and
//   packs are lists the test sets; submitfile answers nextPack (or the repeat answer 8888 with
//   the inner code 8001 when repeatNext is set); confirmresult answers confirmCates.
// - The object storage: a form upload (token, key, file) to uploadUrl() answers {"key": key}
//   and keeps the file's bytes; failUpload answers 500.
// attach() puts the actions in front of the server's own handling.
#include "fakeserver/FakeServer.h"

#include <QHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <optional>

class ImportExportHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit ImportExportHandlers(FakeServer &server) : m_server(server) {}

    json exportBills = json::array();
    int pageSize = 2;
    std::optional<qint64> failPage;
    bool endless = false;

    json platforms = json::array();
    json packs = json::array();
    json nextPack = json::object();
    bool repeatNext = false;
    std::optional<QString> error8888Text; // the "em" of a code-8888 answer instead of the repeat one
    json confirmCates = json::array();
    std::optional<qint64> failNextConfirm;

    // Object storage
    bool failUpload = false;
    QHash<QString, QByteArray> stored; // key -> bytes
    QList<QByteArray> uploadBodies;    // every upload's raw form body

    bool startStorage()
    {
        m_storage.route(QStringLiteral("/"), [this](const QHttpServerRequest &req, QHttpServerResponder &&r) {
            uploadBodies << req.body();
            if (failUpload) {
                r.write(QByteArray("{}"), "application/json", QHttpServerResponder::StatusCode::InternalServerError);
                return;
            }
            const QString key = formField(req.body(), "key");
            stored.insert(key, formFile(req.body()));
            r.write(QByteArray(json({{"key", key.toStdString()}, {"hash", "h"}}).dump().c_str()), "application/json",
                    QHttpServerResponder::StatusCode::Ok);
        });
        m_storagePort = m_storage.listen(QHostAddress::LocalHost, 0);
        return m_storagePort != 0;
    }
    QString uploadUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_storagePort); }

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
    }

    static json bill(qint64 id, qint64 type, double money, qint64 time, const char *remark)
    {
        json b = json::object();
        b["id"] = id;
        b["type"] = type;
        b["money"] = money;
        b["time"] = time;
        b["remark"] = remark;
        b["category"] = json::object({{"id", 11}, {"name", "餐饮"}});
        b["bookid"] = 7;
        b["userid"] = "u1";
        return b;
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const QString key = r.ctrl + QLatin1Char('/') + r.act;
        FakeServer::Handled h;
        if (key == QLatin1String("export/fetchlist")) {
            const qint64 page = r.field(QStringLiteral("page")).toLongLong();
            if (failPage && *failPage == page)
                return error(500, QStringLiteral("出错了"));
            json list = json::array();
            for (qint64 i = page * pageSize; i < qint64(exportBills.size()) && i < (page + 1) * pageSize; ++i)
                list.push_back(exportBills[size_t(i)]);
            h.data["list"] = list;
            h.data["hasmore"] = endless || (page + 1) * pageSize < qint64(exportBills.size()) ? 1 : 0;
            return h;
        }
        if (key == QLatin1String("import/platforms") || key == QLatin1String("import/packs")) {
            h.data["list"] = r.act == QLatin1String("platforms") ? platforms : packs;
            return h;
        }
        if (key == QLatin1String("import/deletepack")) {
            const qint64 id = r.field(QStringLiteral("did")).toLongLong();
            json kept = json::array();
            for (const json &p : packs)
                if (p.value("id", qint64(0)) != id)
                    kept.push_back(p);
            packs = kept;
            return h;
        }
        if (key == QLatin1String("import/submitfile")) {
            if (error8888Text)
                return error(8888, *error8888Text);
            if (repeatNext) {
                repeatNext = false;
                return error(8888, QString::fromStdString(json({{"code", 8001}, {"msg", "重复导入"}}).dump()));
            }
            h.data["pack"] = nextPack;
            return h;
        }
        if (key == QLatin1String("import/confirmresult")) {
            if (failNextConfirm) {
                const qint64 code = *failNextConfirm;
                failNextConfirm.reset();
                return error(code, QStringLiteral("确认失败"));
            }
            h.data["cates"] = confirmCates;
            return h;
        }
        return std::nullopt;
    }

private:
    static std::optional<FakeServer::Handled> error(qint64 code, const QString &em)
    {
        FakeServer::Handled h;
        h.ec = code;
        h.em = em;
        return h;
    }
    // The value of a plain field of a multipart form.
    static QString formField(const QByteArray &body, const char *name)
    {
        const QByteArray marker = QByteArray("name=\"") + name + "\"\r\n\r\n";
        const qsizetype at = body.indexOf(marker);
        if (at < 0)
            return QString();
        const qsizetype start = at + marker.size();
        return QString::fromUtf8(body.mid(start, body.indexOf("\r\n", start) - start));
    }
    static QByteArray formFile(const QByteArray &body)
    {
        const qsizetype at = body.indexOf("name=\"file\"");
        if (at < 0)
            return QByteArray();
        const qsizetype start = body.indexOf("\r\n\r\n", at) + 4;
        const qsizetype end = body.indexOf("\r\n--", start);
        return body.mid(start, end - start);
    }

    FakeServer &m_server;
    QHttpServer m_storage;
    quint16 m_storagePort = 0;
};

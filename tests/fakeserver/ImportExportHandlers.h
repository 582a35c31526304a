#pragma once
// The export pages and the import actions, kept by the test.
// - "export"/"fetchlist": the bills of exportBills, pageSize a page, "hasmore" 1 while more
//   follow; failPage answers that page with an error; endless keeps "hasmore" 1 for ever (pages
//   past the bills are empty); a "date" range or "types" list in "flts" narrows the bills.
// - "import"/"platforms", "packs", "deletepack", "submitfile", "confirmresult": platforms and
//   packs are lists the test sets; submitfile answers nextPack (or the repeat answer 8888 with
//   the inner code 8001 when repeatNext is set); confirmresult answers confirmCates, and an
//   import answer ("v" 1) books the pack's listed bills into the server's bills, in the book the
//   file was sent for.
// The import file goes up to the shared object storage of PictureHandlers.
// attach() puts the actions in front of the server's own handling.
#include "fakeserver/FakeServer.h"

#include <climits>
#include <functional>
#include <optional>

class ImportExportHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit ImportExportHandlers(FakeServer &server) : m_server(server) {}

    json exportBills = json::array();
    bool serverExport = false; // leave "export/fetchlist" to the server's stored bills (the app)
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
    // When set, makes the pack of each sent file instead of nextPack, and a confirmed pack joins
    // the pack list (the app).
    std::function<json(const FakeServer::Request &)> makePack;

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
        const QString key = r.ctrlAct();
        FakeServer::Handled h;
        if (key == QLatin1String("export/fetchlist") && !serverExport) {
            const qint64 page = r.field(QStringLiteral("page")).toLongLong();
            if (failPage && *failPage == page)
                return FakeServer::Handled::failure(500, QStringLiteral("出错了"));
            const json bills = filtered(r.field(QStringLiteral("flts")));
            json list = json::array();
            for (qint64 i = page * pageSize; i < qint64(bills.size()) && i < (page + 1) * pageSize; ++i)
                list.push_back(bills[size_t(i)]);
            h.data["list"] = list;
            h.data["hasmore"] = endless || (page + 1) * pageSize < qint64(bills.size()) ? 1 : 0;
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
                if (FakeServer::intOf(p, "id", 0) != id)
                    kept.push_back(p);
            packs = kept;
            return h;
        }
        if (key == QLatin1String("import/submitfile")) {
            if (error8888Text)
                return FakeServer::Handled::failure(8888, *error8888Text);
            if (repeatNext) {
                repeatNext = false;
                return FakeServer::Handled::failure(8888, QString::fromStdString(json({{"code", 8001}, {"msg", "重复导入"}}).dump()));
            }
            const json pack = makePack ? makePack(r) : nextPack;
            h.data["pack"] = pack;
            m_pendingPack = pack;
            m_pendingBills = pack.value("billlist", json::array());
            for (json &b : m_pendingBills) {
                b["bookid"] = r.field(QStringLiteral("bookid")).toLongLong();
                b["userid"] = r.field(QStringLiteral("uid")).toStdString();
                b["status"] = 1;
            }
            return h;
        }
        if (key == QLatin1String("import/confirmresult")) {
            if (failNextConfirm) {
                const qint64 code = *failNextConfirm;
                failNextConfirm.reset();
                return FakeServer::Handled::failure(code, QStringLiteral("确认失败"));
            }
            if (r.field(QStringLiteral("v")) == QLatin1String("1")) {
                for (const json &b : m_pendingBills)
                    m_server.bills()[std::to_string(FakeServer::intOf(b, "id", 0))] = b;
                if (makePack)
                    packs.push_back(m_pendingPack);
            }
            m_pendingBills = json::array();
            h.data["cates"] = confirmCates;
            return h;
        }
        return std::nullopt;
    }

private:
    json m_pendingBills = json::array();
    json m_pendingPack = json::object();
    // exportBills narrowed by the "date" range (seconds "start,end") and the "types" list of flts.
    json filtered(const QString &flts) const
    {
        if (flts.isEmpty())
            return exportBills;
        const json f = json::parse(flts.toStdString());
        qint64 from = LLONG_MIN, to = LLONG_MAX;
        if (f.contains("date")) {
            const QStringList range = QString::fromStdString(f["date"].get<std::string>()).split(QLatin1Char(','));
            if (range.size() == 2) {
                from = range.at(0).toLongLong();
                to = range.at(1).toLongLong();
            }
        }
        QList<qint64> types;
        if (f.contains("types"))
            for (const QString &t : QString::fromStdString(f["types"].get<std::string>()).split(QLatin1Char(',')))
                types << t.toLongLong();
        json out = json::array();
        for (const json &b : exportBills) {
            const qint64 time = FakeServer::intOf(b, "time", 0);
            if (time < from || time > to)
                continue;
            if (!types.isEmpty() && !types.contains(-1) && !types.contains(FakeServer::intOf(b, "type", 0)))
                continue;
            out.push_back(b);
        }
        return out;
    }
    FakeServer &m_server;
};

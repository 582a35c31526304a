#pragma once
// The book actions of the server over its books and members, with the server's permission
// rules: only the owner deletes, hides, clears, invites and removes; a member may quit; an
// invitation code has 8 digits and lasts five minutes. A list names the account's default book
// (id -1) first, tells a member which books it joined ("memberid") and counts the members. attach() puts them in front of the server's own
// handling; "submit", "copy", "members" and the type and cover lists are left to the server.
#include "utils/Clock.h"
#include "fakeserver/FakeServer.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <optional>

class BookHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit BookHandlers(FakeServer &server) : m_server(server) {}

    // The next answer of one action ("visible", "list", "clearbook", ...) is this code instead.
    QHash<QString, qint64> failNext;
    // How many times each action was asked.
    QHash<QString, int> calls;
    // Told of each bill a clear removes, before it goes (the accounts give back what it moved).
    std::function<void(const json &bill)> onBillCleared;
    struct Code {
        qint64 bookId;
        qint64 madeMs;
    };
    QHash<QString, Code> codes;
    qint64 nextCode = 40000000;
    static constexpr qint64 kCodeLifeMs = 5 * 60 * 1000;

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
    }

    static json book(qint64 id, const char *uid, const char *name, const char *cover = "--", qint64 visible = 1,
                     qint64 sort = 0, qint64 createtime = 1700000000)
    {
        json b = json::object();
        b["bookid"] = id;
        b["userid"] = uid;
        b["name"] = name;
        b["cover"] = cover;
        b["createtime"] = createtime;
        b["sort"] = sort;
        b["type"] = 1;
        b["visible"] = visible;
        b["membercount"] = 1;
        b["typename"] = "日常账本";
        return b;
    }
    // Adds a book owned by uid, its owner its only member.
    void addBook(const json &b)
    {
        m_server.books().push_back(b);
        m_server.members()[std::to_string(b["bookid"].get<qint64>())] = json::array({b["userid"]});
    }

    json *find(qint64 id)
    {
        for (json &b : m_server.books())
            if (FakeServer::intOf(b, "bookid", 0) == id)
                return &b;
        return nullptr;
    }
    json &membersOf(qint64 id) { return m_server.members()[std::to_string(id)]; }
    bool isMember(qint64 id, const std::string &uid)
    {
        for (const json &m : membersOf(id))
            if (m == uid)
                return true;
        return false;
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const bool bookModule = r.ctrl == QLatin1String("book");
        const bool clear = r.ctrl == QLatin1String("data") && r.act == QLatin1String("clearbook");
        if (!bookModule && !clear)
            return std::nullopt;
        const QString act = r.act;
        calls[act] += 1;
        if (failNext.contains(act))
            return FakeServer::Handled::failure(failNext.take(act), QStringLiteral("服务器出错了"));
        const std::string uid = r.field(QStringLiteral("uid")).toStdString();
        const qint64 bookId = num(r.field(QStringLiteral("bookid")), -1);
        if (clear) {
            // Everyone owns their default book (-1): its bills are their own ones without a book.
            json *b = find(bookId);
            if (bookId != -1 && (!b || (*b)["userid"] != uid))
                return FakeServer::Handled::failure(1003, QStringLiteral("只有账本拥有者才能清除账单"));
            const qint64 start = num(r.field(QStringLiteral("start")), 0), end = num(r.field(QStringLiteral("end")), 0);
            json &bills = m_server.bills();
            for (auto it = bills.begin(); it != bills.end();) {
                const qint64 t = FakeServer::intOf(*it, "time", 0);
                const bool inBook = bookId == -1
                    ? (!it->contains("bookid") || (*it)["bookid"] == json(-1) || (*it)["bookid"].is_null())
                        && it->value("userid", std::string()) == uid
                    : FakeServer::intOf(*it, "bookid", 0) == bookId;
                if (inBook && t >= start && t <= end) {
                    if (onBillCleared)
                        onBillCleared(*it);
                    it = bills.erase(it);
                } else
                    ++it;
            }
            return FakeServer::Handled::ok(json::object());
        }
        if (act == QLatin1String("list")) {
            const qint64 t = num(r.field(QStringLiteral("t")), -1);
            json list = json::array();
            // The account's default book first, as the real server lists it; it is never hidden.
            if (t == -1 || t == 1)
                list.push_back(m_server.defaultBook(uid));
            for (const json &b : m_server.books()) {
                const qint64 id = FakeServer::intOf(b, "bookid", 0);
                const bool owner = b["userid"] == uid;
                if (!owner && !isMember(id, uid))
                    continue;
                if (t != -1 && FakeServer::intOf(b, "visible", 1) != t)
                    continue;
                json out = b;
                if (!owner)
                    out["memberid"] = uid;
                out["membercount"] = qint64(membersOf(id).size());
                list.push_back(out);
            }
            return FakeServer::Handled::list(list);
        }
        if (act == QLatin1String("delete")) {
            json *b = find(bookId);
            if (!b)
                return FakeServer::Handled::failure(1004, QStringLiteral("账本不存在"));
            if ((*b)["userid"] != uid)
                return FakeServer::Handled::failure(1003, QStringLiteral("不能删除他人账本"));
            json &books = m_server.books();
            for (auto it = books.begin(); it != books.end(); ++it)
                if (FakeServer::intOf(*it, "bookid", 0) == bookId) {
                    books.erase(it);
                    break;
                }
            m_server.members().erase(std::to_string(bookId));
            return FakeServer::Handled::ok(json::object());
        }
        if (act == QLatin1String("visible")) {
            json *b = find(bookId);
            if (!b || (*b)["userid"] != uid)
                return FakeServer::Handled::failure(1003, QStringLiteral("无权限"));
            (*b)["visible"] = FakeServer::intOf(*b, "visible", 1) == 1 ? 0 : 1;
            return FakeServer::Handled::ok(json::object());
        }
        if (act == QLatin1String("quit")) {
            json *b = find(bookId);
            const std::string who = r.field(QStringLiteral("v")).toStdString();
            if (!b)
                return FakeServer::Handled::failure(1004, QStringLiteral("账本不存在"));
            const bool owner = (*b)["userid"] == uid;
            if (who == (*b)["userid"].get<std::string>() || (!owner && who != uid) || !isMember(bookId, who))
                return FakeServer::Handled::failure(1003, QStringLiteral("无权限"));
            json &list = membersOf(bookId);
            for (auto it = list.begin(); it != list.end(); ++it)
                if (*it == who) {
                    list.erase(it);
                    break;
                }
            return FakeServer::Handled::ok(json::object());
        }
        if (act == QLatin1String("invitecode")) {
            json *b = find(bookId);
            if (!b || (*b)["userid"] != uid)
                return FakeServer::Handled::failure(1003, QStringLiteral("只有账本创建者才能邀请成员"));
            const QString code = QString::number(++nextCode);
            codes.insert(code, Code{bookId, kclock::nowMs()});
            json d = json::object();
            d["v"] = code.toStdString();
            return FakeServer::Handled::ok(d);
        }
        if (act == QLatin1String("infobycode") || act == QLatin1String("addbycode")) {
            const QString code = r.field(QStringLiteral("v"));
            const auto it = codes.constFind(code);
            json *b = it == codes.constEnd() || kclock::nowMs() - it->madeMs > kCodeLifeMs ? nullptr : find(it->bookId);
            if (!b)
                return FakeServer::Handled::failure(1005, QStringLiteral("邀请码无效"));
            json out = *b;
            if (act == QLatin1String("addbycode")) {
                if (!isMember(it->bookId, uid) && (*b)["userid"] != uid)
                    membersOf(it->bookId).push_back(uid);
                out["memberid"] = uid;
            }
            out["membercount"] = qint64(membersOf(it->bookId).size());
            json d = json::object();
            d["v"] = out;
            return FakeServer::Handled::ok(d);
        }
        return std::nullopt;
    }

private:
    static qint64 num(const QString &s, qint64 def)
    {
        bool ok = false;
        const qint64 v = s.toLongLong(&ok);
        return ok ? v : def;
    }

    FakeServer &m_server;
};

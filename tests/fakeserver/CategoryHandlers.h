/*
 * Answers "category" requests by reading and changing a flat JSON list in which a child names its
 * parent by id. handle() first lets a test's prepared failure or broken reply go out, then picks
 * the branch by action; additions end in create(), which gives the id and sort, while lookups go
 * through find(). Levels stay in step with parents: a parentid above 0 goes with level 2,
 * otherwise parentid is -1 and level 1. Checks run before the first write in the edit, delete and
 * move branches, so a refused request leaves the list as it was.
 */
#pragma once
// The category actions of the server, over a category list and an icon catalogue kept by the
// test: list, add one or several (names already there come back as "repeats"), edit (which also
// places the category: under the parent id sent, else at level 1), reorder,
// delete check (counting the server's bills), delete with moving the bills, level change, move
// of a child, and the icon catalogue. attach() puts them in front of the server's own handling.
// A request without "uid" (nobody logged in) works on the categories stored with the empty user.
#include "fakeserver/FakeServer.h"

#include <QHash>
#include <optional>

class CategoryHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit CategoryHandlers(FakeServer &server) : categories(m_own), m_server(server) {}
    // Over the server's own categories (those it seeds for users and books), as the app runs it.
    CategoryHandlers(FakeServer &server, json &store) : categories(store), m_server(server) {}

private:
    // Backs the list only with the one-argument constructor. As categories is then a reference
    // into this same object, a copied handler would still work on the first one's list.
    json m_own = json::array();

public:
    // Being a reference, the store given to the two-argument constructor has to outlive this
    // object.
    json &categories;                 // flat: parents and children of every book
    json icons = json::array();       // the catalogue: group headers each followed by their icons
    // Raised before use, so the first category created gets 70001. Seeded ids above 70000 can
    // collide with created ones, and find() would then return whichever comes first.
    qint64 nextId = 70000;
    // The next answer of one action ("delete", "deletecheck", ...) is this code instead.
    QHash<QString, qint64> failNext;
    // The next answer of one action is a success whose data is this (a broken reply).
    QHash<QString, json> brokenNext;

    // Only builds the object; the caller puts it into the list. The level follows from the parent:
    // parent 12 gives level 2, the default -1 gives level 1.
    static json category(qint64 id, const char *name, qint64 type, qint64 sort, qint64 bookId, const char *uid,
                         qint64 parent = -1, qint64 editable = 1)
    {
        json c = json::object();
        c["id"] = id;
        c["name"] = name;
        c["type"] = type;
        c["sort"] = sort;
        c["icon"] = "";
        c["userid"] = uid;
        c["parentid"] = parent;
        c["editable"] = editable;
        c["level"] = parent > 0 ? 2 : 1;
        c["bookid"] = bookId;
        return c;
    }
    // With a group the entry becomes a header: it carries "groupname" and the name argument is
    // dropped.
    static json icon(const char *name, const char *address, const char *group = nullptr)
    {
        json i = json::object();
        i["icon"] = address;
        if (group)
            i["groupname"] = group;
        else
            i["name"] = name;
        return i;
    }

    // The pointer goes into the list's own storage, so adding or erasing a category can leave it
    // dangling. Read what is needed from it before calling create().
    json *find(qint64 id)
    {
        for (json &c : categories)
            if (FakeServer::intOf(c, "id", 0) == id)
                return &c;
        return nullptr;
    }

    void attach()
    {
        // The lambda keeps this object's address, so the handler must neither move nor go away
        // while the server can still call it.
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        if (r.ctrl != QLatin1String("category"))
            return std::nullopt;
        const QString act = r.act;
        // Both tables are looked at before the action is known to exist and before anything
        // changes. take() removes the entry, so it serves one request; if both hold the same
        // action, the failure goes out first and the broken reply to the following request.
        if (failNext.contains(act))
            return FakeServer::Handled::failure(failNext.take(act), QStringLiteral("服务器出错了"));
        if (brokenNext.contains(act))
            return FakeServer::Handled::ok(brokenNext.take(act));
        const std::string uid = r.field(QStringLiteral("uid")).toStdString();
        const qint64 did = toInt(r.field(QStringLiteral("did")), 0);
        if (act == QLatin1String("listv2")) {
            const qint64 bookId = toInt(r.field(QStringLiteral("bookid")), -1);
            // -1 stands for both types, and is also what a missing or unreadable "t" gives.
            const qint64 type = r.hasField(QStringLiteral("t")) ? toInt(r.field(QStringLiteral("t")), -1) : -1;
            json list = json::array();
            for (const json &c : categories) {
                if (FakeServer::intOf(c, "bookid", -1) != bookId || (type != -1 && FakeServer::intOf(c, "type", -1) != type))
                    continue;
                // The default book's id -1 is shared between users, so there the owner must match
                // too. In other books the categories of different users are listed together.
                if (bookId == -1 && c.value("userid", std::string()) != uid)
                    continue;
                list.push_back(c);
            }
            return FakeServer::Handled::list(list);
        }
        if (act == QLatin1String("submitv2")) {
            // Trimming only serves the test for an empty name: the name is stored as sent, and
            // spaces around it count towards the 20.
            const QString name = r.field(QStringLiteral("v"));
            // Counted in characters (code points), not UTF-16 units: an emoji is one.
            if (name.trimmed().isEmpty() || name.toUcs4().size() > 20)
                return FakeServer::Handled::failure(1201, QStringLiteral("分类名称需为1到20个字"));
            if (did > 0) {
                json *c = find(did);
                if (!c)
                    return FakeServer::Handled::failure(1202, QStringLiteral("分类不存在"));
                // An edit places the category too: without a parent id it becomes a parent.
                const qint64 parent = toInt(r.field(QStringLiteral("parentid")), -1);
                // The parent must exist, be another category and stand at level 1; otherwise the
                // tree would get a third level or a loop.
                if (parent > 0) {
                    const json *p = find(parent);
                    if (parent == did || !p || FakeServer::intOf(*p, "level", 1) != 1)
                        return FakeServer::Handled::failure(1205, QStringLiteral("一级分类不正确"));
                }
                (*c)["parentid"] = parent > 0 ? parent : -1;
                (*c)["level"] = parent > 0 ? 2 : 1;
                (*c)["name"] = name.toStdString();
                (*c)["icon"] = r.field(QStringLiteral("icon")).toStdString();
                return FakeServer::Handled::ok(*c);
            }
            const qint64 parent = toInt(r.field(QStringLiteral("parentid")), -1);
            qint64 bookId = toInt(r.field(QStringLiteral("bookid")), -1);
            qint64 type = toInt(r.field(QStringLiteral("t")), 0);
            if (parent > 0) {
                // A child goes to its parent's book and type, whatever the request names.
                json *p = find(parent);
                if (!p)
                    return FakeServer::Handled::failure(1205, QStringLiteral("一级分类不正确"));
                // The requested values remain only where the parent has no such key.
                bookId = p->value("bookid", bookId);
                type = p->value("type", type);
            }
            json c = create(name.toStdString(), r.field(QStringLiteral("icon")).toStdString(), type, bookId, uid, parent);
            return FakeServer::Handled::ok(c);
        }
        if (act == QLatin1String("submitmultiple")) {
            const json items = json::parse(r.field(QStringLiteral("v")).toStdString());
            const qint64 parent = toInt(r.field(QStringLiteral("parentid")), -1);
            qint64 bookId = toInt(r.field(QStringLiteral("bookid")), -1);
            if (parent > 0)
                if (json *p = find(parent))
                    bookId = p->value("bookid", bookId);
            qint64 type = toInt(r.field(QStringLiteral("t")), 0);
            if (parent > 0)
                if (json *p = find(parent))
                    type = p->value("type", type);
            json created = json::array();
            json repeats = json::array();
            for (const json &item : items) {
                const std::string name = item.value("name", std::string());
                bool exists = false;
                // Same name means same book, type and parent, so a child may share its name with
                // one under another parent. create() adds to this list at once, so an item sent
                // twice in one request is created the first time and comes back as a repeat the
                // second.
                for (const json &c : categories)
                    exists = exists
                        || (FakeServer::intOf(c, "bookid", -1) == bookId && FakeServer::intOf(c, "type", -1) == type
                            && FakeServer::intOf(c, "parentid", -1) == (parent > 0 ? parent : -1)
                            && c.value("name", std::string()) == name);
                if (exists)
                    repeats.push_back(item);
                else
                    created.push_back(create(name, item.value("icon", std::string()), type, bookId, uid, parent));
            }
            FakeServer::Handled h;
            h.data["list"] = created;
            h.data["repeats"] = repeats;
            return h;
        }
        if (act == QLatin1String("reorder2")) {
            const json ids = json::parse(r.field(QStringLiteral("v")).toStdString());
            // Positions count only the ids found: for 5, 99, 7 with 99 unknown, 5 gets 0 and 7
            // gets 1. Categories not named keep their sort.
            qint64 sort = 0;
            for (const json &id : ids)
                if (json *c = find(id.get<qint64>()))
                    (*c)["sort"] = sort++;
            return FakeServer::Handled{};
        }
        if (act == QLatin1String("deletecheck")) {
            qint64 n = 0;
            // A bill without "status" counts as 1 and is included; one with status 0 is left out,
            // though a delete moves it as well.
            for (const json &b : m_server.bills())
                n += FakeServer::intOf(b, "cateid", 0) == did && FakeServer::intOf(b, "status", 1) != 0 ? 1 : 0;
            FakeServer::Handled h;
            h.data["v"] = n;
            return h;
        }
        if (act == QLatin1String("delete")) {
            json *c = find(did);
            if (!c)
                return FakeServer::Handled::failure(1202, QStringLiteral("分类不存在"));
            // Comes before the bills are moved, so a refusal leaves them in their category.
            for (const json &other : categories)
                if (FakeServer::intOf(other, "parentid", -1) == did)
                    return FakeServer::Handled::failure(1203, QStringLiteral("此分类下有二级分类"));
            // Without a readable target the bills end up with category -1.
            const qint64 target = r.hasField(QStringLiteral("newcateid")) ? toInt(r.field(QStringLiteral("newcateid")), -1)
                                                                          : -1;
            for (json &b : m_server.bills())
                if (FakeServer::intOf(b, "cateid", 0) == did)
                    b["cateid"] = target;
            for (auto it = categories.begin(); it != categories.end(); ++it)
                if (FakeServer::intOf(*it, "id", 0) == did) {
                    // Erasing invalidates the iterator and the pointer c, so the loop must stop
                    // here.
                    categories.erase(it);
                    break;
                }
            return FakeServer::Handled{};
        }
        if (act == QLatin1String("changelevel") || act == QLatin1String("movesubcate")) {
            json *c = find(did);
            if (!c)
                return FakeServer::Handled::failure(1202, QStringLiteral("分类不存在"));
            const qint64 parent = toInt(r.field(QStringLiteral("parentid")), -1);
            // A move needs a real parent and a category already at level 2, so unlike
            // "changelevel" it can neither raise a child to level 1 nor lower a parent.
            if (act == QLatin1String("movesubcate") && (parent < 1 || FakeServer::intOf(*c, "level", 1) != 2))
                return FakeServer::Handled::failure(1204, QStringLiteral("只能移动二级分类"));
            if (parent > 0) {
                if (parent == did || !find(parent) || FakeServer::intOf(*find(parent), "level", 1) != 1)
                    return FakeServer::Handled::failure(1205, QStringLiteral("一级分类不正确"));
                // A category with children can't become a child itself: if 9 lies under 7, putting
                // 7 under 3 is refused, as 9 would land on a third level.
                for (const json &other : categories)
                    if (FakeServer::intOf(other, "parentid", -1) == did)
                        return FakeServer::Handled::failure(1203, QStringLiteral("此分类下有二级分类"));
            }
            (*c)["parentid"] = parent > 0 ? parent : -1;
            (*c)["level"] = parent > 0 ? 2 : 1;
            return FakeServer::Handled::ok(*c);
        }
        if (act == QLatin1String("iconlist"))
            return FakeServer::Handled::list(icons);
        return std::nullopt;
    }

private:
    // Stores the new category and returns a copy of it. It checks nothing, so name and parent are
    // the caller's concern.
    json create(const std::string &name, const std::string &iconText, qint64 type, qint64 bookId,
                const std::string &uid, qint64 parent)
    {
        json c = json::object();
        c["id"] = ++nextId;
        c["name"] = name;
        c["type"] = type;
        qint64 sort = 0;
        // The new one goes last among parents and children alike of its book and type: sorts 0, 4
        // and 2 give 5, and an empty book gives 0.
        for (const json &o : categories)
            if (FakeServer::intOf(o, "bookid", -1) == bookId && FakeServer::intOf(o, "type", -1) == type)
                sort = std::max(sort, FakeServer::intOf(o, "sort", 0) + 1);
        c["sort"] = sort;
        c["icon"] = iconText;
        c["userid"] = uid;
        c["parentid"] = parent > 0 ? parent : -1;
        c["editable"] = 1;
        c["level"] = parent > 0 ? 2 : 1;
        c["bookid"] = bookId;
        categories.push_back(c);
        return c;
    }
    // Empty, non-numeric or overflowing text gives def, while a sent "0" or "-1" is kept as a
    // value.
    static qint64 toInt(const QString &s, qint64 def)
    {
        bool ok = false;
        const qint64 v = s.toLongLong(&ok);
        return ok ? v : def;
    }

    FakeServer &m_server;
};

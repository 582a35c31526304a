/*
 * Reads and writes ledgers as JSON, builds the local default and demonstration books, and answers
 * who may use a book. Ownership and membership are judged against the user id that session_hooks
 * reports at the moment of the call, so the answers change with the login. Cover questions go
 * through getCover, which replaces a missing cover with the default address.
 */
#include "bean/Book.h"

#include "bean/User.h"
#include "bean/filter/DateFilter.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "utils/PrefHooks.h"
#include "deploy_config.h"
#include "texts/S.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

using namespace json_utils;

std::optional<Book> Book::fromJson(const Json &m)
{
    // Only the presence of the "bookid" key is tested here; its value is read further down.
    if (!m.is_object() || m.empty() || !m.contains("bookid"))
        return std::nullopt;
    Book b;
    if (hasKey(m, "members")) {
        std::vector<BookMember> list;
        if (const Json *arr = value(m, "members")) {
            if (!arr->is_array())
                throw TypeError("\"members\": expected a list");
            for (const Json &item : *arr) {
                if (!item.is_object())
                    throw TypeError("\"members\": expected maps");
                // An empty member map yields no member and is skipped, whereas an entry that is
                // not a map has already raised TypeError.
                if (auto member = BookMember::fromJson(item))
                    list.push_back(std::move(*member));
            }
        }
        // Set whenever the key is there, so a book can have an empty member list as distinct from
        // an absent one.
        b.members = std::move(list);
    }
    b.config = nested<BookConfig>(m, "config");
    b.bookid = optInt(m, "bookid");
    b.sort = optInt(m, "sort");
    b.type = optInt(m, "type");
    b.createtimeInSec = optInt(m, "createtime").value_or(0);
    b.visible = optInt(m, "visible").value_or(1);
    b.membercount = optInt(m, "membercount").value_or(1);
    b.userid = optStr(m, "userid");
    b.name = optStr(m, "name");
    b.cover = optStr(m, "cover");
    b.typeName = optStr(m, "typename");
    b.memberId = optStr(m, "memberid");
    return b;
}

// The members are not part of the output, so a book read back from it has none.
Json Book::toJson() const
{
    Json m = Json::object();
    m["bookid"] = j(bookid);
    m["userid"] = j(userid);
    m["name"] = j(name);
    m["cover"] = j(cover);
    m["createtime"] = j(createtimeInSec);
    m["sort"] = j(sort);
    m["type"] = j(type);
    m["visible"] = j(visible);
    m["membercount"] = j(membercount);
    m["typename"] = j(typeName);
    m["memberid"] = j(memberId);
    std::optional<Json> configMap = config ? config->toJson() : std::nullopt;
    // BookConfig::toJson gives nothing without a range, and the text "null" is written in its
    // place.
    m["config"] = configMap ? configMap->dump() : std::string("null");
    return m;
}

QString Book::defaultCoverUrl() { return QString::fromUtf8(deploy::kDefaultCoverUrl); }

// The context serves only as a switch between localised and fixed text. Without it typeName stays
// absent.
Book Book::newDefaultBook(const QObject *context)
{
    Book b(-1);
    b.userid = session_hooks::userIdOrEmpty();
    b.name = context ? S::book_default_name() : QStringLiteral("默认账本");
    b.visible = 1;
    b.membercount = 1;
    b.cover = pref_hooks::bookHeaderImage().value_or(defaultCoverUrl());
    if (context)
        b.typeName = S::book_type_richang();
    return b;
}

QList<Book> Book::buildDemoList(const QObject *)
{
    const QString host = QString::fromUtf8(deploy::kImageHost);
    const struct {
        QString name, typeName, cover;
    } demos[] = {
        {S::book_demo_lvxing(), S::book_type_lvxing(), host + QStringLiteral("cover/demo_lvxing.png")},
        {S::book_demo_jiehun(), S::book_type_jiehun(), host + QStringLiteral("cover/demo_jiehun.png")},
        {S::book_demo_zhuangxiu(), S::book_type_zhuangxiu(),
         host + QStringLiteral("cover/demo_zhuangxiu.png")},
    };
    QList<Book> list;
    for (const auto &d : demos) {
        // The demonstration books all share the id -404, so the id cannot tell one from another.
        Book b(-404);
        // The owner is present but empty; isOwner demands a non-empty session id, so nobody owns a
        // demonstration book.
        b.userid = QString();
        b.name = d.name;
        b.typeName = d.typeName;
        b.cover = d.cover;
        list.append(b);
    }
    return list;
}

// The three parts are joined as they are, with no separator put between host and key.
QString Book::buildCoverImageUrl(const QString &coverKey)
{
    return pref_hooks::coverImageHost() + coverKey + QStringLiteral("!headimages");
}

QString Book::getCover() const
{
    return cover && !cover->isEmpty() ? *cover : defaultCoverUrl();
}

// Works on the result of getCover, so a book without a cover is judged by the default address.
bool Book::isPureCover() const
{
    const QString c = getCover();
    return c == QLatin1String("--") || c == QLatin1String("-");
}

// Nobody logged in owns nothing: the empty id never matches, not even a book whose owner is empty.
bool Book::isOwner() const
{
    const QString me = session_hooks::userIdOrEmpty();
    return !me.isEmpty() && userid && *userid == me;
}

// Ownership comes first: an owner whose id is also in memberId is not reported as a member.
bool Book::isMember() const
{
    if (isOwner())
        return false;
    const QString me = session_hooks::userIdOrEmpty();
    return !me.isEmpty() && memberId && *memberId == me;
}

// Compares with the id passed in, not with the session, and accepts either the owner or the
// member.
bool Book::canUser(const QString &userId) const
{
    return (userid && *userid == userId) || (memberId && *memberId == userId);
}

// The screen orientation matters only for a single column; any other column count gives 2.0 and
// leaves the context unused.
double Book::getBookRatio(QObject *context, int columnCount)
{
    if (columnCount != 1)
        return 2.0;
    return DeviceUtils::isLandscapeScreen(context) ? 4.0 : 2.4785714285714286;
}

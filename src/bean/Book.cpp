#include "bean/Book.h"

#include "bean/User.h"
#include "bean/filter/DateFilter.h"
#include "texts/S.h"
#include "core/Clock.h"
#include "core/SessionHooks.h"
#include "core/config/UserApiConfigs.h"
#include "deploy_config.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

using namespace json_utils;

BookConfig::BookConfig(const std::optional<QString> &r)
{
    range = r;
    setRangeValue(r);
}

std::optional<BookConfig> BookConfig::fromJson(const Json &m)
{
    if (!m.is_object() || m.empty())
        return std::nullopt;
    BookConfig c;
    c.setRangeValue(optStr(m, "range"));
    return c;
}

std::optional<Json> BookConfig::toJson() const
{
    if (!range || range->isEmpty())
        return std::nullopt;
    Json m = Json::object();
    m["range"] = j(range);
    return m;
}

void BookConfig::setRangeValue(const std::optional<QString> &t)
{
    if (!t || t->isEmpty()) {
        range.reset();
        startDay = 1;
        return;
    }
    if (*t == QLatin1String("y")) {
        range = *t;
        startDay = -1;
        return;
    }
    if (t->startsWith(QLatin1Char('m'))) {
        bool ok = false;
        const qint64 n = t->mid(1).toLongLong(&ok, 10);
        if (!ok) {
            logger::d(QStringLiteral("book range: not a day: ") + *t);
            return;
        }
        if (n > 1) {
            range = *t;
            startDay = n;
        }
        return;
    }
    range.reset();
    startDay = -1;
}

std::optional<QString> BookConfig::buildRangeValue(qint64 day)
{
    if (day > 1)
        return QStringLiteral("m") + QString::number(day);
    return std::nullopt;
}

QList<qint64> BookConfig::getTimeRangeInSec(qint64 year, qint64 month, const std::optional<BookConfig> &config)
{
    qint64 d = config ? config->startDay : 1;
    // A book that counts by year (or has no usable start day) has calendar months.
    if (d < 1)
        d = 1;
    const qint64 start = date_utils::toSec(date_utils::localDateTime(year, month, d));
    const qint64 end = date_utils::toSec(date_utils::localDateTime(year, month + 1, d));
    return {start, end - 1};
}

QList<qint64> BookConfig::getTimeRangeByDateFilter(const DateFilter &f, const std::optional<BookConfig> &config)
{
    if (f.year > 0 && f.month > 0)
        return getTimeRangeInSec(f.year, f.month, config);
    return {f.getStartDayInSec(), f.getEndDayInSec()};
}

std::optional<QString> BookConfig::getRangDisplay(const std::optional<BookConfig> &config, qint64 year, qint64 month)
{
    if (!config || !config->isCustomMonth())
        return std::nullopt;
    const qint64 d = config->startDay;
    const QDateTime start = date_utils::localDateTime(year, month, d);
    const QDateTime last = date_utils::localDateTime(year, month + 1, d - 1);
    const bool withYear = date_utils::fromSec(kclock::nowSec()).date().year() != year;
    return date_utils::format2Date(start, QStringLiteral("-"), withYear) + QStringLiteral("~")
        + date_utils::format2Date(last, QStringLiteral("-"), withYear);
}

BookMember::BookMember(std::optional<QString> i, std::optional<QString> n, std::optional<QString> a,
                       std::optional<qint64> b)
    : id(std::move(i)), name(std::move(n)), avatar(std::move(a)), bookid(b)
{
    pkey = optText(bookid) + id.value_or(QStringLiteral("null"));
}

std::optional<BookMember> BookMember::fromJson(const Json &m)
{
    if (!m.is_object() || m.empty())
        return std::nullopt;
    return BookMember(optStr(m, "id"), optStr(m, "name"), optStr(m, "avatar"), optInt(m, "bookid"));
}

std::optional<BookMember> BookMember::fromUser(const User *user)
{
    if (!user)
        return std::nullopt;
    return BookMember(user->id, user->name, user->avatar, -1);
}

Json BookMember::toJson() const
{
    Json m = Json::object();
    m["pkey"] = j(pkey);
    m["bookid"] = j(bookid);
    m["id"] = j(id);
    m["name"] = j(name);
    m["avatar"] = j(avatar);
    return m;
}

std::optional<BookType> BookType::fromJson(const Json &m)
{
    if (!m.is_object() || !m.contains("type"))
        return std::nullopt;
    BookType t;
    t.type = optInt(m, "type");
    t.name = optStr(m, "name");
    t.desc = optStr(m, "desc");
    return t;
}

Json BookType::toJson() const
{
    Json m = Json::object();
    m["type"] = j(type);
    m["name"] = j(name);
    m["desc"] = j(desc);
    return m;
}

std::optional<Book> Book::fromJson(const Json &m)
{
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
                if (auto member = BookMember::fromJson(item))
                    list.push_back(std::move(*member));
            }
        }
        b.members = std::move(list);
    }
    if (auto c = string_to_map(value(m, "config")))
        b.config = BookConfig::fromJson(*c);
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
    m["config"] = configMap ? configMap->dump() : std::string("null");
    return m;
}

QString Book::defaultCoverUrl() { return QString::fromUtf8(deploy::kDefaultCoverUrl); }

Book Book::newDefaultBook(const QObject *context)
{
    Book b(-1);
    b.userid = session_hooks::userIdOrEmpty();
    b.name = context ? S::book_default_name() : QStringLiteral("默认账本");
    b.visible = 1;
    b.membercount = 1;
    b.cover = UserApiConfigs::getString(QStringLiteral("headerimg")).value_or(defaultCoverUrl());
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
        Book b(-404);
        b.userid = QString();
        b.name = d.name;
        b.typeName = d.typeName;
        b.cover = d.cover;
        list.append(b);
    }
    return list;
}

QString Book::buildCoverImageUrl(const QString &coverKey)
{
    return ApiConfigs::getCoverImageHost() + coverKey + QStringLiteral("!headimages");
}

QString Book::getCover() const
{
    return cover && !cover->isEmpty() ? *cover : defaultCoverUrl();
}

bool Book::isPureCover() const
{
    const QString c = getCover();
    return c == QLatin1String("--") || c == QLatin1String("-");
}

bool Book::isOwner() const { return userid == session_hooks::userIdOrEmpty(); }

bool Book::isMember() const
{
    if (isOwner())
        return false;
    return memberId == session_hooks::userIdOrEmpty();
}

bool Book::canUser(const QString &userId) const
{
    return (userid && *userid == userId) || (memberId && *memberId == userId);
}

double Book::getBookRatio(QObject *context, int columnCount)
{
    if (columnCount != 1)
        return 2.0;
    return DeviceUtils::isLandscapeScreen(context) ? 4.0 : 2.4785714285714286;
}

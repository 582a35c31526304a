/*
 * Creates budgets for a whole book or one category, converts them to and from JSON, and builds an
 * example set. Both factory methods go through the constructor, which fixes the flag and period;
 * the category version then adds the category and its usage. buildTypeInfo and getTypeByFilter
 * turn a year and month into the two fields that name a period. New budgets have no budgetId, so
 * dbID stays invalid for them.
 */
#include "bean/UserBudget.h"

#include "bean/budget/budget_set.h"
#include "bean/filter/DateFilter.h"
#include "utils/Clock.h"
#include "deploy_config.h"
#include "utils/date_utils.h"

using namespace json_utils;

// The parameter order differs from the member order, and several parameters are optional integers,
// so a swapped book id, flag or type would still compile.
UserBudget::UserBudget(std::optional<qint64> b, std::optional<qint64> f, std::optional<double> m,
                       std::optional<qint64> t, std::optional<QString> ti, std::optional<QString> u)
    : userid(std::move(u)), bookid(b), type(t), typeinfo(std::move(ti)), flag(f), money(m)
{
}

std::shared_ptr<UserBudget> UserBudget::newFullBudget(const QString &userId, qint64 bookId, qint64 type,
                                                      const std::optional<QString> &typeinfo, double money)
{
    return std::make_shared<UserBudget>(bookId, 1, money, type, typeinfo, userId);
}

std::shared_ptr<UserBudget> UserBudget::newCategoryBudget(const QString &userId, qint64 bookId, qint64 type,
                                                          const std::optional<QString> &typeinfo, double money,
                                                          const Category &category, double used, qint64 count)
{
    // A money of 0 or -5 becomes 100, while 0.5 is kept. newFullBudget stores its amount as given.
    auto b = std::make_shared<UserBudget>(bookId, 2, money <= 0 ? 100.0 : money, type, typeinfo, userId);
    b->cateid = category.id;
    b->category = category;
    b->used = used;
    b->count = count;
    return b;
}

// 2023 and 5 give "2023,5" with no zero before the month; 2023 and 0 give "2023". Without a
// positive year there is no text, even if a month is given.
std::optional<QString> UserBudget::buildTypeInfo(qint64 year, qint64 month)
{
    if (year > 0 && month > 0)
        return QString::number(year) + QLatin1Char(',') + QString::number(month);
    if (year > 0)
        return QString::number(year);
    return std::nullopt;
}

// Applies the same split as buildTypeInfo: year and month give 1, a year alone gives 2, and no
// year gives -1.
qint64 UserBudget::getTypeByFilter(const DateFilter &f)
{
    if (f.year > 0 && f.month > 0)
        return 1;
    if (f.year > 0 && f.month < 1)
        return 2;
    return -1;
}

std::shared_ptr<UserBudget> UserBudget::fromJson(const Json &m)
{
    // Returns null instead of throwing, so callers must test the pointer. A value of the wrong
    // type further down can still throw.
    if (!m.is_object() || m.empty() || !m.contains("budgetid"))
        return nullptr;
    auto b = std::make_shared<UserBudget>();
    b->budgetId = optInt(m, "budgetid");
    b->bookid = optInt(m, "bookid");
    b->type = optInt(m, "type");
    b->flag = optInt(m, "flag");
    b->cateid = optInt(m, "cateid");
    b->createtimeInSec = optInt(m, "createtime");
    b->count = optInt(m, "count").value_or(0);
    b->userid = optStr(m, "userid");
    b->typeinfo = optStr(m, "typeinfo");
    b->money = optNum(m, "money");
    b->used = optNum(m, "used").value_or(0);
    b->totalCateUsed = optNum(m, "totalCateUsed").value_or(0);
    if (hasKey(m, "category")) {
        if (const Json *c = value(m, "category")) {
            if (!c->is_object())
                throw TypeError("\"category\": expected a map");
            b->category = Category::fromJson(*c);
        }
    }
    return b;
}

// The usage figures and the category are left out, so a budget read back from this map has used
// and count at 0 and no category until they are filled in again.
Json UserBudget::toJson() const
{
    Json m = Json::object();
    m["budgetid"] = j(budgetId);
    m["userid"] = j(userid);
    m["bookid"] = j(bookid);
    m["type"] = j(type);
    m["typeinfo"] = j(typeinfo);
    m["flag"] = j(flag);
    m["cateid"] = j(cateid);
    m["money"] = j(money);
    m["createtime"] = j(createtimeInSec);
    return m;
}

BudgetSet UserBudget::buildDemoList(const DateFilter &filter)
{
    const qint64 type = (filter.year > 0 && filter.month > 0) ? 1 : 2;
    const QDate today = date_utils::fromSec(kclock::nowSec()).date();
    const QString typeinfo = QString::number(today.year()) + QLatin1Char(',') + QString::number(today.month());
    const QString host = QString::fromUtf8(deploy::kImageHost);
    const struct {
        const char *name;
        const char *icon;
        double money, used;
        // The shopping row uses 1000.35 of 400, so the example also shows an overspent budget. The
        // four amounts add up to 1500, within the 3000 of the full budget.
        qint64 count;
    } demos[] = {
        {"三餐", "cateic_yinshi.png", 800, 600, 12},
        {"零食", "cateic_lingshi.png", 200, 180, 6},
        {"购物", "cateic_gouwu.png", 400, 1000.35, 5},
        {"游戏", "ic_cate2_youxi.png", 100, 40, 1},
    };
    QList<std::shared_ptr<UserBudget>> cates;
    for (const auto &d : demos) {
        Category c(QString::fromUtf8(d.name));
        c.level.reset();
        c.icon = host + QString::fromUtf8(d.icon);
        // The empty user id and book -1 mark these as belonging to no real user or book.
        cates.append(newCategoryBudget(QString(), -1, type, typeinfo, d.money, c, d.used, d.count));
    }
    BudgetSet set;
    set.setData(newFullBudget(QString(), -1, type, typeinfo, 3000), cates);
    return set;
}

/*
 * Creates bills, converts them between JSON and objects, and works out the titles, amounts and
 * account links that depend on a bill's type. Flags, fees, currency, reimbursement and refunds sit
 * in the optional extra record: setters create it through ensureExtra when they have something to
 * store, and readers take its absence as zero or no. The id columns change their meaning with the
 * type, so the debt getters and setters go through two shared helpers that pick the column.
 */
#include "bean/Bill.h"
#include "bean/BillFields.h"

#include "bean/Asset.h"
#include "utils/Clock.h"
#include "utils/ImageHost.h"
#include "utils/SessionHooks.h"
#include "utils/PrefHooks.h"
#include "utils/IdGen.h"
#include "deploy_config.h"
#include "utils/Decimal.h"

#include <algorithm>

using namespace json_utils;

Bill Bill::newInstance(const std::optional<QString> &userId, qint64 type, const std::optional<QString> &remark,
                       double money, qint64 timeSec, const std::optional<QList<QString>> &images)
{
    Bill b;
    b.id = id_gen::next();
    b.userid = userId;
    b.type = type;
    b.remark = remark;
    b.money = money;
    b.time = timeSec;
    b.images = images;
    b.status = 2;
    b.createtime = kclock::nowSec();
    // Copied, not read from the clock again, so both times are equal even when a second passes in
    // between.
    b.updatetime = b.createtime;
    return b;
}

namespace {
// A JSON map as a bill source.
struct JsonBillFields {
    // Borrowed, not copied: the map must outlive this reader. In fromJson the reader lives only
    // for the one call to read.
    const Json &m;
    std::optional<qint64> integer(bill_fields::Col c) const { return optInt(m, bill_fields::kNames[c]); }
    std::optional<qint64> integerOrText(bill_fields::Col c) const { return optIntOrText(m, bill_fields::kNames[c]); }
    std::optional<double> number(bill_fields::Col c) const { return optNum(m, bill_fields::kNames[c]); }
    std::optional<QString> text(bill_fields::Col c) const { return optStr(m, bill_fields::kNames[c]); }
    std::optional<Json> extra() const { return string_to_map(value(m, "extra")); }
    std::optional<QList<QString>> images() const { return BillExtra::parseJsonImages(m); }
    std::optional<Category> category() const
    {
        const Json *c = value(m, "category");
        if (!c)
            return std::nullopt;
        // An absent category is allowed, but a value of the wrong kind fails the whole bill.
        if (!c->is_object())
            throw TypeError("\"category\": expected a map");
        return Category::fromJson(*c);
    }
};
} // namespace

std::optional<Bill> Bill::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    if (!m.is_object())
        throw TypeError(std::string("bill: expected a map, got ") + m.type_name());
    return bill_fields::read(JsonBillFields{m});
}

Json Bill::toMap() const
{
    Json m = Json::object();
    m["id"] = j(id);
    m["userid"] = j(userid);
    m["bookid"] = j(bookId);
    m["type"] = j(type);
    m["remark"] = j(remark);
    m["money"] = j(money);
    m["status"] = j(status);
    m["cateid"] = j(cateid);
    m["time"] = j(time);
    m["createtime"] = j(createtime);
    m["updatetime"] = j(updatetime);
    m["assetid"] = j(assetid);
    m["fromid"] = j(fromid);
    m["targetid"] = j(targetid);
    m["descinfo"] = j(descinfo);
    m["category"] = category ? category->toJson() : Json(nullptr);
    m["extra"] = extra ? extra->toJson() : Json(nullptr);
    m["fromact"] = j(fromact);
    m["targetact"] = j(targetact);
    m["packid"] = j(packId);
    m["platform"] = j(platform);
    m["username"] = j(userName);
    m["bookname"] = j(bookName);
    // An empty list is written as null, just like an absent one.
    m["images"] = hasImages() ? j(*images) : Json(nullptr);
    return m;
}

Json Bill::toJson() const { return toMap(); }

Json Bill::toDbJson() const
{
    // Starts from the full map and changes what a row holds differently: extra and images become
    // text, and category goes, leaving cateid as the link to it.
    Json m = toMap();
    m["extra"] = convert_to_json(extra, true);
    if (hasImages())
        m["images"] = m["images"].dump();
    m.erase("category");
    return m;
}

QString Bill::getBillTitle(std::optional<qint64> type, bool withCategory, const std::optional<Category> &category)
{
    // An absent type becomes -1, which matches no case. The types of the switch keep their fixed
    // title even when a category is given. Types 5 and 20 put a prefix before the category name,
    // and the rest show the name alone. Without a name, type 5 still has its own word, while type
    // 20 ends at the last return.
    const qint64 t = type.value_or(-1);
    switch (t) {
    case 2:
        return QStringLiteral("转账");
    case 3:
        return QStringLiteral("还款");
    case 4:
        return QStringLiteral("债务-收款");
    case 6:
        return QStringLiteral("债务-借入");
    case 7:
        return QStringLiteral("债务-借出");
    case 9:
        return QStringLiteral("债务-还款");
    case 10:
        return QStringLiteral("债务-利息支出");
    case 11:
        return QStringLiteral("债务-利息收入");
    default:
        break;
    }
    if (withCategory && category && category->name) {
        if (t == 5)
            return QStringLiteral("报销-") + *category->name;
        if (t == 20)
            return QStringLiteral("退款-") + *category->name;
        return *category->name;
    }
    if (t == 0)
        return QStringLiteral("支出");
    if (t == 1)
        return QStringLiteral("收入");
    if (t == 5)
        return QStringLiteral("报销");
    return QStringLiteral("其它");
}

QString Bill::getTitle(bool withCategory) const { return getBillTitle(type, withCategory, category); }

bool Bill::isOtherUserBill(const Bill *bill)
{
    if (!bill)
        return false;
    // Without a logged-in user or an owner on the bill there is nothing to compare, and the answer
    // is false.
    const auto user = session_hooks::loggedInUserId();
    return user && bill->userid && *bill->userid != *user;
}

BillExtra &Bill::ensureExtra()
{
    if (!extra)
        extra.emplace();
    return *extra;
}

void Bill::setFlag(qint64 flag) { ensureExtra().flag = flag; }

bool Bill::isNotCount() const { return extra && extra->isHasFlag(1); }

bool Bill::isNotBudget() const { return extra && extra->isHasFlag(2); }

void Bill::setFeeOrCoupon(double value) { ensureExtra().transfee = value; }

void Bill::setCurrencyExtra(const std::optional<CurrencyExtra> &currency)
{
    // Clearing the currency does not create an extra record for a bill that has none.
    if (currency)
        ensureExtra().currencyExtra = currency;
    else if (extra)
        extra->currencyExtra.reset();
}

void Bill::markBaoxiao(const Asset *asset, const std::optional<QDateTime> &date, std::optional<double> value)
{
    if (type != 5)
        return;
    BillExtra &e = ensureExtra();
    e.baoxiaoed = 1;
    // A negative or absent value leaves baoxiaov alone, so marking a bill again without an amount
    // keeps the earlier one.
    if (value && *value >= 0)
        e.baoxiaov = *value;
    // The date's milliseconds are cut to seconds, the unit of the clock value used when no date is
    // given.
    e.baoxiaotime = date ? date->toMSecsSinceEpoch() / 1000 : kclock::nowSec();
    targetid = asset ? asset->assetId : std::optional<qint64>(-1);
    targetact = asset ? asset->name : std::nullopt;
}

void Bill::markUnBaoxiao()
{
    if (type != 5)
        return;
    if (extra) {
        extra->baoxiaoed = 0;
        extra->baoxiaotime.reset();
        extra->baoxiaov.reset();
        // The value -1 means no account, as in getBaoxiaoAssetId.
        targetid = -1;
    }
}

bool Bill::hasBaoxiaoed() const { return type == 5 && extra && extra->baoxiaoed == 1; }

bool Bill::hasCustomeBaoxiaoMoney() const
{
    // An amount equal to the bill's money is not a custom one. With money 100, a baoxiaov of 80
    // counts and getBaoXiaoedMoney returns 80; with 100 this is false and money is returned.
    return hasBaoxiaoed() && extra->baoxiaov && *extra->baoxiaov >= 0 && *extra->baoxiaov != money;
}

double Bill::getBaoXiaoedMoney() const
{
    return hasCustomeBaoxiaoMoney() ? *extra->baoxiaov : money.value_or(0.0);
}

// Other types use targetid for a transfer or debt account, so it is read as the reimbursement
// account only after hasBaoxiaoed has confirmed the type and the mark.
qint64 Bill::getBaoxiaoAssetId() const { return hasBaoxiaoed() ? targetid.value_or(-1) : -1; }

bool Bill::hasRefunded() const { return extra && extra->hasRefunded(); }

double Bill::getTotalRefundMoney() const { return extra ? extra->getTotalRefundMoney() : 0.0; }

void Bill::takeRefundLinks(const Bill &other)
{
    if (!other.extra && !extra)
        return;
    // If other has no extra, a default record stands in, so this bill's four links go back to
    // their defaults instead of surviving. The rest of its extra is untouched.
    const BillExtra from = other.extra.value_or(BillExtra());
    BillExtra &to = ensureExtra();
    to.refundBillIdOld = from.refundBillIdOld;
    to.refundMoneyOld = from.refundMoneyOld;
    to.refundExtras = from.refundExtras;
    to.refundSrcBillId = from.refundSrcBillId;
}

double Bill::getTotalRefundMoneyForStat() const
{
    const double t = getTotalRefundMoney();
    if (t <= 0 || !extra || !extra->currencyExtra)
        return t;
    const CurrencyExtra &c = *extra->currencyExtra;
    const double sv = c.sv.value_or(0.0);
    if (sv <= 0)
        return t;
    // Scales the refund by bv / sv: with sv 100, bv 700 and a refund of 20 the result is 140. The
    // check above keeps sv from being 0 in the division.
    return Decimal::multiple(c.bv.value_or(0.0) / sv, t);
}

double Bill::getBillTotalMoney() const
{
    // With a currency record, sv alone is the total: neither money nor the fee enters it, and an
    // absent sv gives 0.
    if (extra && extra->currencyExtra)
        return extra->currencyExtra->sv.value_or(0.0);
    const double f = extra ? extra->transfee.value_or(0.0) : 0.0;
    const double m = money.value_or(0.0);
    // The fee adds its size whatever its sign: money 100 with transfee -3 gives 103.
    return f == 0 ? m : m + std::abs(f);
}

double Bill::getMoneyInBase() const
{
    if (extra && extra->currencyExtra) {
        const CurrencyExtra &c = *extra->currencyExtra;
        // A bv recorded for another base currency is passed over, so once the user's base currency
        // differs from bs, the plain money is returned.
        if (c.bs && c.bv.value_or(0.0) > 0 && *c.bs == pref_hooks::baseCurrency())
            return *c.bv;
    }
    return money.value_or(0.0);
}

double Bill::getTransFeeForStat() const
{
    if (!extra || !extra->transfee || *extra->transfee == 0.0)
        return 0.0;
    const double fee = *extra->transfee;
    if (!extra->currencyExtra || extra->currencyExtra->sv.value_or(0.0) <= 0)
        return fee;
    const CurrencyExtra &c = *extra->currencyExtra;
    // Uses the same ratio as the refunds: a fee of 2 with sv 100 and bv 700 gives 14. Unlike the
    // total above, the sign of the fee is kept.
    return fee * (c.bv.value_or(0.0) / *c.sv);
}

void Bill::setAsset(const Asset *asset)
{
    // A null asset stores -1 and also drops the name in descinfo, so no earlier account name stays
    // behind.
    assetid = asset ? asset->assetId : std::optional<qint64>(-1);
    descinfo = asset ? asset->name : std::nullopt;
}

void Bill::setTransfer(const Asset &from, const Asset &to)
{
    fromid = from.assetId;
    targetid = to.assetId;
    // A missing name is written as the word null, which keeps the two-part form, as in
    // "Cash->null".
    descinfo = from.name.value_or(QStringLiteral("null")) + QStringLiteral("->") + to.name.value_or(QStringLiteral("null"));
}

std::optional<qint64> *Bill::debtCurrentField()
{
    // Returns a pointer into this bill, so it is valid only as long as the bill is, or nullptr for
    // a type that is no debt entry. Setters then do nothing and getters return -1.
    if (type == 4 || type == 6 || type == 7 || type == 9)
        return &assetid;
    if (type == 10 || type == 11)
        return &fromid;
    return nullptr;
}

std::optional<qint64> *Bill::debtAboutField()
{
    // Must stay in step with debtCurrentField, so that the two never pick the same column for one
    // type. For type 6 the pair is assetid and targetid, for type 7 assetid and fromid; for type
    // 10 the current account is in fromid and this one in assetid.
    if (type == 4 || type == 6)
        return &targetid;
    if (type == 7 || type == 9)
        return &fromid;
    if (type == 10 || type == 11)
        return &assetid;
    return nullptr;
}

void Bill::setDebtCurrentAsset(const Asset *asset)
{
    if (auto *f = debtCurrentField())
        *f = asset ? asset->assetId : std::optional<qint64>(-1);
}

void Bill::setDebtAboutAsset(const Asset *asset)
{
    if (auto *f = debtAboutField())
        *f = asset ? asset->assetId : std::optional<qint64>(-1);
}

qint64 Bill::getDebtCurrentAssetId() const
{
    // The cast lets a const getter share the column choice with the setter; nothing is written
    // through the pointer.
    auto *f = const_cast<Bill *>(this)->debtCurrentField();
    return f ? f->value_or(-1) : -1;
}

qint64 Bill::getDebtAboutAssetId() const
{
    auto *f = const_cast<Bill *>(this)->debtAboutField();
    return f ? f->value_or(-1) : -1;
}

QString Bill::getImageUrls(const std::optional<QString> &key, bool thumbnail)
{
    return image_host::resolve(key.value_or(QString()),
                               thumbnail ? QStringLiteral("!webpsmall240") : QStringLiteral("!webporigin"));
}

namespace {
// The strict comparison gives false for equal times, as std::sort requires. An absent time counts
// as 0 and so sorts behind any positive one; bills with equal times may end in either order.
bool newerFirst(const Bill &a, const Bill &b) { return a.time.value_or(0) > b.time.value_or(0); }
bool largerFirst(const Bill &a, const Bill &b)
{
    const double ma = a.money.value_or(0.0), mb = b.money.value_or(0.0);
    // Equal amounts fall back to the newer bill first.
    if (ma == mb)
        return newerFirst(a, b);
    return ma > mb;
}
} // namespace

void Bill::sortByTime(QList<Bill> &bills) { std::sort(bills.begin(), bills.end(), newerFirst); }
void Bill::sortByTime(QList<BillPtr> &bills)
{
    // Both pointers are dereferenced unchecked, so the list must hold no null entry.
    std::sort(bills.begin(), bills.end(), [](const BillPtr &a, const BillPtr &b) { return newerFirst(*a, *b); });
}
void Bill::sortByMoney(QList<Bill> &bills) { std::sort(bills.begin(), bills.end(), largerFirst); }
void Bill::sortByMoney(QList<BillPtr> &bills)
{
    std::sort(bills.begin(), bills.end(), [](const BillPtr &a, const BillPtr &b) { return largerFirst(*a, *b); });
}

QList<BillPtr> toBillPtrs(QList<Bill> bills)
{
    QList<BillPtr> out;
    out.reserve(bills.size());
    // The list arrived by value, so moving its bills out leaves a list the caller kept unchanged.
    for (Bill &b : bills)
        out.append(std::make_shared<Bill>(std::move(b)));
    return out;
}

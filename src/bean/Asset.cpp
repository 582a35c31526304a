/*
 * Converts accounts to and from JSON and holds the arithmetic and ordering applied to them.
 * Reading insists on six keys and gives defaults to some of the others. Both written forms come
 * from toMap and differ only in whether the nested records are embedded or turned into text.
 * Sorting rests on lessByType.
 */
#include "bean/Asset.h"

#include "utils/PrefHooks.h"

#include <QDateTime>
#include <algorithm>

using namespace json_utils;

QString Asset::currency() const
{
    return _currency ? *_currency : pref_hooks::baseCurrency();
}

std::optional<Asset> Asset::fromJson(const Json &m)
{
    if (!m.is_object() || m.empty())
        return std::nullopt;
    // The missing keys are gathered first, so one error names them all; a key that is present with
    // a null value passes this check.
    QStringList missing;
    for (const char *key : {"id", "userid", "name", "icon", "money", "incount"})
        if (!m.contains(key))
            missing << QLatin1String(key);
    if (!missing.isEmpty())
        throw TypeError("asset: missing keys: " + missing.join(QStringLiteral(", ")).toStdString());

    Asset a;
    a.creditInfo = nested<CreditInfo>(m, "credit");
    a.loanInfo = nested<LoanInfo>(m, "loan");
    a.extra = nested<AssetExtra>(m, "extra");
    if (hasKey(m, "installs")) {
        // If value finds nothing under a key that hasKey accepted, the account gets an empty list;
        // without the key the list stays absent.
        std::vector<Installment> list;
        if (const Json *arr = value(m, "installs")) {
            if (!arr->is_array())
                throw TypeError("\"installs\": expected a list");
            for (const Json &item : *arr) {
                if (!item.is_object())
                    throw TypeError("\"installs\": expected maps");
                if (auto i = Installment::fromJson(item))
                    list.push_back(std::move(*i));
            }
        }
        a.installmentList = std::move(list);
    }
    a.assetId = optInt(m, "id");
    a.userId = optStr(m, "userid");
    a.name = optStr(m, "name");
    a.icon = optStr(m, "icon");
    a.color = optStr(m, "color");
    a.money = optNum(m, "money");
    a.incount = optInt(m, "incount").value_or(1);
    a.type = optInt(m, "type");
    a.stype = optInt(m, "stype");
    a.createtime = optInt(m, "createtime");
    a.status = optInt(m, "status").value_or(0);
    a.sort = optInt(m, "sort").value_or(0);
    // The default -1 means no payment: isHasPay answers false for any time up to 0.
    a.lastPayTime = optInt(m, "lastpaytime").value_or(-1);
    a._currency = optStr(m, "currency");
    return a;
}

Json Asset::toMap(bool nestedAsText) const
{
    Json m = Json::object();
    m["id"] = j(assetId);
    m["userid"] = j(userId);
    m["name"] = j(name);
    m["icon"] = j(icon);
    m["color"] = j(color);
    m["money"] = j(money);
    m["incount"] = j(incount);
    m["type"] = j(type);
    m["stype"] = j(stype);
    m["loan"] = convert_to_json(loanInfo, nestedAsText);
    m["credit"] = convert_to_json(creditInfo, nestedAsText);
    m["createtime"] = j(createtime);
    m["status"] = j(status);
    m["extra"] = convert_to_json(extra, nestedAsText);
    m["sort"] = j(sort);
    m["lastpaytime"] = j(lastPayTime);
    // Writes the resolved currency, so an account without its own is written with the base
    // currency of the moment.
    m["currency"] = j(currency());
    return m;
}

Json Asset::toJson() const { return toMap(false); }
Json Asset::toDbJson() const { return toMap(true); }

bool Asset::isCommon() const
{
    return type == 1 || type == 3 || type == 4;
}

void Asset::toggleVisible()
{
    if (!isCommon() && type != 2)
        return;
    // Only status 0 becomes 2. Any other value, 1 or an absent one included, goes back to 0.
    status = status == 0 ? 2 : 0;
}

double Asset::getDebtLoanMoney() const
{
    // The sign must fit the kind: -300 counts for stype 51 and gives 0 for stype 52, where +300
    // counts.
    const double m = money.value_or(0.0);
    if (stype == 51)
        return m <= 0 ? m : 0.0;
    if (stype == 52)
        return m > 0 ? m : 0.0;
    return 0.0;
}

bool Asset::isHasPay(qint64 payDay, qint64 payTimeSec, qint64 year, qint64 month)
{
    if (payTimeSec <= 0)
        return false;
    // Last year's repayment in the same month is not this month's.
    const QDate d = QDateTime::fromSecsSinceEpoch(payTimeSec).date();
    // With payDay 10, a payment on the 8th of the month counts and one on the 12th does not. The
    // date is taken in local time.
    return d.year() == year && d.month() == month && d.day() <= payDay;
}

double Asset::getInstallMoney() const
{
    double total = 0.0;
    if (!installmentList)
        return total;
    // Adds principal and fee of those installments whose inCount is 1 and whose status is not -1.
    for (const Installment &i : *installmentList)
        if (i.inCount == 1 && i.status != -1)
            total += i.money + i.fee;
    return total;
}

double Asset::getMoneyWithInstalment() const
{
    // Installments push the balance further down: money -500 with a counted installment of 200 and
    // a fee of 10 gives -710.
    if (installmentList && !installmentList->empty())
        return money.value_or(0.0) - getInstallMoney();
    return money.value_or(0.0);
}

bool Asset::lessByType(const Asset &a, const Asset &b)
{
    // Type 2 comes first and the others ascend, so types 5, 1, 2 end as 2, 1, 5. Within type 5 the
    // newest comes first; elsewhere sort, stype and createtime decide in turn, ascending. Absent
    // values count as 0.
    const qint64 ta = a.type.value_or(0), tb = b.type.value_or(0);
    if (ta != tb) {
        if (ta == 2)
            return true;
        if (tb == 2)
            return false;
        return ta < tb;
    }
    if (ta == 5)
        return a.createtime.value_or(0) > b.createtime.value_or(0);
    if (a.sort.value_or(0) != b.sort.value_or(0))
        return a.sort.value_or(0) < b.sort.value_or(0);
    if (a.stype.value_or(0) != b.stype.value_or(0))
        return a.stype.value_or(0) < b.stype.value_or(0);
    return a.createtime.value_or(0) < b.createtime.value_or(0);
}

void Asset::sortAssetByType(QList<Asset> &assets)
{
    std::stable_sort(assets.begin(), assets.end(), &Asset::lessByType);
}


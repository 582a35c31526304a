/*
 * Fills the local account and bill tables for tests and reads the balances back as short texts
 * such as 1=500;2=12.5. balancesOf prints what the account rows hold, while recomputed starts from
 * given balances and adds up the stored bills, so a test can set one text against the other.
 * parseBalances is the reverse of that text form and serves both recomputed and the account list
 * helper. The server-side helpers build their replies from the rows stored at that moment, so
 * those rows have to be seeded first.
 */
#include "common/balance/BalanceFixtures.h"

#include "core/balance/BalanceStore.h"
#include "core/balance/ServerBalances.h"
#include "database/AssetDao.h"
#include "core/config/UserApiConfigs.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"

#include <algorithm>
#include <cmath>

namespace balance_fixtures {

void seedAsset(qint64 id, double money, int type, int stype, const QString &loanJson, const QString &currency,
               const QString &userId)
{
    DbRow row = DbRow::object();
    row["id"] = id;
    row["userid"] = userId.toStdString();
    row["name"] = QStringLiteral("acc%1").arg(id).toStdString();
    row["icon"] = "i";
    row["money"] = money;
    row["type"] = type;
    row["stype"] = stype;
    row["status"] = 0;
    row["lastpaytime"] = -1;
    // An empty argument becomes a null column rather than an empty string, here and for the
    // currency below.
    row["loan"] = loanJson.isEmpty() ? DbRow() : DbRow(loanJson.toStdString());
    row["currency"] = currency.isEmpty() ? DbRow() : DbRow(currency.toStdString());
    balance::store::writeAsset(balance::AssetRow(row));
}

// Missing fields get defaults, fields that are present stay as given. Text that is not valid JSON
// makes the parser throw. The bill is only built here, not stored.
balance::BillRow billFrom(const QString &json, qint64 defaultId)
{
    DbRow row = DbRow::parse(json.toStdString());
    if (!row.contains("id"))
        row["id"] = defaultId;
    if (!row.contains("userid"))
        row["userid"] = kUser.toStdString();
    // Status 2 marks a change of this device that is still to be synchronised; 1 is synchronised
    // and 0 deleted.
    if (!row.contains("status"))
        row["status"] = 2;
    if (!row.contains("time"))
        row["time"] = 1700000000;
    balance::BillRow bill(row);
    if (row.contains("extra") && row["extra"].is_object())
        bill.setExtra(row["extra"]);
    return bill;
}

QString balancesOf(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids) {
        std::optional<balance::AssetRow> a = balance::store::findAsset(id);
        // Twelve significant digits hide binary rounding noise, so 0.1 + 0.2 prints as 0.3. A
        // missing account prints as "none", which parseBalances would read back as 0.
        parts << QStringLiteral("%1=%2").arg(id).arg(a ? QString::number(a->money(), 'g', 12) : QStringLiteral("none"));
    }
    return parts.join(QLatin1Char(';'));
}

// Empty parts are skipped, a value that is no number reads as 0, and of two entries with the same
// id the later one stays.
QMap<qint64, double> parseBalances(const QString &text)
{
    QMap<qint64, double> out;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(QLatin1Char('='));
        out.insert(kv.value(0).toLongLong(), kv.value(1).toDouble());
    }
    return out;
}

QString recomputed(const QString &start)
{
    using namespace balance;
    // Sums are kept in whole cents so that many small moves add up exactly: 12.5 is held as 1250
    // and divided by 100 only for printing.
    QMap<qint64, long long> cents;
    QMap<qint64, QString> currencies;
    const QMap<qint64, double> startBalances = parseBalances(start);
    for (auto it = startBalances.begin(); it != startBalances.end(); ++it) {
        cents.insert(it.key(), std::llround(it.value() * 100));
        const std::optional<AssetRow> asset = store::findAsset(it.key());
        // An account without a currency of its own, or one that is not stored, counts in the
        // user's base currency.
        currencies.insert(it.key(), (asset ? asset->currency() : std::nullopt).value_or(UserApiConfigs::getBaseCurrency()));
    }
    // Accounts that are not in the start text are ignored, so a transfer to an unlisted account
    // only shows on its listed side.
    auto move = [&](qint64 id, double v) {
        if (cents.contains(id))
            cents[id] += std::llround(v * 100);
    };
    const DbRows rows =
        TableAccess::rawQuery(QStringLiteral("user_bill"), QStringLiteral("SELECT * FROM user_bill WHERE status != 0"), {});
    for (const DbRow &row : rows) {
        const BillRow b(row);
        const nlohmann::ordered_json curr = b.extra().value("curr", nlohmann::ordered_json());
        const double tv = curr.is_object() ? jsonDouble(curr.value("tv", nlohmann::ordered_json()), 0) : 0;
        const QString ts = curr.is_object() && curr.value("ts", nlohmann::ordered_json()).is_string()
                               ? QString::fromStdString(curr["ts"].get<std::string>())
                               : QString();
        switch (b.type()) {
        case bill_type::kSpend:
        case bill_type::kInterestPaid:
            move(b.assetId(), -b.money());
            break;
        case bill_type::kIncome:
        case bill_type::kInterestReceived:
            move(b.assetId(), b.money());
            break;
        case bill_type::kReimbursable:
            // The expense leaves the paying account at once; what was reimbursed arrives on the
            // target account, which may be a different one.
            move(b.assetId(), -b.money());
            if (b.hasBaoxiaoed())
                move(b.targetId(), b.getBaoXiaoedMoney());
            break;
        case bill_type::kRefund:
            // The converted amount tv counts only when it is positive and its currency ts is the
            // account's own; otherwise the bill's plain amount is used.
            move(b.assetId(), tv > 0 && ts == currencies.value(b.assetId()) ? tv : b.money());
            break;
        case bill_type::kTransfer:
        case bill_type::kRepayment:
            // A positive fee is paid by the source, a negative one is added for the target. With
            // 100 and a fee of 2 the source loses 102 and the target gains 100; with a fee of -5
            // the source loses 100 and the target gains 105. A currency extra replaces the
            // target's amount with tv.
            move(b.fromId(), -(b.money() + std::max(0.0, b.transfee())));
            move(b.targetId(), b.hasCurrencyExtra() ? tv : b.money() + std::max(0.0, -b.transfee()));
            break;
        // The money account of a debt bill, by the size of the amount (the server's first bill
        // of a debt carries it signed as the debt).
        case bill_type::kDebtCollected:
        case bill_type::kDebtBorrowed:
            move(b.targetId(), std::fabs(b.money()));
            break;
        case bill_type::kLoanLent:
        case bill_type::kDebtRepaid:
            move(b.fromId(), -std::fabs(b.money()));
            break;
        default:
            break;
        }
    }
    QStringList parts;
    // The map yields the accounts by ascending id, so a text from balancesOf matches only if its
    // ids were listed in that order.
    for (auto it = cents.begin(); it != cents.end(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key()).arg(QString::number(double(it.value()) / 100, 'g', 12));
    return parts.join(QLatin1Char(';'));
}

QList<Bill> refundAnswer(qint64 sourceId, qint64 refundId, double money, qint64 accountId,
                         const std::optional<CurrencyValues> &currency, const QList<std::pair<qint64, double>> &staleLinks)
{
    // The spend must already be stored, since the result is used without a check.
    Bill source = *BillDao().findById(sourceId);
    BillExtra extra = source.extra.value_or(BillExtra());
    std::vector<std::pair<qint64, double>> links(staleLinks.begin(), staleLinks.end());
    // A stored link is dropped if it is the new refund or already among the stale ones. With stale
    // 5, stored 5, 6, 9 and new refund 9 the list becomes 5, 6, 9, each id once.
    for (const auto &link : extra.refundExtras.value_or(std::vector<std::pair<qint64, double>>()))
        if (link.first != refundId && std::none_of(links.begin(), links.end(), [&](const auto &l) { return l.first == link.first; }))
            links.push_back(link);
    links.emplace_back(refundId, money);
    extra.refundExtras = links;
    source.extra = extra;
    source.status = 1;
    nlohmann::ordered_json refund{{"id", refundId},       {"type", 20},  {"money", money},
                                  {"assetid", accountId}, {"status", 1}, {"extra", {{"refundsid", sourceId}}}};
    if (currency)
        refund["extra"]["curr"] = currency->toJson();
    return {source, *BillDao().parseFromDB(billFrom(QString::fromStdString(refund.dump())).row())};
}

bool storeServerAccountList(const QString &userId, const std::function<void(Asset &)> &serverCopy)
{
    // The local state is noted before the list is read, as it would be when a request goes out;
    // saveList gets it along with the reply.
    const balance::server_balances::LocalState asked = balance::server_balances::localState(userId);
    QList<Asset> list = AssetDao().listByStatus(userId, 0);
    for (Asset &a : list)
        serverCopy(a);
    return balance::server_balances::saveList(userId, list, 0, asked);
}

bool storeServerAccountList(const QString &userId, const QString &balances)
{
    const QMap<qint64, double> held = parseBalances(balances);
    return storeServerAccountList(userId, [&held](Asset &a) {
        // Accounts that the text does not name keep their stored balance in the server's copy.
        if (a.assetId && held.contains(*a.assetId))
            a.money = held.value(*a.assetId);
    });
}

void clearTables()
{
    TableAccess::rawExec(QStringLiteral("DELETE FROM user_bill"), {});
    TableAccess::rawExec(QStringLiteral("DELETE FROM user_asset"), {});
    TableAccess::rawExec(QStringLiteral("DELETE FROM key_value"), {});
}

} // namespace balance_fixtures

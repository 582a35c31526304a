#include "common/balance/BalanceFixtures.h"

#include "core/balance/BalanceStore.h"
#include "database/TableAccess.h"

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
    row["loan"] = loanJson.isEmpty() ? DbRow() : DbRow(loanJson.toStdString());
    row["currency"] = currency.isEmpty() ? DbRow() : DbRow(currency.toStdString());
    balance::store::writeAsset(balance::AssetRow(row));
}

balance::BillRow billFrom(const QString &json, qint64 defaultId)
{
    DbRow row = DbRow::parse(json.toStdString());
    if (!row.contains("id"))
        row["id"] = defaultId;
    if (!row.contains("userid"))
        row["userid"] = kUser.toStdString();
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
        parts << QStringLiteral("%1=%2").arg(id).arg(a ? QString::number(a->money(), 'g', 12) : QStringLiteral("none"));
    }
    return parts.join(QLatin1Char(';'));
}

QMap<qint64, double> parseBalances(const QString &text)
{
    QMap<qint64, double> out;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(QLatin1Char('='));
        out.insert(kv.value(0).toLongLong(), kv.value(1).toDouble());
    }
    return out;
}

void clearTables()
{
    TableAccess::rawExec(QStringLiteral("DELETE FROM user_bill"), {});
    TableAccess::rawExec(QStringLiteral("DELETE FROM user_asset"), {});
}

} // namespace balance_fixtures

#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"
#include "bean/CurrencyValue.h"
#include "core/balance/BalanceRows.h"

#include <QMap>
#include <QString>
#include <functional>
#include <optional>

// Seeding and reading of the local account and bill tables for balance tests.
namespace balance_fixtures {

inline const QString kUser = QStringLiteral("u1");

// Stores an account row. loanJson: the "loan" column (debt or loan data) or empty.
void seedAsset(qint64 id, double money, int type = 1, int stype = 11, const QString &loanJson = QString(),
               const QString &currency = QString(), const QString &userId = kUser);
// A bill row from JSON text (the "extra" may be given as a map); id and user filled in when missing.
balance::BillRow billFrom(const QString &json, qint64 defaultId = 100000000000000001LL);
// Balances "1=500;2=12.5" of the listed accounts as stored now.
QString balancesOf(const QList<qint64> &ids);
QMap<qint64, double> parseBalances(const QString &text);
// Every account of `start` ("1=500;2=12.5", the balances before any bill) as the stored bills
// say, worked out bill by bill: its balance at the start plus what each bill not deleted moves on
// it. In the form of balancesOf. A debt's or loan's own balance (capped at 0) is not worked out:
// leave those accounts out of `start`.
QString recomputed(const QString &start);
// What the server answers a refund of the spend sourceId with: the spend (as stored here, status 1)
// listing its refunds, first `staleLinks` (refunds whose deletion it has not seen yet), then those
// stored with it, then this one; and the refund itself.
QList<Bill> refundAnswer(qint64 sourceId, qint64 refundId, double money, qint64 accountId,
                         const std::optional<CurrencyValues> &currency,
                         const QList<std::pair<qint64, double>> &staleLinks = {});
// What the synchroniser stores after a reply that showed bills changed elsewhere: the server's
// list of the user's visible accounts, each as `serverCopy` makes it from the stored row (the
// balance the server holds). False when it was not stored.
bool storeServerAccountList(const QString &userId, const std::function<void(Asset &)> &serverCopy);
// The same, with the balances "1=500;2=12.5" the server holds.
bool storeServerAccountList(const QString &userId, const QString &balances);
// Clears both tables and the key-value store.
void clearTables();

} // namespace balance_fixtures

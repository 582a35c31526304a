#pragma once
#include "core/balance/BalanceRows.h"

#include <QMap>
#include <QString>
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
// Clears both tables.
void clearTables();

} // namespace balance_fixtures

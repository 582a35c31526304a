#pragma once
#include "bean/Asset.h"

#include <QList>
#include <QSet>
#include <QString>

// Storing the server's list of the user's accounts: one path for the asset list, the hidden
// assets and the account chooser.
namespace asset_refresh {

// Per-user stamp of the last server list of a status, and how long it stays fresh.
inline QString stampKey() { return QStringLiteral("time_last_refresh_asset"); }
QString stampKey(qint64 status);
constexpr qint64 kRefreshIntervalMs = 43200000;
// The asset list's own interval: 12 hours on phones, 2 hours elsewhere.
qint64 listRefreshIntervalMs();

// Accounts that bills still waiting for sync (status 2 or 0) move money on.
QSet<qint64> pendingAssetIds(const QString &userId);

// In a list from the server, an account that a bill waiting for sync moves money on becomes its
// stored row: the server's balance does not hold that bill yet. Throws when the table cannot be read.
void keepPendingRows(const QString &userId, QList<Asset> &assets);

// The server's list of one status replaces the stored rows of that status (a credit card keeps
// its stored last repayment time; attached installment plans are stored). An account with bills
// waiting for sync keeps its stored row (keepPendingRows). Renews the status's stamp. False when the write
// failed (nothing changed then).
bool saveList(const QString &userId, QList<Asset> assets, qint64 status);

} // namespace asset_refresh

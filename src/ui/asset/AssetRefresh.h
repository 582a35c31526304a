#pragma once
#include "bean/Asset.h"

#include <QList>
#include <QSet>
#include <QString>

// Storing the server's list of the user's accounts in use (status 0, no debts or loans).
namespace asset_refresh {

// Per-user stamp of the last server list, and how long it stays fresh (12 hours).
inline QString stampKey() { return QStringLiteral("time_last_refresh_asset"); }
constexpr qint64 kRefreshIntervalMs = 43200000;

// Accounts that bills still waiting for sync (status 2 or 0) move money on.
QSet<qint64> pendingAssetIds(const QString &userId);

// The server's list replaces the stored accounts of status 0 that are not debts or loans:
// rows it lacks go, its rows are written (a stored last repayment time of a card is kept).
// An account that a bill waiting for sync moves money on keeps its stored row: the server's
// balance does not hold that bill yet. False when the write failed (nothing is changed then
// beyond what was stored before the failure).
bool storeServerAssets(const QString &userId, const QList<Asset> &assets);

} // namespace asset_refresh

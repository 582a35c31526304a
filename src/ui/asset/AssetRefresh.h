#pragma once
#include "bean/Asset.h"
#include "core/balance/ServerBalances.h"
#include "currency/CurrencyConvertor.h"
#include "ui/base/LoadRuns.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

// Storing the server's list of the user's accounts: one path for the asset list, the hidden
// assets and the account chooser.
namespace asset_refresh {

// Per-user stamp of the last server list of a status, and how long it stays fresh.
using balance::server_balances::stampKey;
constexpr qint64 kRefreshIntervalMs = 43200000;
// The asset list's own interval: 12 hours on phones, 2 hours elsewhere.
qint64 listRefreshIntervalMs();

// Accounts that bills still waiting for sync (status 2 or 0) move money on.
using balance::server_balances::pendingAssetIds;

// The user's stored accounts as they were when the server was asked.
using LocalState = balance::server_balances::LocalState;
using balance::server_balances::localState;

using balance::server_balances::saveList;

// Before an account's balance is sent (a correction, a debt edited): the server keeps the
// balance sent and works out from the one it holds, which lacks what bills still waiting for sync
// moved (a waiting change may also have moved a bill off the account). Every waiting bill is sent
// first and waited for. False, with a toast saying the account still has bills to sync, when they
// cannot be sent or some still wait (one changed again meanwhile): nothing may be sent then.
QCoro::Task<bool> sendPendingBillsFirst();

// One load of a page that lists stored accounts of one status (the asset list, the hidden assets).
struct ListLoad {
    qint64 status = 0;
    // The stored list; never throws.
    std::function<QList<Asset>(const QString &userId)> read;
    // Whether the server is asked when the refresh is not forced, given the stored list.
    std::function<bool(const QList<Asset> &stored)> due;
    // Puts a list on screen; `final`: the stored list as the last load ends (the stored list
    // read first otherwise).
    std::function<void(const QList<Asset> &list, const CurrencyMap &map, bool final)> show;
};
// The stored list first unless forced (shown while no later load began), then the server when
// forced or due. Its answer is stored whether or not a later load began or the page is still
// there; the load that ends last shows what is stored then. True when the page shows what is
// stored as this load ends; false when another load still running will, or the page is gone.
QCoro::Task<bool> loadList(const LoadRuns::Run &run, QPointer<QObject> page, bool force, ListLoad load);

} // namespace asset_refresh

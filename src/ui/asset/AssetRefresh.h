#pragma once
#include "bean/Asset.h"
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
inline QString stampKey() { return QStringLiteral("time_last_refresh_asset"); }
QString stampKey(qint64 status);
constexpr qint64 kRefreshIntervalMs = 43200000;
// The asset list's own interval: 12 hours on phones, 2 hours elsewhere.
qint64 listRefreshIntervalMs();

// Accounts that bills still waiting for sync (status 2 or 0) move money on.
QSet<qint64> pendingAssetIds(const QString &userId);

// The user's stored accounts as they were when the server was asked. The server may have made its
// answer before bills saved or sent since then reached it, so they must be known at the answer.
struct LocalState {
    bool known = false;              // false: the tables could not be read when asked
    QSet<qint64> pending;            // accounts with bills waiting for sync then
    QHash<qint64, std::string> rows; // each stored row then
};
// Taken just before the request is sent. Never throws: unreadable tables give a state not known,
// and then only the bills waiting at the answer count.
LocalState localState(const QString &userId);

// The accounts whose stored row outranks a server answer asked for at `asked`: bills wait for sync
// now or did when asked, or the row was written here since (a bill saved and already sent changed
// the balance), other than by storing another server answer. Throws when the tables cannot be read.
QSet<qint64> keptAssetIds(const QString &userId, const LocalState &asked);

// Notes the stored rows of the answer's accounts, but those `kept`, as the server's answer wrote
// them: a later answer asked for before they were written still takes them over (keptAssetIds
// does not count them as changed here). Throws when the table cannot be read.
void noteServerRows(const QString &userId, const QList<Asset> &assets, const QSet<qint64> &kept = {});

// In a list from the server, an account of keptAssetIds becomes its stored row; those accounts.
// Throws when the table cannot be read.
QSet<qint64> keepPendingRows(const QString &userId, QList<Asset> &assets, const LocalState &asked);

// The server's list of one status replaces the stored rows of that status (a credit card keeps
// its stored last repayment time; attached installment plans are stored). An account changed here
// since the request keeps its stored row (keepPendingRows). Renews the status's stamp. False when
// the write failed (nothing changed then).
bool saveList(const QString &userId, QList<Asset> assets, qint64 status, const LocalState &asked);

// Before an account's balance is sent (a correction, a debt edited): the server keeps the
// balance sent and works out from the one it holds, which lacks what bills still waiting for sync
// moved (a waiting change may also have moved a bill off the account). Every waiting bill is sent
// first and waited for. False, with a toast saying the account still has bills to sync, when they
// cannot be sent or some still wait (one changed again meanwhile): nothing may be sent then.
QCoro::Task<bool> sendPendingBillsFirst();

// The server moved balances by itself (it booked the periods of a plan or the runs of a repeating
// bill it took): its account list is asked and stored at once, whether or not a page listing the
// accounts is open (one opened later trusts its stamp and reads what is stored), then the open
// pages reread what is stored. Unanswered, the list's stamp goes, so the next load asks.
QCoro::Task<> followServerBooking();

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

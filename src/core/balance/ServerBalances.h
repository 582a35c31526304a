#pragma once
#include "bean/Asset.h"
#include "database/TableAccess.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace balance {

// The stored balances are a cache of the server's. A server list of accounts holds every change
// the server had when it answered; what this device moved after the question is not in it. So
// a stored account takes the server's row, with the money moved here since the question added
// on top: then the order in which the server's changes, this device's writes and the answer
// arrive never matters, and nothing counted before the question is counted twice.
namespace server_balances {

// Accounts that bills still waiting for sync (status 2 or 0) move money on.
QSet<qint64> pendingAssetIds(const QString &userId);

// The user's stored accounts as they were when the server was asked.
struct LocalState {
    bool known = false;          // false: the tables could not be read when asked
    QSet<qint64> pending;        // accounts with bills waiting for sync then
    QHash<qint64, DbRow> rows;   // each stored row then
    quint64 question = 0;        // questions are numbered in the order they are asked
    QHash<qint64, double> byServer;  // per account, what server answers had moved it by then
};
// Taken just before the request is sent. Never throws: unreadable tables give a state not known.
LocalState localState(const QString &userId);

// The server's accounts as they are to be stored, given the state they were asked under:
// - an account with bills waiting for sync, now or at the question, keeps its stored row: the
//   server's lacks what those bills moved (they are sent before the account lists are asked, so
//   this only lasts until they reach it);
// - an account written here since the question keeps its stored row, with the money the server
//   answered plus what this device's own changes moved since (what another server answer
//   stored meanwhile is not such a change);
// - any other takes the server's row;
// - but an account that an answer to a later question already wrote keeps its stored row: this
//   answer is older than what it holds.
// An account unknown at the question (made here meanwhile) keeps its stored row. Throws when
// the tables cannot be read.
QList<Asset> merged(const QString &userId, const QList<Asset> &server, const LocalState &asked);

// Per-user stamp of the last server list of accounts of a status.
inline QString stampKey() { return QStringLiteral("time_last_refresh_asset"); }
QString stampKey(qint64 status);

// The server's list of one status replaces the stored rows of that status (a credit card keeps
// its stored last repayment time; attached installment plans are stored), each account as
// merged() gives it. Renews the status's stamp. False when the write failed (nothing changed
// then).
bool saveList(const QString &userId, const QList<Asset> &assets, qint64 status, const LocalState &asked);

// Asks the server's list of one status and stores it (saveList) while the session's user is
// still userId; true when stored.
QCoro::Task<bool> askAndSave(QString userId, qint64 status);

} // namespace server_balances
} // namespace balance

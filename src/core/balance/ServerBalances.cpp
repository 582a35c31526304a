#include "core/balance/ServerBalances.h"

#include "core/balance/MoneyMath.h"
#include "core/functions.h"
#include "core/network/api/AssetAPI.h"
#include "database/AssetDao.h"
#include "utils/SessionHooks.h"
#include "utils/logger.h"

namespace balance::server_balances {

QSet<qint64> pendingAssetIds(const QString &userId)
{
    QSet<qint64> ids;
    // "status != 1" lets the pending-rows index answer; the statuses of pending rows are 0 and 2.
    const DbRows rows = TableAccess::rawQuery(
        QStringLiteral("user_bill"),
        QStringLiteral("SELECT assetid, fromid, targetid FROM user_bill WHERE userid = ? AND status != 1 AND status IN (0, 2)"),
        {userId});
    for (const DbRow &row : rows)
        for (const char *col : {"assetid", "fromid", "targetid"}) {
            const DbRow &v = row[col];
            if (v.is_number_integer() && v.get<qint64>() > 0)
                ids.insert(v.get<qint64>());
        }
    return ids;
}

namespace {

QHash<qint64, DbRow> storedRows(const QString &userId)
{
    QHash<qint64, DbRow> rows;
    for (const DbRow &row :
         TableAccess::rawQuery(QStringLiteral("user_asset"),
                               QStringLiteral("SELECT * FROM user_asset WHERE userid = ?"), {userId})) {
        const DbRow &id = row["id"];
        if (id.is_number_integer())
            rows.insert(id.get<qint64>(), row);
    }
    return rows;
}

quint64 g_questions = 0;

// Per account, the question whose answer wrote its stored row last (for this run: after a
// restart no answer is on its way).
QHash<qint64, quint64> &answeredAt()
{
    static QHash<qint64, quint64> at;
    return at;
}

// Per account, the sum of what server answers moved its stored balance by (for this run, like
// answeredAt): the rest of a change since a question is this device's own.
QHash<qint64, double> &movedByServer()
{
    static QHash<qint64, double> moved;
    return moved;
}

double moneyOf(const DbRow &row)
{
    const DbRow &m = row["money"];
    return m.is_number() ? m.get<double>() : 0.0;
}

} // namespace

LocalState localState(const QString &userId)
{
    LocalState state;
    state.question = ++g_questions;
    state.byServer = movedByServer();
    try {
        state.pending = pendingAssetIds(userId);
        state.rows = storedRows(userId);
        state.known = true;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("accounts not read before asking the server: ") + QString::fromUtf8(e.what()));
        const quint64 question = state.question;
        state = LocalState();
        state.question = question;
    }
    return state;
}

QList<Asset> merged(const QString &userId, const QList<Asset> &server, const LocalState &asked)
{
    const QSet<qint64> pending = pendingAssetIds(userId) + asked.pending;
    const QHash<qint64, DbRow> now = storedRows(userId);
    const AssetDao dao;
    QList<Asset> out;
    out.reserve(server.size());
    for (const Asset &s : server) {
        const auto stored = s.assetId ? now.constFind(*s.assetId) : now.cend();
        if (stored == now.cend()) {
            if (s.assetId)
                answeredAt()[*s.assetId] = std::max(answeredAt().value(*s.assetId), asked.question);
            out << s;
            continue;
        }
        const qint64 id = *s.assetId;
        const auto then = asked.rows.constFind(id);
        quint64 &answered = answeredAt()[id];
        const bool keepWhole = pending.contains(id) || (asked.known && then == asked.rows.cend()) ||
                               answered > asked.question;
        std::optional<Asset> local;
        if (!keepWhole) {
            answered = asked.question;
            if (asked.known && *then != *stored)
                local = dao.parseFromDB(*stored);
        } else {
            local = dao.parseFromDB(*stored);
        }
        if (!local) {
            // The server's row: what it moves the stored balance by is the server's doing.
            double &byServer = movedByServer()[id];
            byServer = money_math::add(byServer, money_math::sub(s.money.value_or(0.0), moneyOf(*stored)));
            out << s;
            continue;
        }
        // The server's plans of a card are stored either way.
        local->installmentList = s.installmentList;
        if (!keepWhole) {
            // Written here since the question: what was changed here stays, and the money is
            // the server's with what this device's own changes moved since.
            double &byServer = movedByServer()[id];
            const double serverSince = money_math::sub(byServer, asked.byServer.value(id));
            const double movedHere =
                money_math::sub(money_math::sub(moneyOf(*stored), moneyOf(*then)), serverSince);
            local->money = money_math::add(s.money.value_or(0.0), movedHere);
            byServer = money_math::add(byServer, money_math::sub(*local->money, moneyOf(*stored)));
        }
        out << *local;
    }
    return out;
}

QString stampKey(qint64 status)
{
    return status == 0 ? stampKey() : stampKey() + QLatin1Char('_') + QString::number(status);
}

bool saveList(const QString &userId, const QList<Asset> &assets, qint64 status, const LocalState &asked)
{
    try {
        Savepoint scope;
        AssetDao().savePreviewList(userId, merged(userId, assets, asked), status);
        scope.release();
        functions::recordExpire(stampKey(status));
        return true;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("accounts of the server not stored: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

QCoro::Task<bool> askAndSave(QString userId, qint64 status)
{
    const LocalState asked = localState(userId);
    const auto r = co_await AssetAPI().list(userId, status);
    co_return r.isSuccess() && session_hooks::userIdOrEmpty() == userId &&
        saveList(userId, r.data.value_or(QList<Asset>()), status, asked);
}

} // namespace balance::server_balances

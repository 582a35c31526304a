#include "core/balance/ReimbursementMovements.h"

#include "core/balance/BalanceStore.h"
#include "core/balance/MoneyMath.h"
#include "database/DbError.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <cmath>

namespace balance {

namespace {

// The selected bills as this device holds them: each as stored when it is (a change made here
// since the list was read stays, and the older copy does not overwrite it), else the caller's
// copy. A bill deleted here meanwhile has had its money taken back and its deletion goes to the
// server next: it is left out and stays as it is.
struct Held {
    QList<Bill> bills;
    QSet<qint64> deletedHere;
};

Held heldHere(const BillDao &dao, const QList<Bill> &selection)
{
    Held out;
    for (const Bill &copy : selection) {
        const std::optional<Bill> stored = copy.id ? dao.findById(*copy.id) : std::nullopt;
        if (stored && stored->status.value_or(1) == 0)
            out.deletedHere.insert(*copy.id);
        else
            out.bills << (stored ? *stored : copy);
    }
    return out;
}

} // namespace

QList<QPair<qint64, double>> ReimbursementMovements::splitShares(const QList<Bill> &newestFirst, double realMoney)
{
    QList<QPair<qint64, double>> out;
    double rest = realMoney;
    for (int i = 0; i < newestFirst.size(); ++i) {
        const Bill &b = newestFirst[i];
        double share;
        if (i + 1 < newestFirst.size()) {
            share = qMax(0.0, qMin(b.money.value_or(0), rest));
            rest = money_math::sub(rest, share);
        } else {
            share = qMax(0.0, rest);
        }
        out << qMakePair(b.id.value_or(0), share);
    }
    return out;
}

std::optional<Asset> ReimbursementMovements::reimburse(const std::optional<Asset> &account,
                                                       const QList<Bill> &selection,
                                                       const QList<QPair<qint64, double>> &shares, double realMoney,
                                                       qint64 dateSec)
{
    Transaction tx;
    const BillDao bills;
    const Held held = heldHere(bills, selection);
    std::optional<Asset> stored;
    if (account) {
        // The row as stored now, not the chooser's copy: the account may have moved while the
        // request was out (a spend saved from it), and that change stays.
        const AssetDao assets;
        stored = assets.findById(account->assetId.value_or(-1));
        if (!stored)
            throw DbError(QStringLiteral("the account is no longer stored"));
        // The share of a bill deleted here does not come in: the server takes it back out when
        // the deletion reaches it.
        double booked = realMoney;
        for (const auto &[id, share] : shares)
            if (held.deletedHere.contains(id))
                booked = money_math::sub(booked, share);
        stored->money = money_math::add(stored->money.value_or(0), booked);
        if (!assets.insertOrReplace(*stored))
            throw DbError(QStringLiteral("the account was not written"));
    }
    QMap<QString, double> amounts;
    for (const auto &s : shares)
        amounts.insert(QString::number(s.first), s.second);
    bills.markBaoxiao(true, stored ? &*stored : nullptr, held.bills, amounts, dateSec);
    tx.commit();
    return stored;
}

QList<Asset> ReimbursementMovements::cancel(const QList<Bill> &selection)
{
    Transaction tx;
    const BillDao bills;
    const AssetDao assets;
    QList<qint64> order;
    QHash<qint64, Asset> cache;
    const Held held = heldHere(bills, selection);
    for (const Bill &b : held.bills) {
        const qint64 id = b.hasBaoxiaoed() ? b.targetid.value_or(-1) : -1;
        if (id < 1)
            continue;
        if (!cache.contains(id)) {
            const std::optional<Asset> a = assets.findById(id);
            if (!a)
                continue;
            cache.insert(id, *a);
            order << id;
        }
        Asset &a = cache[id];
        a.money = money_math::sub(a.money.value_or(0), std::fabs(b.getBaoXiaoedMoney()));
    }
    QList<Asset> changed;
    for (qint64 id : order)
        changed << cache.value(id);
    assets.saveAll(changed);
    bills.markBaoxiao(false, nullptr, held.bills, {});
    tx.commit();
    return changed;
}

} // namespace balance

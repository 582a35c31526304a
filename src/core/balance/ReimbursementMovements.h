#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"

#include <QList>
#include <QPair>
#include <optional>

namespace balance {

// The local step of reimbursing reimbursable spends (type 5), or cancelling it, once the server has
// done it: the account's balance and the bills' marks are stored together in one transaction or
// not at all (DbError is thrown and nothing changed). Each bill is taken as stored here when it
// has a row (the caller's copy may be older); one deleted here meanwhile has had its money taken
// back already and moves nothing more.
class ReimbursementMovements {
public:
    // The real amount shared out over bills sorted newest first: each but the last gets the
    // smaller of its money and what is left (never below 0); the last, the oldest, gets the rest.
    static QList<QPair<qint64, double>> splitShares(const QList<Bill> &newestFirst, double realMoney);

    // The account (when given) gains the real amount on its row as stored now, and every bill is
    // marked reimbursed into it with its share at dateSec. Gives the account as stored. Throws
    // DbError when the account is no longer stored.
    static std::optional<Asset> reimburse(const std::optional<Asset> &account, const QList<Bill> &selection,
                                          const QList<QPair<qint64, double>> &shares, double realMoney,
                                          qint64 dateSec);

    // Each account loses what was booked into it for these bills, in one write per account, and
    // every bill is marked not reimbursed. Gives the accounts as stored.
    static QList<Asset> cancel(const QList<Bill> &selection);
};

} // namespace balance

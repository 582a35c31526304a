#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"

#include <QList>
#include <QString>
#include <optional>

namespace balance {

// The local writes of debts and loans: a repayment or collection (with its interest bill), a
// further amount borrowed or lent (new or edited), a debt the server has just created, and the
// finished flag. Each operation is one transaction: the bills, the debt and the money account
// are stored together or not at all (DbError is thrown and nothing changed).
//
// The debt and the account are read afresh from the table inside the transaction (the caller's
// copies are only a fallback for rows not stored yet), so a change made elsewhere since the page
// opened is kept and the caller's objects are never written into.
class DebtMovements {
public:
    struct Result {
        std::optional<Asset> debt;     // the debt as stored
        std::optional<Asset> account;  // the account as stored, when one was involved
        QList<Bill> bills;             // the bills written, in order
    };

    // Repayment of a debt (bill 9) or collection of a loan (bill 4) of `principal`, plus an
    // interest bill (10 for a debt, 11 for a loan) of `interest` one second later. Amounts are
    // taken by their size; a bill is written only for an amount above 0.
    static Result pay(const Asset &debt, const std::optional<Asset> &account, double principal, double interest,
                      const std::optional<QString> &remark, qint64 timeSec,
                      const std::optional<QList<QString>> &images);

    // A further amount borrowed (bill 6, debt) or lent (bill 7, loan).
    static Result append(const Asset &debt, const std::optional<Asset> &account, double amount,
                         const std::optional<QString> &remark, qint64 timeSec,
                         const std::optional<QList<QString>> &images);

    // Changes a stored bill of type 6 or 7. What the bill did before is read from its stored row,
    // so saving the same change twice moves no money twice. Without `debt` the stored debt the
    // bill names is used; when there is none, only the bill and the accounts change.
    static Result editAppend(const Bill &bill, const std::optional<Asset> &debt, const std::optional<Asset> &account,
                             double amount, const std::optional<QString> &remark, qint64 timeSec,
                             const std::optional<QList<QString>> &images);

    // A debt or loan the server has just stored, with the first bill it made (if any): the asset,
    // the bill, and the bill applied to the account it names (6 raises it, 7 lowers it).
    static Result storeNewDebt(const Asset &asset, const std::optional<Bill> &bill,
                               const std::optional<qint64> &accountId);

    // Flips the finished flag (1 to 0, anything else to 1) of the stored debt; the stored result.
    static Asset toggleFinished(const Asset &debt);
};

} // namespace balance

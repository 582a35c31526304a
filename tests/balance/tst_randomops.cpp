// Random operations of every kind, run from a fixed seed through the classes the pages call: the
// editor's write, deletion, refunds, reimbursements, debts, account corrections, clearing a book
// range, sync passes and the server's deletions (with and without a month list that disagrees),
// and editors left open on a bill while another path changes or deletes it, then saved through
// the editor's own save flow. After each operation every account equals what its bills make of
// it, worked out from the test's own table of what each kind of bill does.
#include "common/TestMain.h"
#include "common/balance/BalanceFixtures.h"
#include "common/sync/TwoDevices.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/AssetSubmitMovements.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/balance/DebtMovements.h"
#include "core/balance/MoneyMath.h"
#include "core/balance/RefundMovements.h"
#include "core/balance/ReimbursementMovements.h"
#include "book/BookManager.h"
#include "core/sync/DataSyncer.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "core/UiSeams.h"
#include "ui/bill/EditorData.h"
#include "ui/bill/SubmitBillState.h"
#include "utils/SessionHooks.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

using namespace balance;
using namespace balance_fixtures;
using json = nlohmann::ordered_json;

namespace {

const QList<qint64> kMoneyAccounts{1, 2, 3, 4};
constexpr qint64 kDebt = 9;  // owed: balance = min(0, loan money + total repaid)
constexpr qint64 kLoan = 8;  // lent: balance = max(0, loan money - total collected)
constexpr qint64 kBook = 7;
constexpr double kDebtStart = -1000;
constexpr double kLoanStart = 1000;

QList<BillRow> liveBills(const std::function<bool(const BillRow &)> &keep = {})
{
    QList<BillRow> out;
    for (const DbRow &row : TableAccess::rawQuery(QStringLiteral("user_bill"),
                                                  QStringLiteral("SELECT * FROM user_bill WHERE status != 0 ORDER BY id"), {})) {
        const BillRow b(row);
        if (!keep || keep(b))
            out << b;
    }
    return out;
}

Bill beanOf(const BillRow &row)
{
    return *BillDao().parseFromDB(row.row());
}

// What each kind of bill does is read from its stored fields by the tests' own table (bill_moves):
// kept apart from the program's own helpers, so a fault there cannot hide in the expectation.
using bill_moves::extraOf;
using bill_moves::idField;
using bill_moves::numberOf;

// The currency of each money account (the seeded ones; the rest hold the base currency).
QString currencyOf(qint64 account)
{
    return account == 3 ? QStringLiteral("USD") : QStringLiteral("CNY");
}

// (account, amount) moved by one bill as stored, money accounts only.
QList<std::pair<qint64, double>> movesOf(const DbRow &row)
{
    return bill_moves::movesOf(row, currencyOf);
}

// The debt or loan account a debt bill is on.
qint64 debtAccountOf(const DbRow &row)
{
    switch (idField(row, "type")) {
    case 4:
    case 6:
    case 7:
    case 9:
        return idField(row, "assetid");
    case 10:
    case 11:
        return idField(row, "fromid");
    default:
        return -1;
    }
}

// Each money account of `start` plus what the given bills move on it.
QMap<qint64, double> balancesFrom(const QMap<qint64, double> &start, const QList<DbRow> &bills)
{
    QMap<qint64, long long> cents;
    for (auto it = start.cbegin(); it != start.cend(); ++it)
        cents.insert(it.key(), std::llround(it.value() * 100));
    for (const DbRow &row : bills)
        for (const auto &[account, amount] : movesOf(row))
            if (cents.contains(account))
                cents[account] += std::llround(amount * 100);
    QMap<qint64, double> out;
    for (auto it = cents.cbegin(); it != cents.cend(); ++it)
        out.insert(it.key(), double(it.value()) / 100);
    return out;
}

QList<DbRow> liveRows()
{
    QList<DbRow> out;
    for (const BillRow &b : liveBills())
        out << b.row();
    return out;
}

// A debt's or loan's own balance and loan data against its live bills: the loan money moves
// with what was borrowed or lent more, the total paid with what was repaid or collected, and the
// balance is their sum (difference), capped at 0.
struct DebtFromBills {
    double money = 0;
    double loanMoney = 0;
    double totalPay = 0;
};

// A debt's or loan's balance and loan data as its bills give them.
DebtFromBills debtFromBills(qint64 id, double loanStart)
{
    const bool owed = loanStart < 0;
    double loanMoney = loanStart;
    double totalPay = 0;
    for (const BillRow &b : liveBills([id](const BillRow &b) { return debtAccountOf(b.row()) == id; })) {
        const double m = std::fabs(numberOf(b.row(), "money"));
        const qint64 type = idField(b.row(), "type");
        if (type == 6)
            loanMoney = money_math::sub(loanMoney, m);
        else if (type == 7)
            loanMoney = money_math::add(loanMoney, m);
        else if (type == 9 || type == 4)
            totalPay = money_math::add(totalPay, m);
    }
    const double expected = owed ? std::min(0.0, money_math::add(loanMoney, totalPay))
                                 : std::max(0.0, money_math::sub(loanMoney, totalPay));
    return {expected, loanMoney, totalPay};
}

QString debtDivergence(qint64 id, double loanStart)
{
    const auto [expected, loanMoney, totalPay] = debtFromBills(id, loanStart);
    const AssetRow a = *store::findAsset(id);
    if (money_math::same(a.money(), expected) && money_math::same(a.loanMoney(), loanMoney) &&
        money_math::same(a.loanTotalPay(), totalPay))
        return QString();
    return QStringLiteral("account %1: stored %2 (loan %3, paid %4), its bills give %5 (loan %6, paid %7)")
        .arg(id)
        .arg(a.money())
        .arg(a.loanMoney())
        .arg(a.loanTotalPay())
        .arg(expected)
        .arg(loanMoney)
        .arg(totalPay);
}

// The categories an editor chooses for the bills of the run.
Category categoryOf(int type)
{
    Category c;
    c.id = type == 1 ? 201 : 101;
    c.name = type == 1 ? QStringLiteral("工资") : QStringLiteral("餐饮");
    c.type = type == 1 ? 1 : 0;
    c.bookId = kBook;
    c.userid = kUser;
    return c;
}

// A bill editor open on a bill, as the page holds it: the state with its save flow.
struct OpenEditor {
    qint64 billId = -1;
    Bill opened;  // the copy it took at opening
    std::unique_ptr<SubmitBillState> state;
};

class Run {
public:
    // Bill ids are the run's own: a deletion the server confirmed is remembered for the open file,
    // and the ids of another run must not meet it.
    explicit Run(quint32 seed) : m_rng(seed), m_nextId(qint64(seed) * 100000) {}

    QMap<qint64, double> start{{1, 500}, {2, 500}, {3, 500}, {4, -1000}};
    QStringList log;

    QString startText() const
    {
        QStringList parts;
        for (auto it = start.cbegin(); it != start.cend(); ++it)
            parts << QStringLiteral("%1=%2").arg(it.key()).arg(QString::number(it.value(), 'g', 12));
        return parts.join(QLatin1Char(';'));
    }

    // One operation picked at random. One that was refused when it must not be, or let through when
    // it must be refused, notes a line starting with "!!".
    void step()
    {
        using Fn = void (Run::*)();
        static const QList<Fn> ops{&Run::save,          &Run::save,          &Run::save,         &Run::edit,
                                   &Run::edit,          &Run::switchBaoxiao, &Run::remove,       &Run::refund,
                                   &Run::refund,        &Run::editRefund,    &Run::reimburse,    &Run::cancel,
                                   &Run::debtPay,       &Run::debtAppend,    &Run::debtEdit,     &Run::correct,
                                   &Run::clearRange,    &Run::syncPass,      &Run::syncPass,     &Run::serverDeletion,
                                   &Run::laterList,     &Run::openEditor,    &Run::openEditor,   &Run::changeUnderEditor,
                                   &Run::changeUnderEditor, &Run::saveEditor, &Run::saveEditor};
        (this->*ops.at(pick(int(ops.size()))))();
        mirrorServer();
    }

    // Empty when every account agrees with its bills.
    QString divergence() const
    {
        const QMap<qint64, double> expected = balancesFrom(start, liveRows());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const double stored = store::findAsset(it.key())->money();
            if (!money_math::same(stored, it.value()))
                return QStringLiteral("account %1: stored %2, its bills give %3 (all: stored %4)")
                    .arg(it.key())
                    .arg(stored)
                    .arg(it.value())
                    .arg(balancesOf(kMoneyAccounts));
        }
        for (const auto &[id, loanStart] : {std::pair{kDebt, kDebtStart}, std::pair{kLoan, kLoanStart}})
            if (const QString d = debtDivergence(id, loanStart); !d.isEmpty())
                return d;
        return QString();
    }

private:
    std::mt19937 m_rng;
    qint64 m_nextId;
    qint64 m_clock = 1700000000;
    // Server copies of bills the server deleted, for a later list that still holds them.
    QList<Bill> m_serverDeleted;
    // The bills the server holds, as it holds them: a synchronised row is the server's copy; a
    // row changed or deleted here and not sent yet leaves the server's older copy; a row gone
    // here (the server deleted it, or confirmed its deletion) is gone there.
    QMap<qint64, DbRow> m_server;
    std::vector<OpenEditor> m_editors;
public:
    QStringList m_toasts;  // what the editors said
private:

    void mirrorServer()
    {
        QSet<qint64> here;
        for (const DbRow &row : TableAccess::rawQuery(QStringLiteral("user_bill"), QStringLiteral("SELECT * FROM user_bill"), {})) {
            const qint64 id = idField(row, "id");
            here.insert(id);
            if (idField(row, "status") == 1)
                m_server.insert(id, row);
        }
        for (auto it = m_server.begin(); it != m_server.end();)
            it = here.contains(it.key()) ? std::next(it) : m_server.erase(it);
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }
    double amount(double lo, double hi)
    {
        return double(std::uniform_int_distribution<int>(int(std::lround(lo * 100)), int(std::lround(hi * 100)))(m_rng)) /
               100;
    }
    template<typename T>
    T pickOf(const QList<T> &list) { return list.at(pick(int(list.size()))); }
    qint64 tick() { return m_clock += 60; }
    void note(const QString &what) { log << what; }

    static BillRow billRow(qint64 id, int type, double money, qint64 asset, qint64 from, qint64 target,
                           qint64 time, const json &extra = json())
    {
        DbRow row = DbRow::object();
        row["id"] = id;
        row["userid"] = kUser.toStdString();
        row["type"] = type;
        row["money"] = money;
        row["status"] = 2;
        row["time"] = time;
        row["bookid"] = kBook;
        row["cateid"] = 101;
        row["assetid"] = asset;
        row["fromid"] = from;
        row["targetid"] = target;
        BillRow b(row);
        if (extra.is_object() && !extra.empty())
            b.setExtra(extra);
        return b;
    }

    // A transfer's or repayment's fee (> 0), coupon (< 0) or none, below its amount.
    json feeOrCoupon(double money)
    {
        const int kind = pick(3);
        if (kind == 0)
            return json::object();
        const double v = amount(0.01, std::max(0.01, std::min(20.0, money - 0.01)));
        return json{{"transfee", kind == 1 ? v : -v}};
    }

    void transferSides(int type, qint64 &from, qint64 &target)
    {
        if (type == bill_type::kRepayment) {
            from = pickOf(QList<qint64>{1, 2, 3});
            target = 4;
            return;
        }
        from = pickOf(kMoneyAccounts);
        do
            target = pickOf(kMoneyAccounts);
        while (target == from);
    }

    void save()
    {
        const int type = pickOf(QList<int>{0, 0, 1, 5, 5, 2, 3});
        const qint64 id = m_nextId++;
        const double money = amount(1, 300);
        if (type == bill_type::kTransfer || type == bill_type::kRepayment) {
            qint64 from = -1, target = -1;
            transferSides(type, from, target);
            json extra = feeOrCoupon(money);
            // Into the dollar account from a yuan one, sometimes with the converted amount.
            if (target == 3 && from != 3 && chance(50))
                extra["curr"] = json{{"ss", "CNY"}, {"sv", money}, {"ts", "USD"},
                                     {"tv", std::round(money / 7 * 100) / 100}, {"bs", "CNY"}, {"bv", money}};
            note(QStringLiteral("save %1: type %2 of %3 from %4 to %5 %6")
                     .arg(id).arg(type).arg(money).arg(from).arg(target).arg(QString::fromStdString(extra.dump())));
            BillBalanceWriter::save(billRow(id, type, money, -1, from, target, tick(), extra));
            return;
        }
        const qint64 asset = pickOf(QList<qint64>{1, 2, 3, 4, -1});
        note(QStringLiteral("save %1: type %2 of %3 on %4").arg(id).arg(type).arg(money).arg(asset));
        BillBalanceWriter::save(billRow(id, type, money, asset, -1, -1, tick()));
    }

    // As the editor changes a stored bill: its amount, and its account(s) unless it is reimbursed.
    void edit()
    {
        const QList<BillRow> bills = liveBills([](const BillRow &b) {
            return b.type() == 0 || b.type() == 1 || b.type() == 2 || b.type() == 3 || b.type() == 5;
        });
        if (bills.isEmpty())
            return;
        BillRow b = pickOf(bills);
        const double money = amount(1, 300);
        b.setMoney(money);
        if (b.type() == bill_type::kTransfer || b.type() == bill_type::kRepayment) {
            qint64 from = b.fromId(), target = b.targetId();
            if (chance(50))
                transferSides(b.type(), from, target);
            json extra = b.extra();
            extra.erase("curr");  // a changed amount is converted again; here it is dropped
            const json fee = feeOrCoupon(money);
            extra["transfee"] = fee.value("transfee", 0.0);
            b.setExtra(extra);
            b.setInt("fromid", from);
            b.setInt("targetid", target);
        } else if (!b.hasBaoxiaoed() && chance(50)) {
            b.setInt("assetid", pickOf(QList<qint64>{1, 2, 3, 4, -1}));
        }
        b.setStatus(2);
        note(QStringLiteral("edit %1: type %2 now %3 on %4/%5/%6")
                 .arg(b.id()).arg(b.type()).arg(money).arg(b.assetId()).arg(b.fromId()).arg(b.targetId()));
        BillBalanceWriter::save(b);
    }

    // The 报销 switch of the editor: a refunded spend is not made reimbursable (the editor says so
    // and saves nothing); a reimbursed one is not made a plain spend again, which the write refuses.
    void switchBaoxiao()
    {
        const QList<BillRow> bills = liveBills([](const BillRow &b) { return b.type() == 0 || b.type() == 5; });
        if (bills.isEmpty())
            return;
        BillRow b = pickOf(bills);
        if (b.type() == 0 && b.hasRefunded())
            return;
        const bool reimbursed = b.hasBaoxiaoed();
        b.setInt("type", b.type() == 0 ? 5 : 0);
        b.setStatus(2);
        note(QStringLiteral("switch 报销 of %1 to type %2%3").arg(b.id()).arg(b.type()).arg(reimbursed ? " (reimbursed)" : ""));
        bool refused = false;
        try {
            BillBalanceWriter::save(b);
        } catch (const std::runtime_error &) {
            refused = true;  // RefusedChange; nothing was stored
        }
        if (refused != reimbursed)
            note(QStringLiteral("!! the switch was %1").arg(refused ? "refused" : "let through"));
    }

    void remove()
    {
        const QList<BillRow> bills = liveBills();
        if (bills.isEmpty())
            return;
        deleteHere(pickOf(bills));
    }

    void deleteHere(const BillRow &b)
    {
        note(QStringLiteral("delete %1 (type %2)").arg(b.id()).arg(b.type()));
        AssetDataHelper::deleteBill(b);
    }

    static double refundedOf(const BillRow &b)
    {
        double refunded = 0;
        for (const auto &link : b.refunds())
            refunded += link.second;
        return refunded;
    }

    // Refunds of this spend deleted here whose deletion the server has not seen yet.
    static QList<std::pair<qint64, double>> refundsDeletedHere(qint64 sourceId)
    {
        QList<std::pair<qint64, double>> out;
        for (const DbRow &row : TableAccess::rawQuery(QStringLiteral("user_bill"),
                                                      QStringLiteral("SELECT * FROM user_bill WHERE status = 0 AND type = 20"), {})) {
            const BillRow r(row);
            if (r.refundSourceId() == sourceId)
                out.append({r.id(), r.money()});
        }
        return out;
    }

    void refund()
    {
        const QList<BillRow> spends = liveBills([](const BillRow &b) {
            return b.type() == 0 && b.money() - refundedOf(b) >= 0.01;
        });
        if (spends.isEmpty())
            return;
        refundOf(pickOf(spends));
    }

    void refundOf(const BillRow &src)
    {
        const double refunded = refundedOf(src);
        const double money = amount(0.01, src.money() - refunded);
        const qint64 account = pickOf(QList<qint64>{1, 2, 3, -1});
        const qint64 id = m_nextId++;
        // Now and then the server's copy of the spend still lists refunds deleted here.
        const auto stale = chance(50) ? refundsDeletedHere(src.id()) : QList<std::pair<qint64, double>>();
        note(QStringLiteral("refund %1 of %2 into %3 (%4 stale links)").arg(id).arg(money).arg(account).arg(stale.size())
             + QStringLiteral(" on %1").arg(src.id()));
        RefundMovements::store(src.id(), refundAnswer(src.id(), id, money, account, std::nullopt, stale), std::nullopt,
                               account, std::nullopt, money);
    }

    void editRefund()
    {
        const QList<BillRow> refunds = liveBills([](const BillRow &b) {
            if (b.type() != bill_type::kRefund)
                return false;
            const std::optional<BillRow> src = store::findBill(b.refundSourceId());
            return src && src->status() != 0;
        });
        if (refunds.isEmpty())
            return;
        const BillRow r = pickOf(refunds);
        const double money = amount(0.01, 50);
        const qint64 account = pickOf(QList<qint64>{1, 2, 3, -1});
        note(QStringLiteral("change refund %1 to %2 into %3").arg(r.id()).arg(money).arg(account));
        RefundMovements::store(r.refundSourceId(), refundAnswer(r.refundSourceId(), r.id(), money, account, std::nullopt),
                               beanOf(r), account, std::nullopt, money);
    }

    void reimburse()
    {
        const QList<BillRow> open = liveBills([](const BillRow &b) { return b.type() == 5 && !b.hasBaoxiaoed(); });
        if (open.isEmpty())
            return;
        QList<Bill> selection;
        for (const BillRow &b : open)
            if (selection.size() < 3 && chance(60))
                selection << beanOf(b);
        reimburseBills(selection);
    }

    void reimburseBills(QList<Bill> selection)
    {
        if (selection.isEmpty())
            return;
        double total = 0;
        for (const Bill &b : selection)
            total += b.money.value_or(0);
        Bill::sortByTime(selection);
        const double real = amount(0.01, total * 1.2);
        const std::optional<qint64> account = pickOf(QList<std::optional<qint64>>{1, 2, std::nullopt});
        note(QStringLiteral("reimburse %1 bills with %2 into %3")
                 .arg(selection.size()).arg(real).arg(account ? *account : -1));
        ReimbursementMovements::reimburse(account ? AssetDao().findById(*account) : std::nullopt, selection,
                                          ReimbursementMovements::splitShares(selection, real), real, tick());
    }

    void cancel()
    {
        const QList<BillRow> done = liveBills([](const BillRow &b) { return b.hasBaoxiaoed(); });
        if (done.isEmpty())
            return;
        QList<Bill> selection;
        for (const BillRow &b : done)
            if (selection.size() < 2 && chance(50))
                selection << beanOf(b);
        if (selection.isEmpty())
            selection << beanOf(done.first());
        cancelBills(selection);
    }

    void cancelBills(const QList<Bill> &selection)
    {
        note(QStringLiteral("cancel the reimbursement of %1 bills").arg(selection.size()));
        ReimbursementMovements::cancel(selection);
    }

    void debtPay()
    {
        const qint64 debt = pickOf(QList<qint64>{kDebt, kLoan});
        const std::optional<qint64> account = pickOf(QList<std::optional<qint64>>{1, 2, std::nullopt});
        const double principal = chance(80) ? amount(1, 400) : 0;
        const double interest = chance(50) ? amount(0.5, 30) : 0;
        if (principal <= 0 && interest <= 0)
            return;
        note(QStringLiteral("pay %1 with %2 interest %3 from/into %4")
                 .arg(debt).arg(principal).arg(interest).arg(account ? *account : -1));
        DebtMovements::pay(*AssetDao().findById(debt), account ? AssetDao().findById(*account) : std::nullopt,
                           principal, interest, std::nullopt, tick(), std::nullopt);
    }

    void debtAppend()
    {
        const qint64 debt = pickOf(QList<qint64>{kDebt, kLoan});
        const qint64 account = pickOf(QList<qint64>{1, 2});
        const double money = amount(1, 400);
        note(QStringLiteral("more on %1: %2 via %3").arg(debt).arg(money).arg(account));
        DebtMovements::append(*AssetDao().findById(debt), AssetDao().findById(account), money, std::nullopt, tick(),
                              std::nullopt);
    }

    void debtEdit()
    {
        const QList<BillRow> bills = liveBills([](const BillRow &b) { return b.type() == 6 || b.type() == 7; });
        if (bills.isEmpty())
            return;
        const BillRow b = pickOf(bills);
        const qint64 account = pickOf(QList<qint64>{1, 2});
        const double money = amount(1, 400);
        note(QStringLiteral("change %1 to %2 via %3").arg(b.id()).arg(money).arg(account));
        DebtMovements::editAppend(beanOf(b), AssetDao().findById(b.getDebtCurrentAssetId()), AssetDao().findById(account),
                                  money, std::nullopt, b.time(), std::nullopt);
    }

    // An account's balance typed anew from what the page shows. The server keeps the balance
    // sent and works its record out from the balance it holds, which lacks what bills not sent
    // yet moved (a change not sent yet may even have moved a bill off the account); so, as the
    // page does, the pending bills are sent first, and when they cannot be (no connection)
    // nothing is saved. With a record the server makes the bill of
    // the difference to its own balance; without one the account starts anew from what was typed.
    void correct()
    {
        const qint64 account = pickOf(kMoneyAccounts);
        if (BillDao().hasUnSync(kUser)) {
            if (chance(25)) {
                note(QStringLiteral("correct %1: its pending bills cannot be sent, nothing saved").arg(account));
                return;
            }
            syncPass();
            mirrorServer();
        }
        Asset answered = *AssetDao().findById(account);
        const double shown = answered.money.value_or(0);
        const double typed = money_math::add(shown, amount(-300, 300));
        const double held = balancesFrom(start, m_server.values()).value(account);
        const double diff = money_math::sub(typed, held);
        answered.money = typed;
        const bool withRecord = chance(50);
        std::optional<Bill> record;
        if (withRecord && !money_math::same(diff, 0)) {
            BillRow b = billRow(m_nextId++, diff > 0 ? 1 : 0, std::fabs(diff), account, -1, -1, tick());
            b.setStatus(1);
            record = beanOf(b);
        }
        if (!withRecord)
            start[account] = money_math::add(start[account], diff);
        note(QStringLiteral("correct %1 from %2 (the server holds %3) to %4 %5")
                 .arg(account).arg(shown).arg(held).arg(typed).arg(withRecord ? "with a record" : "without"));
        AssetSubmitMovements::store(answered, record);
    }

    // A bill the editor opens here: a spend, income, reimbursable spend, transfer or repayment
    // in yuan (one on the dollar account would ask for a conversion first).
    static bool editable(const BillRow &b)
    {
        const qint64 type = idField(b.row(), "type");
        if (type != 0 && type != 1 && type != 2 && type != 3 && type != 5)
            return false;
        for (const char *key : {"assetid", "fromid", "targetid"})
            if (idField(b.row(), key) == 3)
                return false;
        return !extraOf(b.row()).contains("curr");
    }

    // The editor opened on a bill, as its page opens it (a transfer's page sets both accounts).
    void openEditor()
    {
        if (m_editors.size() >= 3)
            return;
        const QList<BillRow> bills = liveBills(&Run::editable);
        if (bills.isEmpty())
            return;
        OpenEditor e;
        e.billId = pickOf(bills).id();
        e.opened = *BillDao().findById(e.billId, true);
        SubmitBillArgs args;
        args.initType = int(e.opened.type.value_or(0));
        args.editBill = e.opened;
        e.state = std::make_unique<SubmitBillState>(args);
        if (Bill::isAllTransfer(e.opened.type)) {
            e.state->setOutAsset(AssetDao().findById(e.opened.fromid.value_or(-1)));
            e.state->setInAsset(AssetDao().findById(e.opened.targetid.value_or(-1)));
        }
        note(QStringLiteral("open an editor on %1 (type %2)").arg(e.billId).arg(args.initType));
        m_editors.push_back(std::move(e));
    }

    // Another path changes the bill of an open editor: a refund, a reimbursement or its
    // cancellation, a deletion here, or the server's deletion through a sync.
    void changeUnderEditor()
    {
        if (m_editors.empty())
            return;
        const qint64 id = m_editors.at(pick(int(m_editors.size()))).billId;
        const std::optional<BillRow> b = store::findBill(id);
        if (!b || b->status() == 0)
            return;
        note(QStringLiteral("under the editor of %1:").arg(id));
        switch (pick(5)) {
        case 0:
            if (b->type() == 0 && b->money() - refundedOf(*b) >= 0.01)
                refundOf(*b);
            break;
        case 1:
            if (b->type() == 5 && !b->hasBaoxiaoed())
                reimburseBills({beanOf(*b)});
            break;
        case 2:
            if (b->hasBaoxiaoed())
                cancelBills({beanOf(*b)});
            break;
        case 3:
            deleteHere(*b);
            break;
        default:
            // The server deletes what it holds: a change not sent yet goes first.
            if (b->status() != 1)
                syncPass();
            if (const std::optional<BillRow> now = store::findBill(id); now && now->status() == 1)
                serverDeletes({*now});
            break;
        }
    }

    // An open editor saved through its own save flow, with a new amount and, now and then,
    // another account (or accounts) and the 报销 switch turned. A bill deleted meanwhile is not
    // saved; otherwise what the editor does not edit stays as stored at the moment of saving.
    void saveEditor()
    {
        if (m_editors.empty())
            return;
        const int at = pick(int(m_editors.size()));
        OpenEditor e = std::move(m_editors[at]);
        m_editors.erase(m_editors.begin() + at);
        SubmitBillState &st = *e.state;
        const int type = int(e.opened.type.value_or(0));
        const double fee = std::fabs(st.getFeeOrCoupon());
        const double total = amount(fee + 1, fee + 300);
        st.money.setValue(QString::number(total, 'f', 2));
        QString what = QStringLiteral("total %1").arg(total);
        if (type == 2 || type == 3) {
            if (chance(50)) {
                const qint64 from = type == 3 ? pickOf(QList<qint64>{1, 2}) : pickOf(QList<qint64>{1, 2, 4});
                qint64 target = 4;
                if (type == 2)
                    do
                        target = pickOf(QList<qint64>{1, 2, 4});
                    while (target == from);
                st.setOutAsset(AssetDao().findById(from));
                st.setInAsset(AssetDao().findById(target));
                what += QStringLiteral(" from %1 to %2").arg(from).arg(target);
            }
        } else {
            st.chooseCategory(type == 1 ? 1 : 0).select(categoryOf(type));
            if (st.canChangeAsset() && chance(40)) {
                const qint64 account = pickOf(QList<qint64>{1, 2, 4, -1});
                st.chooseAssetFromSheet(account > 0 ? AssetDao().findById(account) : std::nullopt);
                what += QStringLiteral(" on %1").arg(account);
            }
            // The 报销 switch as the page lets it turn: not on for a refunded spend, not off for
            // a reimbursed one (as the editor's copy shows them).
            if (chance(30) && type == 0 && !e.opened.hasRefunded()) {
                st.onBillTypeChanged(5);
                what += QStringLiteral(" made reimbursable");
            } else if (chance(30) && type == 5 && !e.opened.hasBaoxiaoed()) {
                st.onBillTypeChanged(0);
                what += QStringLiteral(" made a plain spend");
            }
        }
        const std::optional<BillRow> before = store::findBill(e.billId);
        const bool gone = !before || before->status() == 0;
        note(QStringLiteral("save the editor of %1: %2%3").arg(e.billId).arg(what).arg(gone ? " (deleted meanwhile)" : ""));
        m_toasts.clear();
        const bool saved = st.onSave(false);
        const std::optional<BillRow> after = store::findBill(e.billId);
        if (gone) {
            if (saved || (after && after->status() != 0) || m_toasts.isEmpty())
                note(QStringLiteral("!! a bill deleted meanwhile was %1").arg(saved ? "saved" : "brought back or not told"));
            return;
        }
        if (!saved || !after) {
            note(QStringLiteral("!! the editor's save was refused: %1").arg(m_toasts.join(QLatin1Char(' '))));
            return;
        }
        // What the editor does not edit is the stored row's.
        json keptBefore = extraOf(before->row()), keptAfter = extraOf(after->row());
        for (const char *key : {"transfee", "flag", "curr"}) {
            keptBefore.erase(key);
            keptAfter.erase(key);
        }
        QStringList lost;
        if (keptBefore != keptAfter)
            lost << QStringLiteral("extra %1 became %2").arg(QString::fromStdString(keptBefore.dump()), QString::fromStdString(keptAfter.dump()));
        if (idField(before->row(), "type") != 2 && idField(before->row(), "type") != 3 &&
            idField(before->row(), "targetid") != idField(after->row(), "targetid"))
            lost << QStringLiteral("its reimbursement account");
        if (!money_math::same(numberOf(after->row(), "money"), money_math::sub(total, fee)))
            lost << QStringLiteral("the amount typed");
        if (!lost.isEmpty())
            note(QStringLiteral("!! the save lost ") + lost.join(QStringLiteral(", ")));
    }

    void clearRange()
    {
        if (m_clock <= 1700000000)
            return;
        qint64 a = 1700000000 + pick(int(m_clock - 1700000000));
        qint64 b = 1700000000 + pick(int(m_clock - 1700000000));
        if (a > b)
            std::swap(a, b);
        b = std::min(b, a + 3600);
        note(QStringLiteral("clear book %1 from %2 to %3").arg(kBook).arg(a).arg(b));
        AssetDataHelper::clearBookRange(kUser, kBook, a, b);
    }

    // What the synchroniser does with a pass's answer: every pending change taken, every pending
    // deletion confirmed.
    void syncPass()
    {
        SyncSet<Bill> sent;
        for (const Bill &b : BillDao().listUnSync(kUser))
            (b.status == 0 ? sent.delList : sent.changeList) << b;
        SyncDataSet answer;
        answer.newIds = QList<qint64>();
        answer.delIds = QList<qint64>();
        for (const Bill &b : sent.changeList)
            answer.newIds->append(*b.id);
        for (const Bill &b : sent.delList)
            answer.delIds->append(*b.id);
        note(QStringLiteral("sync %1 changes, %2 deletions").arg(sent.changeList.size()).arg(sent.delList.size()));
        DataSyncer::instance().applySyncResult(answer, sent);
    }

    // The synchronised bills of the book as a month list of the server holds them, with `more`.
    static QList<Bill> bookList(const QList<Bill> &more)
    {
        QList<Bill> list = more;
        for (const BillRow &b : liveBills([](const BillRow &b) { return b.status() == 1; }))
            if (jsonInt(b.row().value("bookid", DbRow()), -1) == kBook)
                list << beanOf(b);
        return list;
    }

    // A month list stored as the home's month presenter stores it, over the whole run's time.
    void storeMonth(const QList<Bill> &list)
    {
        const BillDao dao;
        dao.storeMonthBillList(kUser, kBook, 1700000000, m_clock + 60, dao.serverBillsToStore(list, kUser), list);
    }

    // The server deletes synchronised bills (made or deleted elsewhere); its reply's month list
    // sometimes still holds them.
    void serverDeletion()
    {
        const QList<BillRow> synced = liveBills([](const BillRow &b) { return b.status() == 1; });
        if (synced.isEmpty())
            return;
        QList<BillRow> picked;
        for (int i = 0, n = 1 + pick(3); i < n; ++i)
            picked << pickOf(synced);
        serverDeletes(picked);
    }

    // The server's deletion of synchronised bills, through a sync answer.
    void serverDeletes(const QList<BillRow> &synced)
    {
        QList<Bill> deleted;
        SyncDataSet answer;
        answer.delIds = QList<qint64>();
        for (const BillRow &b : synced) {
            if (answer.delIds->contains(b.id()))
                continue;
            answer.delIds->append(b.id());
            deleted << beanOf(b);
        }
        const bool listed = chance(50);
        note(QStringLiteral("the server deletes %1 bills%2").arg(deleted.size()).arg(listed ? ", its list holds them" : ""));
        // A month request carries the pending bills; none are sent in this one.
        DataSyncer::instance().applySyncResult(answer, SyncSet<Bill>());
        if (listed)
            storeMonth(bookList(deleted));
        m_serverDeleted << deleted;
    }

    // A later month list that holds bills the server deleted before (another device stored them
    // again). Asked for after the deletions under the sync slot, as every list is, it brings
    // them back, with their money.
    void laterList()
    {
        if (m_serverDeleted.isEmpty())
            return;
        note(QStringLiteral("a later list holds %1 bills the server deleted").arg(m_serverDeleted.size()));
        BillDao::slotTaken();
        storeMonth(bookList(m_serverDeleted));
        BillDao::slotLeft();
        m_serverDeleted.clear();
        followServer();
    }

    // What the synchroniser does after a list that brought bills back: the waiting bills are
    // sent, then the server's account list, which holds their money, is stored.
    void followServer()
    {
        syncPass();
        mirrorServer();
        const QMap<qint64, double> held = balancesFrom(start, m_server.values());
        note(QStringLiteral("the server's account list follows"));
        const bool stored = balance_fixtures::storeServerAccountList(kUser, [&held](Asset &a) {
            if (a.assetId && held.contains(*a.assetId))
                a.money = held.value(*a.assetId);
            for (const auto &[id, loanStart] : {std::pair{kDebt, kDebtStart}, std::pair{kLoan, kLoanStart}}) {
                if (a.assetId != id)
                    continue;
                const DebtFromBills debt = debtFromBills(id, loanStart);
                a.money = debt.money;
                LoanInfo loan = a.loanInfo.value_or(LoanInfo());
                loan.money = debt.loanMoney;
                loan.totalpay = debt.totalPay;
                a.loanInfo = loan;
            }
        });
        if (!stored)
            note(QStringLiteral("!! the server's account list was not stored"));
    }
};


// Random steps of two devices of one account (two_devices::Driver): the other device's bills
// new, changed, refunded, deleted and stored again on the server between this program's passes;
// this program's bills saved, edited, deleted, reimbursed and synchronised; its account lists
// asked and answered in every order with all of it (an answer held while the rest goes on).
class TwoDeviceRun {
public:
    TwoDeviceRun(two_devices::Driver &devices, quint32 seed) : m_d(devices), m_rng(seed) {}

    // The next step, fitting what both devices hold now.
    QString next()
    {
        for (;;) {
            const QString s = pickStep();
            if (!s.isEmpty())
                return s;
        }
    }
    // The other device changed the server's bills since this program's last month list: its
    // accounts may not agree before the next one.
    bool otherChanged = false;

private:
    two_devices::Driver &m_d;
    std::mt19937 m_rng;
    int m_made = 0;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    double amount(double lo, double hi)
    {
        return double(std::uniform_int_distribution<int>(int(std::lround(lo * 100)), int(std::lround(hi * 100)))(m_rng)) / 100;
    }
    QString money(double v) const { return QString::number(v, 'f', 2); }
    QString name(int k) const { return QStringLiteral("n%1").arg(k); }
    qint64 id(int k) const { return m_d.idOf(name(k)); }
    std::optional<BillRow> here(int k) const { return store::findBill(id(k)); }
    json there(int k) const { return m_d.otherDevice().onServerCopy(id(k)); }
    // The bills made so far that fit.
    QList<int> made(const std::function<bool(int)> &fits) const
    {
        QList<int> out;
        for (int k = 0; k < m_made; ++k)
            if (fits(k))
                out << k;
        return out;
    }
    template<typename T>
    T pickOf(const QList<T> &list) { return list.at(pick(int(list.size()))); }

    QString pickStep()
    {
        const auto typeOf = [](const json &b) { return b.is_null() ? -1 : idField(b, "type"); };
        const auto liveHere = [this](int k) { const auto b = here(k); return b && b->status() != 0; };
        switch (pick(20)) {
        case 0:
        case 1: { // the other device's new bill
            otherChanged = true;
            const int k = m_made++;
            return QStringLiteral("B new %1 %2 %3%4").arg(name(k), money(amount(1, 300))).arg(1 + pick(3))
                .arg(pick(5) == 0 ? QStringLiteral(" bx") : QString());
        }
        case 2: { // its edit
            const QList<int> on = made([&](int k) { const int t = typeOf(there(k)); return t == 0 || t == 5; });
            if (on.isEmpty())
                return {};
            otherChanged = true;
            return QStringLiteral("B edit %1 %2").arg(name(pickOf(on)), money(amount(1, 300)));
        }
        case 3: { // its refund of a spend
            const QList<int> on = made([&](int k) { return typeOf(there(k)) == 0; });
            if (on.isEmpty())
                return {};
            otherChanged = true;
            const int refund = m_made++;
            return QStringLiteral("B refund %1 %2 %3 %4").arg(name(pickOf(on)), name(refund), money(amount(1, 50)))
                .arg(1 + pick(3));
        }
        case 4: { // its deletion
            const QList<int> on = made([&](int k) { return !there(k).is_null(); });
            if (on.isEmpty())
                return {};
            otherChanged = true;
            return QStringLiteral("B delete %1").arg(name(pickOf(on)));
        }
        case 5: { // its offline edit of a bill deleted meanwhile, synchronised
            const QList<int> gone = made([&](int k) {
                const int t = typeOf(m_d.otherDevice().seen(id(k)));
                return there(k).is_null() && (t == 0 || t == 5);
            });
            if (gone.isEmpty())
                return {};
            otherChanged = true;
            return QStringLiteral("B back %1 %2").arg(name(pickOf(gone)), money(amount(1, 300)));
        }
        case 6:
            return QStringLiteral("B look");
        case 7: { // this device's new bill
            const int k = m_made++;
            return QStringLiteral("A new %1 %2 %3%4").arg(name(k), money(amount(1, 300))).arg(1 + pick(3))
                .arg(pick(5) == 0 ? QStringLiteral(" bx") : QString());
        }
        case 8: { // its editor on a spend
            const QList<int> live = made([&](int k) {
                const auto b = here(k);
                return b && b->status() != 0 && (b->type() == 0 || b->type() == 5) && !b->hasBaoxiaoed();
            });
            if (live.isEmpty())
                return {};
            return QStringLiteral("A edit %1 %2").arg(name(pickOf(live)), money(amount(1, 300)));
        }
        case 9: { // its deletion
            const QList<int> live = made(liveHere);
            if (live.isEmpty())
                return {};
            return QStringLiteral("A delete %1").arg(name(pickOf(live)));
        }
        case 10: { // reimbursing a synchronised reimbursable spend, or cancelling
            const QList<int> on = made([&](int k) {
                const auto b = here(k);
                return b && b->status() == 1 && b->type() == 5 && typeOf(there(k)) == 5;
            });
            if (on.isEmpty())
                return {};
            const int k = pickOf(on);
            return here(k)->hasBaoxiaoed() ? QStringLiteral("A cancel %1").arg(name(k))
                                           : QStringLiteral("A reimburse %1 %2").arg(name(k)).arg(1 + pick(2));
        }
        case 11:
            return QStringLiteral("A sync");
        case 12:
        case 13:
        case 14:
            otherChanged = false;
            return QStringLiteral("A month");
        case 15:
            return QStringLiteral("A list");
        case 16:
            return QStringLiteral("A hidden");
        case 17:
        case 18:
            return m_d.held() ? QStringLiteral("A answer") : QStringLiteral("A ask");
        default:
            return m_d.held() ? QString() : QStringLiteral("A restart");
        }
    }
};

} // namespace

class TestBalanceRandomOps : public QObject {
    Q_OBJECT
    nettest::Env env;
    std::unique_ptr<two_devices::Driver> devices;

    void seedAccounts()
    {
        clearTables();
        seedAsset(1, 500);
        seedAsset(2, 500);
        seedAsset(3, 500, 1, 11, QString(), QStringLiteral("USD"));
        seedAsset(4, -1000, 2, 21);
        seedAsset(kDebt, kDebtStart, 5, kAssetStypeDebt, QStringLiteral("{\"money\":-1000,\"totalpay\":0}"));
        seedAsset(kLoan, kLoanStart, 5, kAssetStypeLoan, QStringLiteral("{\"money\":1000,\"totalpay\":0}"));
    }

private slots:
    void initTestCase()
    {
        testenv::setUserId([] { return kUser; });
        // The editor's book and its start of a sync (none here: the run's sync passes stand for it).
        (void)BookManager::instance();
        session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(kBook); });
        editor_data::setSyncStarter([] {});
    }

    void everyAccountFollowsItsBills_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        QTest::newRow("seed 63") << quint32(63) << 400;
        QTest::newRow("seed 2026") << quint32(2026) << 400;
    }
    void everyAccountFollowsItsBills()
    {
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        seedAccounts();
        Run run(seed);
        seams::setToastSink([&run](const QString &m, bool) { run.m_toasts << m; });
        QVERIFY(run.divergence().isEmpty());
        for (int i = 0; i < steps; ++i) {
            run.step();
            const QString wrong = run.divergence();
            const bool refusedWrongly = !run.log.isEmpty() && run.log.last().startsWith(QLatin1String("!!"));
            if (!wrong.isEmpty() || refusedWrongly)
                QFAIL(qPrintable(QStringLiteral("after step %1: %2\n%3")
                                     .arg(i + 1)
                                     .arg(wrong.isEmpty() ? run.log.last() : wrong)
                                     .arg(run.log.mid(std::max<qsizetype>(0, run.log.size() - 40)).join('\n'))));
        }
    }

    void everyAccountFollowsTheServer_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        QTest::newRow("seed 7") << quint32(7) << 150;
        QTest::newRow("seed 73") << quint32(73) << 150;
        QTest::newRow("seed 2027") << quint32(2027) << 150;
    }
    // This program and another device of its account against the local server: after each of
    // this program's month lists, and after each of its steps while the other device changed
    // nothing since, every account equals the server's balance plus what this program's bills
    // still waiting move, and what its own bills make of it.
    void everyAccountFollowsTheServer()
    {
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        if (!devices) {
            QVERIFY(env.setUp());
            devices = std::make_unique<two_devices::Driver>(env);
        }
        QString why;
        QVERIFY2(devices->begin(&why), qPrintable(why));
        const auto ending = qScopeGuard([this] { devices->end(); });
        TwoDeviceRun run(*devices, seed);
        QStringList done;
        for (int i = 0; i < steps; ++i) {
            const QString step = run.next();
            done << step;
            const auto failed = [&](const QString &what) {
                return QStringLiteral("after step %1: %2\n%3")
                    .arg(i + 1)
                    .arg(what)
                    .arg(done.mid(std::max<qsizetype>(0, done.size() - 40)).join(QLatin1Char('\n')));
            };
            if (!devices->step(step, &why))
                QFAIL(qPrintable(failed(why)));
            if (!run.otherChanged && !step.startsWith(QLatin1String("B ")) && !devices->agrees(step, &why))
                QFAIL(qPrintable(failed(why)));
        }
        QVERIFY2(env.toasts.isEmpty(), qPrintable(env.toasts.join(QLatin1Char(' '))));
    }
};

KELORA_TEST_MAIN(TestBalanceRandomOps)
#include "tst_randomops.moc"

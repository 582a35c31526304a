// Random operations of every kind, run from a fixed seed through the classes the pages call: the
// editor's write, deletion, refunds, reimbursements, debts, account corrections, clearing a book
// range, sync passes and the server's deletions (with and without a month list that disagrees).
// After each operation every account equals what its bills make of it.
#include "common/TestMain.h"
#include "common/balance/BalanceFixtures.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/AssetSubmitMovements.h"
#include "core/balance/BalanceStore.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/balance/DebtMovements.h"
#include "core/balance/MoneyMath.h"
#include "core/balance/RefundMovements.h"
#include "core/balance/ReimbursementMovements.h"
#include "core/sync/DataSyncer.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

// A debt's or loan's own balance and loan data against its live bills: the loan money moves
// with what was borrowed or lent more, the total paid with what was repaid or collected, and the
// balance is their sum (difference), capped at 0.
QString debtDivergence(qint64 id, double loanStart)
{
    const bool owed = loanStart < 0;
    double loanMoney = loanStart;
    double totalPay = 0;
    for (const BillRow &b : liveBills([id](const BillRow &b) { return b.getDebtCurrentAssetId() == id; })) {
        const double m = std::fabs(b.money());
        if (b.type() == bill_type::kDebtBorrowed)
            loanMoney = money_math::sub(loanMoney, m);
        else if (b.type() == bill_type::kLoanLent)
            loanMoney = money_math::add(loanMoney, m);
        else if (b.type() == bill_type::kDebtRepaid || b.type() == bill_type::kDebtCollected)
            totalPay = money_math::add(totalPay, m);
    }
    const double expected = owed ? std::min(0.0, money_math::add(loanMoney, totalPay))
                                 : std::max(0.0, money_math::sub(loanMoney, totalPay));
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
                                   &Run::laterList};
        (this->*ops.at(pick(int(ops.size()))))();
    }

    // Empty when every account agrees with its bills.
    QString divergence() const
    {
        const QString stored = balancesOf(kMoneyAccounts);
        const QString fromBills = recomputed(startText());
        if (stored != fromBills)
            return QStringLiteral("stored %1, the bills give %2").arg(stored, fromBills);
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
        const BillRow b = pickOf(bills);
        note(QStringLiteral("delete %1 (type %2)").arg(b.id()).arg(b.type()));
        AssetDataHelper::deleteBill(b);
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
            double refunded = 0;
            for (const auto &link : b.refunds())
                refunded += link.second;
            return b.type() == 0 && b.money() - refunded >= 0.01;
        });
        if (spends.isEmpty())
            return;
        const BillRow src = pickOf(spends);
        double refunded = 0;
        for (const auto &link : src.refunds())
            refunded += link.second;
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
        double total = 0;
        for (const BillRow &b : open)
            if (selection.size() < 3 && chance(60)) {
                selection << beanOf(b);
                total += b.money();
            }
        if (selection.isEmpty())
            return;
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

    // An account's balance typed anew. The page has sent the account's pending bills first, so the
    // server's balance is the one stored here; with a record the server makes the bill of the
    // difference, without one the account starts anew from what was typed.
    void correct()
    {
        const qint64 account = pickOf(kMoneyAccounts);
        Asset answered = *AssetDao().findById(account);
        const double before = answered.money.value_or(0);
        const double typed = money_math::add(before, amount(-300, 300));
        answered.money = typed;
        const bool withRecord = chance(50);
        std::optional<Bill> record;
        if (withRecord && !money_math::same(typed, before)) {
            const qint64 id = m_nextId++;
            BillRow b = billRow(id, typed > before ? 1 : 0, std::fabs(money_math::sub(typed, before)), account, -1, -1,
                                tick());
            b.setStatus(1);
            record = beanOf(b);
        }
        if (!withRecord)
            start[account] = money_math::add(start[account], money_math::sub(typed, before));
        note(QStringLiteral("correct %1 from %2 to %3 %4").arg(account).arg(before).arg(typed).arg(withRecord ? "with a record" : "without"));
        AssetSubmitMovements::store(answered, record);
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
        QList<Bill> deleted;
        SyncDataSet answer;
        answer.delIds = QList<qint64>();
        for (int i = 0, n = 1 + pick(3); i < n; ++i) {
            const BillRow b = pickOf(synced);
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
    }
};

} // namespace

class TestBalanceRandomOps : public QObject {
    Q_OBJECT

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
    void initTestCase() { testenv::setUserId([] { return kUser; }); }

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
};

KELORA_TEST_MAIN(TestBalanceRandomOps)
#include "tst_randomops.moc"

// The filtered bill sheets: local filters, member filtering, dates with the year across a year
// end, and the refresh key of the type sheet over several books.
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "texts/S.h"
#include "ui/common/billrow/BillListByFilterSheets.h"

class TestSheets : public QObject {
    Q_OBJECT
    DateFilter may;
    BookFilter books{Book(-1)};
    BookMemberFilter nobody;

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        may.setMonthFilter(2024, 5, false);
    }
    void init() { homefix::freshSession(false); }

    void localFilters()
    {
        homefix::seedMonth();
        Bill exact = homefix::bill(3001, 0, 100, homefix::at(2024, 5, 3));
        BillExtra ex;
        ex.refundExtras = std::vector<std::pair<qint64, double>>{{1, 100.0}};
        exact.extra = ex;
        Bill above = homefix::bill(3002, 0, 100, homefix::at(2024, 5, 3));
        ex.refundExtras = std::vector<std::pair<qint64, double>>{{1, 100.01}};
        above.extra = ex;
        BillDao().saveAll(QList<Bill>{exact, above});

        BillListByRefundIncome refunds(QStringLiteral("退款收入"), std::nullopt, may, books, nobody);
        refunds.loadData();
        QTRY_VERIFY(!refunds.isLoading());
        QCOMPARE(refunds.items.size(), 1);
        QCOMPARE(refunds.items[0].id.value_or(0), qint64(3002));

        BillListByBillFlag flags(QStringLiteral("标记"), QStringLiteral("提示"), may, books, nobody);
        flags.loadData();
        QTRY_VERIFY(!flags.isLoading());
        QCOMPARE(flags.items.size(), 1); // the bill flagged "not in budgets" (flag 2)

        BillListByTransfeeSheet coupons(may, books, nobody, false);
        coupons.loadData();
        QTRY_VERIFY(!coupons.isLoading());
        for (const Bill &b : coupons.items)
            QVERIFY(b.extra->transfee.value_or(0) < 0);
        BillListByTransfeeSheet fees(may, books, nobody, true);
        fees.loadData();
        QTRY_VERIFY(!fees.isLoading());
        QCOMPARE(fees.items.size(), 1);
    }

    void memberFiltering()
    {
        BookMemberFilter two;
        BookMember a;
        a.id = QStringLiteral("a");
        BookMember b;
        b.id = QStringLiteral("b");
        two.addMember(a);
        two.addMember(b);
        BillListByBillFlag sheet(QStringLiteral("t"), std::nullopt, may, books, two);
        QList<Bill> bills;
        for (const char *u : {"a", "c", "b"}) {
            Bill x = homefix::bill(bills.size() + 1, 0, 1, homefix::at(2024, 5, 1));
            x.userid = QString::fromUtf8(u);
            bills << x;
        }
        const QList<Bill> kept = sheet.filterMembers(bills);
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0].userid.value_or(QString()), QStringLiteral("a"));
        QCOMPARE(kept[1].userid.value_or(QString()), QStringLiteral("b"));
        BillListByBillFlag all(QStringLiteral("t"), std::nullopt, may, books, nobody);
        QCOMPARE(all.filterMembers(bills).size(), 3);
    }

    void fullDateAcrossYears()
    {
        DateFilter span;
        span.setTimeRangeFilter(QDateTime(QDate(2023, 12, 1), QTime(0, 0)), QDateTime(QDate(2024, 1, 31), QTime(0, 0)), false);
        BillListByBillFlag across(QStringLiteral("t"), std::nullopt, span, books, nobody);
        QVERIFY(across.fullDate());
        BillListByBillFlag within(QStringLiteral("t"), std::nullopt, may, books, nobody);
        QVERIFY(!within.fullDate());
    }

    void typeKeyOverSeveralBooks()
    {
        BookFilter one(Book(7));
        QCOMPARE(BillListByTypeSheet::refreshKey(may, one, 0), QStringLiteral("type_bill_list_2024,5_07"));
        BookFilter ab(Book(9));
        ab.addBook(Book(3));
        BookFilter ba(Book(3));
        ba.addBook(Book(9));
        QCOMPARE(BillListByTypeSheet::refreshKey(may, ab, 1), QStringLiteral("type_bill_list_2024,5_13,9"));
        QCOMPARE(BillListByTypeSheet::refreshKey(may, ab, 1), BillListByTypeSheet::refreshKey(may, ba, 1));
        QCOMPARE(BillListByTransfeeSheet::refreshKey(may, true).left(9), QStringLiteral("fee_bill_"));
    }
};

KELORA_WIDGET_TEST_MAIN(TestSheets)
#include "tst_sheets.moc"

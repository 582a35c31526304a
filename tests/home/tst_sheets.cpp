// The filtered bill sheets: local filters, member filtering, dates with the year across a year
// end, and the refresh stamps of the type, fee and coupon sheets per book.
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/common/billrow/BillListByFilterSheets.h"

class TestSheets : public QObject {
    Q_OBJECT
    DateFilter may;
    BookFilter books{Book(-1)};
    BookMemberFilter nobody;
    nettest::Env env;
    QString token;

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        may.setMonthFilter(2024, 5, false);
        // The account singleton installs its sources when first made: before the server's.
        homefix::freshSession(true);
        QVERIFY(env.setUp());
        token =
            env.server.addUser(Json{{"id", "u1"}, {"name", "u1"}}, QStringLiteral("a"), QStringLiteral("p"));
        env.server.addHandler([](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            if (r.ctrlAct() != QLatin1String("bill/listbyfee"))
                return std::nullopt;
            return FakeServer::Handled::list(Json::array());
        });
    }
    void init() { homefix::freshSession(false); }
    void cleanup()
    {
        env.server.setOnRequest({});
        QVERIFY(env.waitForOpenRequests());
    }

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

    void refreshKeysOverSeveralBooks()
    {
        BookFilter one(Book(7));
        QCOMPARE(BillListByTypeSheet::refreshKey(may, one, 0), QStringLiteral("type_bill_list_2024,5_07"));
        BookFilter ab(Book(9));
        ab.addBook(Book(3));
        BookFilter ba(Book(3));
        ba.addBook(Book(9));
        QCOMPARE(BillListByTypeSheet::refreshKey(may, ab, 1), QStringLiteral("type_bill_list_2024,5_13,9"));
        QCOMPARE(BillListByTypeSheet::refreshKey(may, ab, 1), BillListByTypeSheet::refreshKey(may, ba, 1));
        QCOMPARE(BillListByTransfeeSheet::refreshKey(may, ab, true).left(9), QStringLiteral("fee_bill_"));
        QCOMPARE(BillListByTransfeeSheet::refreshKey(may, ab, false).right(4), QStringLiteral("_3,9"));
        QCOMPARE(BillListByTransfeeSheet::refreshKey(may, ab, true),
                 BillListByTransfeeSheet::refreshKey(may, ba, true));
    }

    // A fee or coupon sheet's server list is fresh for 12 hours for its own books only: the same
    // month opened for another book still asks the server.
    void feeAndCouponStampsArePerBook_data()
    {
        QTest::addColumn<bool>("isFee");
        QTest::newRow("fees") << true;
        QTest::newRow("coupons") << false;
    }
    void feeAndCouponStampsArePerBook()
    {
        QFETCH(bool, isFee);
        env.loginAs(QStringLiteral("u1"), token);
        homefix::freshSession(true);
        int asks = 0;
        env.server.setOnRequest([&asks](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("bill/listbyfee"))
                ++asks;
        });
        const auto open = [this, isFee](const BookFilter &books) {
            BillListByTransfeeSheet sheet(may, books, nobody, isFee);
            sheet.loadData();
            return QTest::qWaitFor([&sheet] { return !sheet.isLoading(); }, 3000);
        };
        QVERIFY(open(BookFilter(Book(7))));
        QCOMPARE(asks, 1);
        QVERIFY(open(BookFilter(Book(7))));
        QCOMPARE(asks, 1); // fresh for this book
        QVERIFY(open(BookFilter(Book(9))));
        QCOMPARE(asks, 2);
    }
};

KELORA_WIDGET_TEST_MAIN(TestSheets)
#include "tst_sheets.moc"

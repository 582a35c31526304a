// The filtered bill sheets: local filters, member filtering, dates with the year across a year
// end, the refresh stamps of the type, fee and coupon sheets per book, and how the rows follow
// the bills edited and deleted from them, and bills changed here and not sent yet.
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/balance/BalanceFixtures.h"
#include "common/bill/EditSyncedDuringList.h"
#include "common/home/HomeFixtures.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/billrow/BillListByFilterSheets.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/stat/StatSheets.h"
#include "ui/widget/KitButton.h"

#include <QTimer>

namespace {
constexpr qint64 kTransferId = 5001;
const QList<qint64> kAccounts{1, 2};
} // namespace

class TestSheets : public QObject {
    Q_OBJECT
    DateFilter may;
    BookFilter books{Book(-1)};
    BookMemberFilter nobody;
    nettest::Env env;
    QString token;
    Json feeReply = Json::array();

    // Logged in, accounts 1 and 2 holding 500 each and a synchronised transfer of 98 from 1 to 2
    // with a fee of 2 stored with its balances, which the server's fee list also holds.
    Bill seedTransferWithFee()
    {
        env.loginAs(QStringLiteral("u1"), token);
        homefix::freshSession(true);
        KV::removeUser(BillListByTransfeeSheet::refreshKey(may, books, true));
        balance_fixtures::seedAsset(1, 500);
        balance_fixtures::seedAsset(2, 500);
        balance::BillBalanceWriter::save(balance_fixtures::billFrom(
            QStringLiteral("{\"type\":2,\"money\":98,\"fromid\":1,\"targetid\":2,\"bookid\":-1,"
                           "\"status\":1,\"extra\":{\"transfee\":2}}"),
            kTransferId));
        BillDao().updateFields(kTransferId, DbRow{{"time", homefix::at(2024, 5, 10)}});
        const Bill transfer = *BillDao().findById(kTransferId);
        feeReply = Json::array({transfer.toJson()});
        [] { QCOMPARE(balance_fixtures::balancesOf(kAccounts), QStringLiteral("1=400;2=598")); }();
        return transfer;
    }
    static bool listed(const AbsBillListByFilterSheet &sheet, qint64 id)
    {
        return std::any_of(sheet.items.cbegin(), sheet.items.cend(),
                           [id](const Bill &b) { return b.id == id; });
    }
    // Taps the painted row of the sheet's index-th bill, once the view shows it.
    static bool tapRow(AbsBillListByFilterSheet &sheet, int index)
    {
        BillListView *view = sheet.listView();
        if (!view ||
            !QTest::qWaitFor([view] { return view->isVisible() && view->contentHeight() > 0; }, 3000))
            return false;
        const int row = view->model()->modelRowOfListIndex(index);
        if (row < 0)
            return false;
        QTest::mouseClick(view->canvas(), Qt::LeftButton, {},
                          QPoint(view->canvas()->width() / 2, view->rowTop(row) + 10));
        return true;
    }
    // What the synchroniser does once the server confirmed the deletion.
    static void confirmDeletion(qint64 id)
    {
        const QList<Bill> sent = BillDao().listUnSync(QStringLiteral("u1"));
        BillDao().saveSyncResult(SyncDataSet::fromJson(Json{{"del_ids", {id}}}), &sent);
        EventBus::instance().sendEvent(QStringLiteral("bill.on_sync_success"));
    }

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
        env.server.addHandler([this](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            if (r.ctrlAct() != QLatin1String("bill/listbyfee"))
                return std::nullopt;
            return FakeServer::Handled::list(feeReply);
        });
    }
    void init()
    {
        homefix::freshSession(false);
        feeReply = Json::array();
    }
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
        // Three refunds that add up to exactly 100 in cents, but not in binary doubles.
        Bill split = homefix::bill(3003, 0, 100, homefix::at(2024, 5, 3));
        ex.refundExtras = std::vector<std::pair<qint64, double>>{{1, 32.02}, {2, 32.03}, {3, 35.95}};
        split.extra = ex;
        BillDao().saveAll(QList<Bill>{exact, above, split});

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

        // The type sheet lists that type only, as the whole month read and filtered would.
        BillListByTypeSheet transfers(QStringLiteral("转账"), may, books, nobody, 2);
        transfers.loadData();
        QTRY_VERIFY(!transfers.isLoading());
        const QList<Bill> month = BillDao().listByTime(home_hooks::userId(), books, may, std::nullopt);
        QVERIFY(!transfers.items.isEmpty());
        QCOMPARE(transfers.items.size(),
                 std::count_if(month.cbegin(), month.cend(), [](const Bill &b) { return b.type == 2; }));
        for (const Bill &b : transfers.items)
            QCOMPARE(b.type, qint64(2));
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

    // Deleting a bill through the preview opened from the fee sheet takes its row away: left
    // there, tapping it would delete the bill once more and undo its money a second time.
    void deletedBillLeavesTheSheet()
    {
        seedTransferWithFee();
        home_hooks::setSyncStarter([] { QTimer::singleShot(0, [] { confirmDeletion(kTransferId); }); });
        auto *window = new HomeWindow;
        window->resize(400, 800);
        window->show();
        auto *sheet = new BillListByTransfeeSheet(may, books, nobody, true);
        base::showSheet(window, sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QVERIFY(listed(*sheet, kTransferId));
        QVERIFY(tapRow(*sheet, 0));
        BillPreviewSheet *preview = nullptr;
        QTRY_VERIFY((preview = window->findChild<BillPreviewSheet *>()) != nullptr);
        auto *remove = preview->findChild<QAbstractButton *>(QStringLiteral("action_删除"));
        QVERIFY(remove);
        QTRY_VERIFY(remove->isVisible());
        testui::tap(remove);
        KitButton *confirm = nullptr;
        QTRY_VERIFY((confirm = window->findChild<KitButton *>(QStringLiteral("dialogConfirm"))) != nullptr);
        emit confirm->activated();
        QTRY_VERIFY(!BillDao().findById(kTransferId));
        QTRY_VERIFY(!listed(*sheet, kTransferId));
        QCOMPARE(sheet->listView()->model()->size(), 0);
        QCOMPARE(balance_fixtures::balancesOf(kAccounts), QStringLiteral("1=500;2=500"));
        delete window;
    }

    // A sheet of thousands of bills paints them: no widget per bill, and a tapped row still
    // opens its bill's preview.
    void longSheetPaintsItsRows()
    {
        QList<Bill> bills;
        for (int i = 0; i < 3000; ++i) {
            Bill b = homefix::bill(20000 + i, 0, 10, homefix::at(2024, 5, 1 + i % 28, 8 + i % 12));
            b.setFeeOrCoupon(1);
            bills << b;
        }
        BillDao().saveAll(bills);
        auto *window = new HomeWindow;
        window->resize(400, 800);
        window->show();
        auto *sheet = new BillListByTransfeeSheet(may, books, nobody, true);
        base::showSheet(window, sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QTRY_COMPARE(sheet->items.size(), 3000);
        QVERIFY(sheet->findChildren<BillItemWidget *>().isEmpty());
        QCOMPARE(sheet->listView()->model()->size(), 3000);
        QVERIFY(tapRow(*sheet, 1));
        BillPreviewSheet *preview = nullptr;
        QTRY_VERIFY((preview = window->findChild<BillPreviewSheet *>()) != nullptr);
        QCOMPARE(preview->bill().id, sheet->items.at(1).id);
        delete window;
    }

    // An edit made from the sheet shows at once: the row takes the new copy, or goes when the
    // bill no longer has a fee.
    void editedBillFollowsInTheSheet_data()
    {
        QTest::addColumn<double>("fee");
        QTest::addColumn<bool>("stays");
        QTest::newRow("new amount") << 3.0 << true;
        QTest::newRow("fee removed") << 0.0 << false;
    }
    void editedBillFollowsInTheSheet()
    {
        QFETCH(double, fee);
        QFETCH(bool, stays);
        Bill edited = seedTransferWithFee();
        BillListByTransfeeSheet sheet(may, books, nobody, true);
        sheet.loadData();
        QTRY_VERIFY(!sheet.isLoading());
        QVERIFY(listed(sheet, kTransferId));
        // As the editor saves it: stored first, then announced.
        edited.money = 120;
        edited.setFeeOrCoupon(fee);
        edited.status = 2;
        QVERIFY(BillDao().update(edited));
        EventBus::instance().sendEvent(QStringLiteral("bill.edit"), QVariant::fromValue(edited));
        QTRY_COMPARE(listed(sheet, kTransferId), stays);
        if (stays)
            QCOMPARE(sheet.items.first().money.value_or(0), 120.0);
    }

    // A bill changed here and not sent yet is listed as stored, not as the server's older copy:
    // opened from the sheet and saved, that copy would undo the change.
    void pendingEditShownOverTheServerCopy()
    {
        Bill edited = seedTransferWithFee();
        edited.money = 120;
        edited.remark = QStringLiteral("changed here");
        edited.status = 2;
        QVERIFY(BillDao().update(edited));
        int asks = 0;
        env.server.setOnRequest([&asks](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("bill/listbyfee"))
                ++asks;
        });
        BillListByTransfeeSheet sheet(may, books, nobody, true);
        sheet.loadData();
        QTRY_COMPARE(asks, 1);
        QVERIFY(env.waitForOpenRequests());
        QTRY_VERIFY(!sheet.isLoading());
        QCOMPARE(sheet.items.size(), 1);
        QCOMPARE(sheet.items.first().money.value_or(0), 120.0);
        QCOMPARE(sheet.items.first().remark.value_or(QString()), QStringLiteral("changed here"));
        QCOMPARE(sheet.items.first().status.value_or(1), qint64(2));
        QCOMPARE(BillDao().findById(kTransferId)->money.value_or(0), 120.0);
    }

    // A fee list the server answered before it confirmed a deletion made meanwhile neither
    // stores the bill again nor shows it: deleting it once more would undo its money twice.
    void listAnsweredBeforeAConfirmedDeletion()
    {
        const Bill transfer = seedTransferWithFee();
        env.server.setOnRequest([transfer](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/listbyfee"))
                return;
            QVERIFY(home_hooks::deleteBill([&] {
                Bill b = transfer;
                b.status = 0;
                return b;
            }()));
            confirmDeletion(kTransferId);
        });
        BillListByTransfeeSheet sheet(may, books, nobody, true);
        sheet.loadData();
        QTRY_VERIFY(!sheet.isLoading());
        QVERIFY(env.waitForOpenRequests());
        QVERIFY(!BillDao().findById(kTransferId));
        QVERIFY(!listed(sheet, kTransferId));
        QCOMPARE(balance_fixtures::balancesOf(kAccounts), QStringLiteral("1=500;2=500"));
    }

    // While a sheet's list is asked for, the user edits its transfer (98 to 50) and a sync starts.
    // The list's answer still holds 98: it does not replace the edit the sync confirms.
    void listAskedBeforeASyncKeepsTheEdit_data()
    {
        QTest::addColumn<bool>("statSheet");
        QTest::newRow("fee sheet") << false;
        QTest::newRow("day sheet of the statistics") << true;
    }
    void listAskedBeforeASyncKeepsTheEdit()
    {
        QFETCH(bool, statSheet);
        Bill edited = seedTransferWithFee();
        edited.money = 50;
        std::unique_ptr<AbsBillListByFilterSheet> sheet;
        if (statSheet) {
            // The server's own store answers the statistics lists.
            env.server.bills()[std::to_string(kTransferId)] = feeReply[0];
            auto *day = new BillListByDay(QStringLiteral("5月"), may, books, nobody);
            KV::removeUser(day->refreshKey());
            sheet.reset(day);
        } else {
            sheet = std::make_unique<BillListByTransfeeSheet>(may, books, nobody, true);
        }
        EditSyncedDuringList race(
            env.server, statSheet ? QStringLiteral("bill/listbydayv2") : QStringLiteral("bill/listbyfee"),
            edited);
        sheet->loadData();
        QTRY_VERIFY(race.edited());
        QVERIFY(race.finishPass());
        QTRY_VERIFY(!sheet->isLoading());
        QVERIFY(race.storedIsTheEdit());
    }
};

KELORA_WIDGET_TEST_MAIN(TestSheets)
#include "tst_sheets.moc"

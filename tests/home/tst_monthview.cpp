// The desktop home's rows and dashboard figures made with the month on the reading worker: the
// same as those made on the interface thread, dropped once the list changes, and always those of
// the list they came with.
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "book/BookManager.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/stat/LocalStatHelper.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomeMonthView.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/MainDashBoard.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"
#include "ui/widget/KitAnimations.h"

#include <QSet>
#include <memory>

namespace {
// What a figure list shows: each category's name and value, in order.
QStringList figures(const std::vector<std::shared_ptr<CategoryStat>> &stats)
{
    QStringList out;
    for (const auto &s : stats)
        out << (s && s->category ? s->category->name.value_or(QString()) : QStringLiteral("-")) + QLatin1Char('=')
                + QString::number(s ? s->getValue() : 0, 'f', 2);
    return out;
}

QSet<const Bill *> billsOf(const MonthBillList &list)
{
    QSet<const Bill *> out;
    for (const BillPtr &b : list.dayList.billList)
        out.insert(b.get());
    return out;
}
} // namespace

class TestMonthView : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageForPC> page;

    void openHome()
    {
        page = std::make_unique<HomePageForPC>();
        page->resize(1280, 800);
        page->show();
    }

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        kit_anim::setEnabledForTest(false);
    }
    void init()
    {
        homefix::freshStatSession(true);
        QVERIFY(homefix::seedMonthWithCategories());
        // One category under a parent: its figures need the parent, read on the worker.
        Category parent;
        parent.id = 90;
        parent.name = QStringLiteral("生活");
        parent.type = 0;
        parent.level = 1;
        parent.parentid = Category::NON_PARENT_ID;
        parent.bookId = -1;
        QVERIFY(CategoryDao().insert(parent));
        TableAccess::rawExec(QStringLiteral("UPDATE category SET parentid=90, level=2 WHERE name=?"),
                             {QStringLiteral("交通")});
        month_list_api::setFetcherForTest([](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
            co_return APIResult<MonthBillList>(std::nullopt, -1);
        });
        functions::recordExpire(RangeBillListPresenterImpl::_getRefreshTimeKey(-1, 2024, 5, std::nullopt));
    }
    void cleanup()
    {
        page.reset();
        month_list_api::setFetcherForTest({});
    }

    // What the worker made equals what the interface thread makes of the same list the way it
    // did before: rows, their heights (another member's bill, a pending one, fees and refunds
    // among them), the figures by category, the largest and smallest spend and the days.
    void madeOnTheWorkerEqualsMadeHere()
    {
        openHome();
        QTRY_VERIFY(page->data()->made() != nullptr);
        const HomeMonthView &made = *page->data()->made();
        const MonthBillList &list = page->data()->list();
        QCOMPARE(list.dayList.billList.size(), 14);

        const QList<BillListRow> here = BillListModel::rowsOf(list.dayList, 0);
        const bill_item::RowOptions options = page->billList()->listView()->model()->rowOptions;
        QCOMPARE(made.rows.size(), here.size());
        QSet<int> heights;
        for (int i = 0; i < here.size(); ++i) {
            const BillListRow &a = made.rows[i];
            const BillListRow &b = here[i];
            QCOMPARE(int(a.kind), int(b.kind));
            QCOMPARE(a.listIndex, b.listIndex);
            QCOMPARE(a.topMargin, b.topMargin);
            QCOMPARE(a.group.get(), b.group.get());
            QCOMPARE(a.bill.get(), b.bill.get());
            if (a.kind == BillListRow::BillRow) {
                QCOMPARE(a.height, bill_item::billRowHeight(b.bill.get(), options));
                heights.insert(a.height);
            }
        }
        QVERIFY(heights.size() > 1); // one-line and two-line rows both measured

        // The list shows those rows and nothing after them.
        const BillListModel *model = page->billList()->listView()->model();
        QCOMPARE(model->total(), int(made.rows.size()));
        for (int i = 0; i < made.rows.size(); ++i)
            QCOMPARE(model->row(i).height, made.rows[i].height);

        DateFilter month;
        month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        const BookFilter book(BookManager::instance().currentBook);
        TimeRangeStatistics s = LocalStatHelper().processStatNow(month, book, list.dayList.billList);
        s.prepare();
        QVERIFY(!s.catebills.empty());
        QCOMPARE(figures(made.categories.catebills), figures(s.catebills));
        QVERIFY(figures(made.categories.catebills).join(QLatin1Char(' ')).contains(QStringLiteral("生活")));
        QCOMPARE(figures(made.categories.incatebills.value_or(decltype(s.catebills)())),
                 figures(s.incatebills.value_or(decltype(s.catebills)())));
        QCOMPARE(made.categories.totalspend, s.totalspend);
        QCOMPARE(made.categories.totalincome, s.totalincome);

        QCOMPARE(made.billRange, MainDashBoardPage::billRange(*page->data()));
        const auto days = HomeMonthView::daysOf(list);
        QCOMPARE(made.days.size(), days.size());
        for (size_t i = 0; i < days.size(); ++i) {
            QCOMPARE(made.days[i]->datetime, days[i]->datetime);
            QCOMPARE(made.days[i]->spend, days[i]->spend);
            QCOMPARE(made.days[i]->income, days[i]->income);
        }
    }

    // A bill event changes the list in place: what was made for it is dropped, and the rows are
    // made again with the new bill.
    void aChangedListIsMadeAgain()
    {
        openHome();
        QTRY_VERIFY(page->data()->made() != nullptr);
        const int before = page->billList()->listView()->model()->total();
        Bill added = homefix::bill(4001, 0, 7, homefix::at(2024, 5, 21), QStringLiteral("咖啡"));
        EventBus::instance().sendEvent(QStringLiteral("bill.add"), QVariant::fromValue(added));
        QCOMPARE(page->data()->list().dayList.billList.size(), 15);
        QVERIFY(page->data()->made() == nullptr);
        const BillListModel *model = page->billList()->listView()->model();
        QVERIFY(model->total() > before);
        bool listed = false;
        for (int i = 0; i < model->total(); ++i)
            if (model->row(i).kind == BillListRow::BillRow && model->row(i).bill->id == 4001) {
                listed = true;
                QVERIFY(model->row(i).height > 0);
            }
        QVERIFY(listed);
    }

    // Months switched faster than they are read: the list shown and the rows shown belong to each
    // other and to the last month asked for.
    void rowsBelongToTheListShown()
    {
        openHome();
        QTRY_VERIFY(page->data()->made() != nullptr);
        home_page::homeTimeProvider()->setMonthFilter(2024, 4);
        home_page::homeTimeProvider()->setMonthFilter(2024, 5);
        home_page::homeTimeProvider()->setMonthFilter(2024, 4);
        home_page::homeTimeProvider()->setMonthFilter(2024, 5);
        QTRY_VERIFY(page->data()->list().month == 5 && page->data()->made() != nullptr);
        QCOMPARE(page->data()->list().month, qint64(5));
        const QSet<const Bill *> bills = billsOf(page->data()->list());
        QCOMPARE(bills.size(), 14);
        const BillListModel *model = page->billList()->listView()->model();
        int rows = 0;
        for (int i = 0; i < model->total(); ++i)
            if (model->row(i).kind == BillListRow::BillRow) {
                QVERIFY(bills.contains(model->row(i).bill.get()));
                ++rows;
            }
        QCOMPARE(rows, 14);
    }
};

KELORA_WIDGET_TEST_MAIN(TestMonthView)
#include "tst_monthview.moc"

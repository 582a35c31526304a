// The phone month list and the desktop home over a fixture month: groups, headers and totals,
// the bill events, month switching, and the layouts chosen by width.
#include "bean/BookConfig.h"
#include "bean/filter/DateFilter.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "utils/SessionHooks.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "database/UserBudgetDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/billrow/BillHandler.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"
#include "ui/home_page/weekly/WeeklyEntry.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/picker/ChooseMonthWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <memory>

namespace {
QStringList groupTitles(BillListModel *m)
{
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->index(i).data(BillListModel::KindRole).toInt() == BillListRow::Group)
            out << m->index(i).data().toString();
    return out;
}
QStringList billIds(BillListModel *m)
{
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->index(i).data(BillListModel::KindRole).toInt() == BillListRow::BillRow)
            out << m->index(i).data(BillListModel::BillIdRole).toString();
    return out;
}
QString totalOf(BillListModel *m, const QString &title)
{
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->index(i).data().toString() == title)
            return m->index(i).data(BillListModel::TotalRole).toString();
    return {};
}
void send(const QString &name, const Bill &b) { EventBus::instance().sendEvent(name, QVariant::fromValue(b)); }
QString moneyOf(BillListModel *m, qint64 id)
{
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->index(i).data(BillListModel::BillIdRole).toLongLong() == id)
            return m->index(i).data(BillListModel::MoneyRole).toString();
    return {};
}
QList<qint64> idsOf(const MonthBillList &list)
{
    QList<qint64> ids;
    for (const BillPtr &b : list.dayList.billList)
        ids << b->id.value_or(0);
    return ids;
}
// A shown main window of that size, free to be as narrow as a phone.
std::unique_ptr<HomeWindow> shownWindow(int width, int height)
{
    auto w = std::make_unique<HomeWindow>();
    w->setMinimumSize(0, 0);
    w->resize(width, height);
    w->show();
    return w;
}
// The months the server was asked for; every answer is an empty month.
QList<QPair<int, int>> g_asked;
QCoro::Task<APIResult<MonthBillList>> emptyMonth(MonthListRequest req)
{
    g_asked << qMakePair(req.year, req.month);
    Json m;
    m["year"] = req.year;
    m["month"] = req.month;
    m["list"] = Json::array();
    co_return APIResult<MonthBillList>(month_list_api::readReply(m), 200);
}
// The session of user u1 in book 12, whose months start on the 25th, or of nobody in the
// local book.
void becomeUser(bool loggedIn)
{
    session_hooks::setUserIdSource([loggedIn] {
        return loggedIn ? std::optional<QString>(QStringLiteral("u1")) : std::optional<QString>();
    });
    home_hooks::setCurrentBookSource([loggedIn] {
        Book b(loggedIn ? 12 : -1);
        if (loggedIn)
            b.config = BookConfig(QStringLiteral("m25"));
        return std::optional<Book>(b);
    });
}
} // namespace

class TestMonthList : public QObject {
    Q_OBJECT
    QPointer<MainBillListForMobile> list;

    void openList()
    {
        list = new MainBillListForMobile;
        list->resize(400, 800);
        list->show();
        QTRY_VERIFY(list->isLoaded());
    }

    static void addPhoneDesktopRows()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("phone") << false;
        QTest::newRow("desktop") << true;
    }
    // The phone list, or the desktop home in `page`.
    void openHome(bool desktop, std::unique_ptr<HomePageForPC> &page)
    {
        if (!desktop) {
            openList();
            return;
        }
        page = std::make_unique<HomePageForPC>();
        page->resize(1280, 800);
        page->show();
    }
    // The month the open home holds.
    const MonthBillList &held(const std::unique_ptr<HomePageForPC> &page) const
    {
        return page ? page->data()->list() : list->monthList();
    }

private slots:
    void initTestCase()
    {
        homefix::initProcess();
    }

    void init()
    {
        homefix::freshSession(true);
        homefix::seedMonth();
        month_list_api::setFetcherForTest([](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
            co_return APIResult<MonthBillList>(std::nullopt, -1);
        });
        functions::recordExpire(RangeBillListPresenterImpl::_getRefreshTimeKey(-1, 2024, 5, std::nullopt));
    }
    void cleanup()
    {
        delete list;
        month_list_api::setFetcherForTest({});
    }

    void groupsHeadersAndTotals()
    {
        openList();
        BillListModel *m = list->listView()->model();
        QCOMPARE(list->headerKinds(), (QList<int>{18, 19, 23, 20}));
        const QStringList titles = groupTitles(m);
        QCOMPARE(titles.first(), QStringLiteral("05.20 今天"));
        QCOMPARE(titles.at(1), QStringLiteral("05.19 昨天"));
        QCOMPARE(titles.at(2), QStringLiteral("05.18 前天"));
        QCOMPARE(titles.size(), 7);
        QCOMPARE(totalOf(m, QStringLiteral("05.19 昨天")), QStringLiteral(" 收:12000.00"));
        // Newest first inside a day, the other member's bill of the shared default book left out.
        QCOMPARE(billIds(m).mid(0, 2), (QStringList{"1001", "1002"}));
        QVERIFY(!billIds(m).contains(QStringLiteral("1015")));
        // The last row is the oldest day's last bill: no spacer after it (the view keeps the room
        // for the add button).
        QCOMPARE(m->index(m->rowCount() - 1).data(BillListModel::KindRole).toInt(), int(BillListRow::BillRow));
    }

    void loggedOutHeaders()
    {
        homefix::freshSession(false);
        openList();
        QCOMPARE(list->headerKinds(), (QList<int>{22}));
        delete list;
        homefix::seedMonth();
        openList();
        QCOMPARE(list->headerKinds(), (QList<int>{18, 17, 19, 23, 20}));
    }

    void followsBillEvents()
    {
        openList();
        BillListModel *m = list->listView()->model();
        Bill added = homefix::bill(2001, 0, 7, homefix::at(2024, 5, 21, 9));
        send(QStringLiteral("bill.add"), added);
        QCOMPARE(groupTitles(m).first(), QStringLiteral("05.21 星期二"));
        QCOMPARE(billIds(m).first(), QStringLiteral("2001"));

        Bill otherMonth = homefix::bill(2002, 0, 7, homefix::at(2024, 4, 21, 9));
        const int before = m->rowCount();
        send(QStringLiteral("bill.add"), otherMonth);
        QCOMPARE(m->rowCount(), before);

        added.money = 70;
        send(QStringLiteral("bill.edit"), added);
        QCOMPARE(m->index(m->modelRowOfListIndex(1)).data(BillListModel::MoneyRole).toString(), QStringLiteral("-70.00"));

        send(QStringLiteral("bill.delete"), added);
        QVERIFY(!billIds(m).contains(QStringLiteral("2001")));
        QCOMPARE(groupTitles(m).first(), QStringLiteral("05.20 今天"));

        // A sync success reloads the month from the local table.
        BillDao().saveAll(QList<Bill>{homefix::bill(2003, 1, 3, homefix::at(2024, 5, 2))});
        EventBus::instance().sendEvent(QStringLiteral("bill.on_sync_success"));
        QTRY_VERIFY(billIds(m).contains(QStringLiteral("2003")));
    }

    // A book's own picture is dimmed by the theme's picture overlay, so the white figures read on
    // a bright picture.
    void headerDimsTheBooksPicture()
    {
        QImage white(64, 32, QImage::Format_RGB32);
        white.fill(Qt::white);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        QVERIFY(white.save(&buf, "PNG"));
        const QString url = QStringLiteral("https://covers.example.com/white.png");
        QVERIFY(NetImageLoader::instance()->cacheBytes(QUrl(url), png));
        QImage out(347, 140, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        {
            QPainter p(&out);
            main_header::paint(p, out.rect(), MonthBillList(), true, url);
        }
        const QColor overlay = FontConfigs::getImageOverlay(AppTheme::current());
        const int expected = qRound(255 * (1 - overlay.alphaF()));
        QVERIFY2(qAbs(qRed(out.pixel(out.width() / 2, out.height() - 4)) - expected) <= 2,
                 qPrintable(QString::number(qRed(out.pixel(out.width() / 2, out.height() - 4)))));
    }

    // The current book saved elsewhere repaints the header with its new name.
    void headerFollowsTheSavedCurrentBook()
    {
        openList();
        QSignalSpy painted(list->listView(), &BillListView::painted);
        // Until the list has settled: no paint for 100 ms.
        for (int tries = 0; tries < 20; ++tries) {
            painted.clear();
            QTest::qWait(100);
            if (painted.isEmpty())
                break;
        }
        QVERIFY(painted.isEmpty());
        Book renamed(-1);
        renamed.name = QStringLiteral("家庭");
        home_hooks::setCurrentBookSource([renamed] { return std::optional<Book>(renamed); });
        EventBus::instance().sendEvent(QStringLiteral("book.submit"), QVariant::fromValue(renamed));
        QTRY_VERIFY(painted.count() > 0);
    }

    // The header's book chip opens the books where it is drawn, up to its right edge; the rest of
    // the card opens the statistics.
    void bookChipOpensTheBooks()
    {
        const auto window = shownWindow(400, 800);
        HomeWindow &w = *window;
        auto *l = new MainBillListForMobile;
        w.pushPage(l);
        QTRY_VERIFY(l->isLoaded());
        QWidget *canvas = l->listView()->canvas();
        const int width = canvas->width();
        const QRect chip =
            main_header::bookChipRect(QRect(12, 12, width - 24, main_header::heightFor(width - 24)));
        QVERIFY(!chip.isEmpty());
        QTest::mouseClick(canvas, Qt::LeftButton, {},
                          QPoint(chip.right() - 3, l->listView()->rowTop(0) + chip.center().y()));
        QTRY_COMPARE(w.topPage()->objectName(), QStringLiteral("page_books"));
        w.popPage();
        QTest::mouseClick(canvas, Qt::LeftButton, {},
                          QPoint(chip.left() - 6, l->listView()->rowTop(0) + chip.center().y()));
        QTRY_COMPARE(w.topPage()->objectName(), QStringLiteral("page_statistics"));
    }

    void switchesMonth()
    {
        openList();
        home_page::homeTimeProvider()->setMonthFilter(2024, 4);
        QTRY_COMPARE(list->monthList().month, qint64(4));
        QVERIFY(list->headerKinds().contains(21));
        QCOMPARE(billIds(list->listView()->model()).size(), 0);
        home_page::homeTimeProvider()->setMonthFilter(2024, 5);
        QTRY_COMPARE(billIds(list->listView()->model()).size(), 14);
    }

    void desktopDataFollowsEvents()
    {
        HomePageForPC page;
        page.resize(1280, 800);
        page.show();
        QTRY_COMPARE(page.data()->list().dayList.billList.size(), 14);
        send(QStringLiteral("bill.add"), homefix::bill(3001, 0, 1, homefix::at(2024, 4, 30)));
        QCOMPARE(page.data()->list().dayList.billList.size(), 14);
        send(QStringLiteral("bill.add"), homefix::bill(3002, 0, 1, homefix::at(2024, 5, 30)));
        QCOMPARE(page.data()->list().dayList.billList.size(), 15);
        send(QStringLiteral("bill.delete"), homefix::bill(3002, 0, 1, homefix::at(2024, 5, 30)));
        QCOMPARE(page.data()->list().dayList.billList.size(), 14);
        QVERIFY(page.billList()->listView()->model()->rowCount() > 14);
    }

    // Deleting a spend deletes its refund bills with it; a refund of an April spend listed in May
    // leaves both home lists as well, not only the spend.
    void aDeletedSpendTakesItsRefundRowsAlong_data() { addPhoneDesktopRows(); }
    void aDeletedSpendTakesItsRefundRowsAlong()
    {
        QFETCH(bool, desktop);
        Bill spend = homefix::bill(4001, 0, 100, homefix::at(2024, 4, 30, 9));
        spend.extra.emplace().refundExtras = std::vector<std::pair<qint64, double>>{{4002, 30.0}};
        Bill refund = homefix::bill(4002, 20, 30, homefix::at(2024, 5, 2, 9));
        refund.extra.emplace().refundSrcBillId = 4001;
        BillDao().saveAll(QList<Bill>{spend, refund});
        std::unique_ptr<HomePageForPC> page;
        auto listed = [&] {
            if (desktop) {
                const QList<BillPtr> &bills = page->data()->list().dayList.billList;
                return std::any_of(bills.begin(), bills.end(),
                                   [](const BillPtr &b) { return b->id == 4002; });
            }
            return billIds(list->listView()->model()).contains(QStringLiteral("4002"));
        };
        if (desktop) {
            page = std::make_unique<HomePageForPC>();
            page->resize(1280, 800);
            page->show();
            QTRY_COMPARE(page->data()->list().dayList.billList.size(), 15);
        } else {
            openList();
        }
        QVERIFY(listed());
        BillDao().deleteById(qint64(4002)); // what deleting the spend does to its refund rows
        send(QStringLiteral("bill.delete"), spend);
        QVERIFY(!listed());
    }

    // A bill saved into another book (the editor's book chip) stays out of this book's lists,
    // and one moved to another book by editing leaves them.
    void aBillOfAnotherBookStaysOut_data() { addPhoneDesktopRows(); }
    void aBillOfAnotherBookStaysOut()
    {
        QFETCH(bool, desktop);
        std::unique_ptr<HomePageForPC> page;
        openHome(desktop, page);
        QTRY_COMPARE(held(page).dayList.billList.size(), 14);
        const double spend = held(page).totalSpend();
        Bill elsewhere = homefix::bill(5001, 0, 40, homefix::at(2024, 5, 20, 10));
        elsewhere.bookId = 77;
        send(QStringLiteral("bill.add"), elsewhere);
        QVERIFY(!idsOf(held(page)).contains(5001));
        QCOMPARE(held(page).totalSpend(), spend);

        Bill lunch = *BillDao().findById(1001);
        lunch.bookId = 77;
        send(QStringLiteral("bill.edit"), lunch);
        QVERIFY(!idsOf(held(page)).contains(1001));
        QCOMPARE(held(page).totalSpend(), spend - 32.5);
        if (!desktop)
            QVERIFY(!billIds(list->listView()->model()).contains(QStringLiteral("1001")));
    }

    // A bill whose date an edit moves to another month leaves this month's list and totals; one
    // moved into the month joins them.
    void aBillMovedToAnotherMonthLeaves_data() { addPhoneDesktopRows(); }
    void aBillMovedToAnotherMonthLeaves()
    {
        QFETCH(bool, desktop);
        std::unique_ptr<HomePageForPC> page;
        openHome(desktop, page);
        QTRY_COMPARE(held(page).dayList.billList.size(), 14);
        const double spend = held(page).totalSpend();
        Bill lunch = *BillDao().findById(1001);
        const qint64 inMay = *lunch.time;
        lunch.time = homefix::at(2024, 4, 30, 12);
        send(QStringLiteral("bill.edit"), lunch);
        QVERIFY(!idsOf(held(page)).contains(1001));
        QCOMPARE(held(page).totalSpend(), spend - 32.5);
        if (!desktop)
            QVERIFY(!billIds(list->listView()->model()).contains(QStringLiteral("1001")));

        lunch.time = inMay;
        send(QStringLiteral("bill.edit"), lunch);
        QVERIFY(idsOf(held(page)).contains(1001));
        QCOMPARE(held(page).totalSpend(), spend);
        if (!desktop)
            QVERIFY(billIds(list->listView()->model()).contains(QStringLiteral("1001")));
    }

    // Deleting a refund gives its source spend back its whole amount at once: the row no longer
    // reads as refunded and the month's spending counts it in full.
    void aDeletedRefundLeavesItsSourceWhole_data() { addPhoneDesktopRows(); }
    void aDeletedRefundLeavesItsSourceWhole()
    {
        QFETCH(bool, desktop);
        home_hooks::setSyncStarter([] {});
        const auto window = shownWindow(desktop ? 1280 : 400, 800);
        QPointer<HomePageForPC> page;
        if (desktop) {
            page = new HomePageForPC;
            window->pushPage(page);
            QTRY_COMPARE(page->data()->list().dayList.billList.size(), 14);
        } else {
            list = new MainBillListForMobile;
            window->pushPage(list);
            QTRY_VERIFY(list->isLoaded());
        }
        auto held = [&]() -> const MonthBillList & {
            return desktop ? page->data()->list() : list->monthList();
        };
        auto source = [&]() -> BillPtr {
            for (const BillPtr &b : held().dayList.billList)
                if (b->id == 1007)
                    return b;
            return nullptr;
        };
        QVERIFY(source() && source()->hasRefunded());
        if (!desktop)
            QCOMPARE(moneyOf(list->listView()->model(), 1007), QStringLiteral("-70.00"));
        const double spend = held().totalSpend();
        // The spend is taken as stored, not the month read again (thousands of bills in a large
        // ledger).
        auto monthReads = [&] { return desktop ? page->presenter()->dbLoads : list->presenter()->dbLoads; };
        const int reads = monthReads();

        QVERIFY(bill_handler::deleteConfirmed(window.get(), *BillDao().findById(1012)));
        QVERIFY(!idsOf(held()).contains(1012));
        QVERIFY(source() && !source()->hasRefunded());
        QCOMPARE(monthReads(), reads);
        QCOMPARE(held().totalSpend(), spend + 30);
        if (!desktop)
            QCOMPARE(moneyOf(list->listView()->model(), 1007), QStringLiteral("-100.00"));
        home_hooks::setSyncStarter({});
    }

    // A login or logout changes the current book without a book switch: the home shows the new
    // book's month (months from the 25th: 20 May lies in April's) and, logged in, asks the server
    // once for it; on the phone the weekly card takes that user's choice for the book.
    void anAccountChangeShowsTheNewBooksMonth_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("login");
        QTest::newRow("phone login") << false << true;
        QTest::newRow("phone logout") << false << false;
        QTest::newRow("desktop login") << true << true;
        QTest::newRow("desktop logout") << true << false;
    }
    void anAccountChangeShowsTheNewBooksMonth()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, login);
        becomeUser(true);
        WeeklyEntryHelper::setWeeklyEntry(12, 13);
        becomeUser(false);
        WeeklyEntryHelper::setWeeklyEntry(-1, 22);
        becomeUser(!login);
        month_list_api::setFetcherForTest(emptyMonth);
        g_asked.clear();
        std::unique_ptr<HomePageForPC> page;
        if (desktop) {
            page = std::make_unique<HomePageForPC>();
            page->resize(1280, 800);
            page->show();
        } else {
            openList();
        }
        // Logged in at the start, the home asks for its month once; that answer is not counted.
        if (!login)
            QTRY_COMPARE(g_asked.size(), 1);
        g_asked.clear();
        const int month = login ? 4 : 5;

        becomeUser(login);
        EventBus::instance().sendEvent(QStringLiteral("account.change"), login);
        QCOMPARE(home_page::homeTimeProvider()->month, qint64(month));
        if (!desktop) {
            QTRY_COMPARE(list->monthList().month, qint64(month));
            QCOMPARE(weeklyEntryParamProvider()->params().entry, login ? 13 : 22);
        } else if (login) {
            QTRY_COMPARE(page->data()->list().month, qint64(month));
        }
        const QList<QPair<int, int>> asked =
            login ? QList<QPair<int, int>>{{2024, 4}} : QList<QPair<int, int>>{};
        QTRY_COMPARE(g_asked, asked);
        QTest::qWait(50); // and no second request follows
        QCOMPARE(g_asked, asked);

        WeeklyEntryHelper::setWeeklyEntry(-1, 1);
        becomeUser(true);
        WeeklyEntryHelper::setWeeklyEntry(12, 1);
    }

    // A bill added while the home shows a book month (months from the 25th: April's runs to
    // 24 May) joins the list when it lies in that span, whatever its calendar month.
    void anAddedBillJoinsByTheBookMonth_data() { addPhoneDesktopRows(); }
    void anAddedBillJoinsByTheBookMonth()
    {
        QFETCH(bool, desktop);
        becomeUser(true);
        month_list_api::setFetcherForTest(emptyMonth);
        g_asked.clear();
        std::unique_ptr<HomePageForPC> page;
        if (desktop) {
            page = std::make_unique<HomePageForPC>();
            page->resize(1280, 800);
            page->show();
        } else {
            openList();
        }
        EventBus::instance().sendEvent(QStringLiteral("account.change"), true);
        auto held = [&]() -> const MonthBillList & {
            return desktop ? page->data()->list() : list->monthList();
        };
        QTRY_COMPARE(held().month, qint64(4));
        for (const auto &[id, time] :
             {std::pair{6001, homefix::at(2024, 5, 22, 10)}, std::pair{6002, homefix::at(2024, 4, 10, 10)}}) {
            Bill b = homefix::bill(id, 0, 12, time);
            b.bookId = home_hooks::currentBookId();
            send(QStringLiteral("bill.add"), b);
        }
        QVERIFY(idsOf(held()).contains(6001));
        QVERIFY(!idsOf(held()).contains(6002));
    }

    // Switching book renames the desktop bar's book chip and fits its width to the new name.
    void desktopBookChipFollowsTheSwitchedBook()
    {
        HomePageForPC page;
        page.resize(1280, 800);
        page.show();
        QTRY_COMPARE(page.data()->list().dayList.billList.size(), 14);
        auto *chip = page.findChild<QWidget *>(QStringLiteral("bookEntryForPC"));
        QVERIFY(chip);
        QCOMPARE(chip->accessibleDescription(), QStringLiteral("日常账本"));
        const int before = chip->width();
        Book travel(7);
        travel.name = QStringLiteral("二〇二四年夏天的旅行账本");
        session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(7); });
        home_hooks::setCurrentBookSource([travel] { return std::optional<Book>(travel); });
        EventBus::instance().sendEvent(QStringLiteral("book.switch"));
        QCOMPARE(chip->accessibleDescription(), QStringLiteral("二〇二四年夏天的旅行账本"));
        QTRY_VERIFY(chip->width() > before);
    }

    // A month without bills shows the guide picture and the notice on the desktop; a month with
    // bills hides them again.
    void desktopEmptyMonthNotice()
    {
        HomePageForPC page;
        page.resize(1280, 800);
        page.show();
        QTRY_COMPARE(page.data()->list().dayList.billList.size(), 14);
        auto *picture = page.findChild<QLabel *>(QStringLiteral("emptyMonthPicture"));
        QVERIFY(picture);
        QVERIFY(!picture->isVisible());
        home_page::homeTimeProvider()->setMonthFilter(2024, 4);
        QTRY_VERIFY(picture->isVisible());
        QVERIFY(!picture->pixmap().isNull());
        home_page::homeTimeProvider()->setMonthFilter(2024, 5);
        QTRY_VERIFY(!picture->isVisible());
    }

    // Both home lists hold the month's stored budgets (with usage) once loaded, and keep them
    // when a bill is added in place.
    void listsHoldTheMonthBudgets()
    {
        BudgetSet set;
        set.addBudget(UserBudget::newFullBudget(QStringLiteral("u1"), -1, 1, QStringLiteral("2024,5"), 3000));
        set.fullBudget->budgetId = 77;
        DateFilter may;
        may.setMonthFilter(2024, 5, false);
        QVERIFY(UserBudgetDao().saveBudgetList(-1, may, set));

        openList();
        QVERIFY(list->monthList().hasBudget());
        QCOMPARE(list->monthList().budgets->fullBudget->budgetId.value_or(0), qint64(77));
        QVERIFY(list->monthList().budgets->fullBudget->used > 0);
        send(QStringLiteral("bill.add"), homefix::bill(3101, 0, 1, homefix::at(2024, 5, 21)));
        QVERIFY(list->monthList().hasBudget());

        HomePageForPC page;
        page.resize(1280, 800);
        page.show();
        QTRY_VERIFY(page.data()->list().hasBudget());
    }

    // Scrolled to its end, the desktop list's last bill clears the floating refresh and add buttons.
    void desktopLastRowClearsTheButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280") << 1280 << 820;
        QTest::newRow("1100 short") << 1100 << 640;
    }
    void desktopLastRowClearsTheButtons()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        HomePageForPC page;
        page.resize(width, height);
        page.show();
        QTRY_COMPARE(page.data()->list().dayList.billList.size(), 14);
        BillListView *view = page.billList()->listView();
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        int last = -1;
        for (int i = 0; i < view->model()->size(); ++i)
            if (view->model()->row(i).kind == BillListRow::BillRow)
                last = i;
        QVERIFY(last >= 0);
        const QPoint topLeft = view->canvas()->mapTo(&page, QPoint(0, view->rowTop(last)));
        // The last bill may end the list.
        const int bottom = last + 1 < view->model()->size() ? view->rowTop(last + 1) : view->contentHeight();
        const QRect row(topLeft, QSize(view->canvas()->width(), bottom - view->rowTop(last)));
        QVERIFY(page.rect().contains(row));
        for (const QString &name : {QStringLiteral("addBill"), QStringLiteral("refreshFab")}) {
            auto *button = page.findChild<QWidget *>(name);
            QVERIFY(button && button->isVisible());
            QVERIFY2(!row.intersects(button->geometry().adjusted(0, -8, 0, 0)), qPrintable(name));
        }
    }

    void layoutsByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("bills");
        QTest::newRow("phone") << 400 << 800 << int(HomePage::Layout::Phone) << "homePageForMobile";
        QTest::newRow("tablet") << 800 << 900 << int(HomePage::Layout::Tablet) << "homePageForTablet";
        QTest::newRow("landscape tablet") << 1000 << 700 << int(HomePage::Layout::Tablet) << "homePageForPC";
        QTest::newRow("desktop") << 1280 << 800 << int(HomePage::Layout::Desktop) << "homePageForPC";
    }
    void layoutsByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, layout);
        QFETCH(QString, bills);
        const auto window = shownWindow(width, height);
        HomeWindow &w = *window;
        auto *home = new HomePage;
        w.pushPage(home);
        QTest::qWait(50);
        QCOMPARE(int(home->currentLayout()), layout);
        QVERIFY(home->findChild<QWidget *>(bills) != nullptr);
    }

    // The month title is reached with Tab on every layout, shows that it holds the focus, and
    // Space or Enter opens the month chooser as a click does.
    void monthTitleOpensByKeyboard_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("key");
        QTest::newRow("phone, Space") << 400 << 800 << int(Qt::Key_Space);
        QTest::newRow("tablet, Space") << 800 << 900 << int(Qt::Key_Space);
        QTest::newRow("landscape tablet, Space") << 1000 << 700 << int(Qt::Key_Space);
        QTest::newRow("desktop, Space") << 1280 << 800 << int(Qt::Key_Space);
        QTest::newRow("desktop, Enter") << 1280 << 800 << int(Qt::Key_Return);
    }
    void monthTitleOpensByKeyboard()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, key);
        const auto window = shownWindow(width, height);
        HomeWindow &w = *window;
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *home = new HomePage;
        w.pushPage(home);
        QTest::qWait(50);
        home->setFocus();
        QWidget *title = nullptr;
        for (int i = 0; i < 80 && !title; ++i) {
            QWidget *f = QApplication::focusWidget();
            QVERIFY(f);
            QTest::keyClick(f, Qt::Key_Tab);
            f = QApplication::focusWidget();
            if (f && f->objectName() == QLatin1String("monthTitle"))
                title = f;
        }
        QVERIFY(title);
        QVERIFY(title->isVisible());
        const QImage focused = title->grab().toImage();
        title->clearFocus();
        QVERIFY(title->grab().toImage() != focused); // the focus is visible
        title->setFocus(Qt::TabFocusReason);
        QCOMPARE(w.overlayCount(), 0);
        QTest::keyClick(title, Qt::Key(key));
        QCOMPARE(w.overlayCount(), 1);
        QVERIFY(w.topOverlay()->findChild<ChooseMonthWidget *>());
    }

    void resizeKeepsThePageKey()
    {
        const auto window = shownWindow(1280, 800);
        HomeWindow &w = *window;
        auto *home = new HomePage;
        w.pushPage(home);
        QTest::qWait(50);
        home->navigation()->onTabIndex(QStringLiteral("cards"));
        QCOMPARE(home->pageKey(), QStringLiteral("cards"));
        QPointer<MainLeftSide> nav = home->navigation();
        const int rebuilds = home->rebuildCount();
        home->navigation()->onTabIndex(QStringLiteral("cards")); // the shown key again: nothing
        QCOMPARE(home->rebuildCount(), rebuilds);

        w.resize(800, 900);
        QTRY_COMPARE(int(home->currentLayout()), int(HomePage::Layout::Tablet));
        QCOMPARE(home->navigation(), nav.data()); // the column is carried over
        QCOMPARE(home->navigation()->currentKey(), QStringLiteral("cards"));
        QCOMPARE(home->rightPage()->objectName(), QStringLiteral("page_cards"));

        w.resize(400, 800);
        QTRY_COMPARE(int(home->currentLayout()), int(HomePage::Layout::Phone));
        QVERIFY(home->phoneHome() != nullptr);

        w.resize(1280, 800);
        QTRY_COMPARE(int(home->currentLayout()), int(HomePage::Layout::Desktop));
        QCOMPARE(home->pageKey(), QStringLiteral("cards"));
        QCOMPARE(home->navigation()->currentKey(), QStringLiteral("cards"));
        QCOMPARE(home->rightPage()->objectName(), QStringLiteral("page_cards"));

        // A book switch brings the wide layout back to the bills.
        EventBus::instance().sendEvent(QStringLiteral("book.switch"));
        QTRY_COMPARE(home->pageKey(), QStringLiteral("bills"));
    }
};

KELORA_WIDGET_TEST_MAIN(TestMonthList)
#include "tst_monthlist.moc"

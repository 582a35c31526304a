// The home's budget card follows the settings switch "首页显示预算模块": the user opens the settings
// from the home, taps the switch and comes back; the card is there or gone without a reload
// from the server, at phone, tablet and desktop widths. The budget page opened from the card
// counts the card's month.
#include "account/AccountManager.h"
#include "book/BookManager.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/TestWindow.h"
#include "common/database/TestBills.h"
#include "common/home/HomeFixtures.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/budget/BudgetFigures.h"
#include "core/budget/BudgetManagePresenter.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "database/UserBudgetDao.h"
#include "platform/SecretStore.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/book/BookListPresenter.h"
#include "ui/budget/BudgetManagePage.h"
#include "ui/budget/BudgetModule.h"
#include "ui/common/Decorations.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/BudgetCards.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"
#include "ui/settings/SettingsModule.h"
#include "ui/settings/SettingsPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/date_utils.h"

#include <QPainter>
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

namespace {
const QString kEntryKey = QStringLiteral("budget_main_entry_-1");

void tap(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qMin(10, w->width() / 2), w->height() / 2));
}
} // namespace

class TestBudgetEntry : public QObject {
    Q_OBJECT
    HomeWindow *win = nullptr;
    int fetches = 0;

    // The phone or tablet list the home shows, or nullptr on the desktop.
    static MainBillListForMobile *mobileList(HomePage *home)
    {
        return home->findChild<MainBillListForMobile *>();
    }

    // The height the budget card takes in the list (0 while hidden).
    static int cardHeight(MainBillListForMobile *list)
    {
        const int row = int(list->headerKinds().indexOf(mobile_header::Budget));
        if (row < 0)
            return -1;
        return list->listView()->rowTop(row + 1) - list->listView()->rowTop(row);
    }

    // Whether the home shows its budget card, once it has loaded its month.
    static bool showsCard(HomePage *home)
    {
        if (MainBillListForMobile *list = mobileList(home)) {
            // The card shows the month's figures, so the list must hold the month's budgets too.
            return cardHeight(list) > 0 && list->monthList().hasBudget();
        }
        auto *pc = home->findChild<HomePageForPC *>();
        return pc && pc->findChild<QWidget *>(QStringLiteral("budgetDashBoards"));
    }

    // The home at phone width, loaded and showing its budget card; null when it did not.
    HomePage *phoneHomeWithCard()
    {
        win = testui::mainWindow(400, 820);
        win->setMinimumSize(0, 0);
        win->resize(400, 820);
        auto *home = new HomePage;
        win->pushPage(home);
        bool ok = false;
        [&] {
            QTRY_VERIFY(loaded(home));
            QTRY_VERIFY(showsCard(home));
            ok = true;
        }();
        return ok ? home : nullptr;
    }

    static bool loaded(HomePage *home)
    {
        if (MainBillListForMobile *list = mobileList(home))
            return list->isLoaded();
        auto *pc = home->findChild<HomePageForPC *>();
        return pc && pc->data()->list().year > 0;
    }

    // The settings page as the user reaches it: the drawer on the phone, the navigation column
    // beside the page otherwise.
    SettingsPage *openSettings(HomePage *home)
    {
        if (HomePageForMobile *phone = home->phoneHome()) {
            tap(phone->findChild<QWidget *>(QStringLiteral("drawerButton")));
            if (!QTest::qWaitFor([phone] { return phone->isDrawerOpen(); }, 2000))
                return nullptr;
            tap(phone->findChild<QWidget *>(QStringLiteral("drawer"))
                    ->findChild<QWidget *>(QStringLiteral("nav_settings")));
            if (!QTest::qWaitFor([this] { return qobject_cast<SettingsPage *>(win->topPage()) != nullptr; },
                                 2000))
                return nullptr;
            return qobject_cast<SettingsPage *>(win->topPage());
        }
        tap(home->navigation()->findChild<QWidget *>(QStringLiteral("nav_settings")));
        if (!QTest::qWaitFor([home] { return qobject_cast<SettingsPage *>(home->rightPage()) != nullptr; },
                             2000))
            return nullptr;
        return qobject_cast<SettingsPage *>(home->rightPage());
    }

    // Back to the bills: the back key over the pushed page, or the bills entry of the column.
    void backToBills(HomePage *home)
    {
        if (HomePageForMobile *phone = home->phoneHome()) {
            QTest::keyClick(win, Qt::Key_Escape);
            QTRY_COMPARE(win->topPage(), static_cast<QWidget *>(home));
            // The drawer waits open beneath the page; a tap beside it closes it.
            QWidget *drawer = phone->findChild<QWidget *>(QStringLiteral("drawer"));
            QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(drawer->width() - 10, drawer->height() / 2));
            QTRY_VERIFY(!phone->isDrawerOpen());
        } else {
            tap(home->navigation()->findChild<QWidget *>(QStringLiteral("nav_bills")));
            QTRY_VERIFY(!qobject_cast<SettingsPage *>(home->rightPage()));
        }
        QTRY_VERIFY(loaded(home));
    }

    // The phone budget card painted at 400 px for a May 2024 budget of that total with that
    // spent, on 20 May (so the per-day text shows).
    static QImage paintedCard(double total, double used)
    {
        MonthBillList list(2024, 5);
        BudgetSet set;
        set.fullBudget =
            UserBudget::newFullBudget(QStringLiteral("u1"), -1, 1, QStringLiteral("2024,5"), total);
        set.fullBudget->used = used;
        set.fullBudget->totalCateUsed = used;
        list.budgets = set;
        kclock::setSource([] { return QDateTime(QDate(2024, 5, 20), QTime(9, 0)).toMSecsSinceEpoch(); });
        QImage image(400, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(AppTheme::current().canvasColor);
        QPainter p(&image);
        mobile_cards::paintBudget(p, QRect(12, 0, 376, 108), list);
        return image;
    }

private slots:
    // A large budget: the left text gives way to the total on the bottom line instead of being
    // drawn through it.
    void budgetCardTextsDoNotOverlap()
    {
        const QImage card = paintedCard(12345678, 745.5);
        // The bottom line: the card starts 12 below, the bar 44 below that, 8 high, 8 apart.
        const QColor background = card.pixelColor(20, 82);
        int firstInk = -1, lastInk = -1, widestGap = 0, gap = 0;
        for (int x = 24; x < 380; ++x) {
            bool ink = false;
            for (int y = 72; y < 92; ++y)
                ink = ink || card.pixelColor(x, y) != background;
            if (ink) {
                if (firstInk >= 0)
                    widestGap = qMax(widestGap, gap);
                firstInk = firstInk < 0 ? x : firstInk;
                lastInk = x;
                gap = 0;
            } else if (firstInk >= 0) {
                ++gap;
            }
        }
        QVERIFY(firstInk >= 0 && lastInk > firstInk);
        QVERIFY2(widestGap >= 10, qPrintable(QString::number(widestGap)));
    }

    // A budget of 0 has no ratio: spending against it leaves the bar empty, not full.
    void zeroBudgetBarStaysEmpty()
    {
        // The bar: 44 below the card's top, 8 high, inside the card's padding.
        const auto spendPixels = [](const QImage &card) {
            int n = 0;
            for (int x = 28; x < 372; ++x)
                for (int y = 56; y < 64; ++y)
                    n += card.pixelColor(x, y) == base::getBillColor(0);
            return n;
        };
        QCOMPARE(spendPixels(paintedCard(0, 50)), 0);
        // An overspent budget still fills it.
        QVERIFY(spendPixels(paintedCard(100, 150)) > 1000);
    }

    void initTestCase()
    {
        homefix::initProcess();
        kit_anim::setEnabledForTest(false);
        SecretStore::install(std::make_unique<MemorySecretStore>());
    }

    void init()
    {
        homefix::freshSession(true);
        homefix::seedMonth();
        // Everything is synchronised and the month's stamp is fresh: the home has no reason to ask
        // the server, so any request would come from the switch.
        TableAccess::rawExec(QStringLiteral("UPDATE user_bill SET status = 1 WHERE status = 2"), {});
        fetches = 0;
        month_list_api::setFetcherForTest([this](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
            ++fetches;
            co_return APIResult<MonthBillList>(std::nullopt, -1);
        });
        // The settings page asks the account for its login.
        AccountManager &am = AccountManager::instance();
        am.installSources();
        QVERIFY(am.onPreLogin(
            User::fromJson(nlohmann::ordered_json{{"id", "u1"}, {"name", "演示用户"}, {"time", 1600000000}}),
            QStringLiteral("token")));
        settings_module::install();
        functions::recordExpire(RangeBillListPresenterImpl::_getRefreshTimeKey(
            -1, homefix::kYear, homefix::kMonth, std::nullopt));
        BudgetSet set;
        set.addBudget(UserBudget::newFullBudget(QStringLiteral("u1"), -1, 1, QStringLiteral("2024,5"), 3000));
        set.fullBudget->budgetId = 77;
        DateFilter may;
        may.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        QVERIFY(UserBudgetDao().saveBudgetList(-1, may, set));
    }

    void cleanup()
    {
        testui::closeWindow(win);
        AccountManager::instance().resetForTest();
        month_list_api::setFetcherForTest({});
        KV::removeUser(kEntryKey);
        BookManager::instance().resetForTest();
    }

    void followsTheSettingsSwitch_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("before");
        for (int w : {400, 800, 1280}) {
            QTest::addRow("%d hide", w) << w << true;
            QTest::addRow("%d show", w) << w << false;
        }
    }
    void followsTheSettingsSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, before);
        KV::saveUserBool(kEntryKey, before);
        win = testui::mainWindow(width, 820);
        win->setMinimumSize(0, 0);
        win->resize(width, 820);
        auto *home = new HomePage;
        win->pushPage(home);
        QTRY_VERIFY(loaded(home));
        QTRY_COMPARE(showsCard(home), before);
        const QString dir = testenv::screenshotDir();
        if (!dir.isEmpty())
            QVERIFY(shots::save(
                win, dir, QStringLiteral("home_budget_%1_%2").arg(width).arg(before ? "on" : "off"), 100));

        SettingsPage *settings = openSettings(home);
        QVERIFY(settings);
        QTRY_VERIFY(settings->isLoaded());
        auto sw = [settings] {
            return settings->findChild<QAbstractButton *>(QStringLiteral("budgetEntryRowSwitch"));
        };
        QVERIFY(sw());
        QCOMPARE(sw()->isChecked(), before);
        tap(settings->findChild<QWidget *>(QStringLiteral("budgetEntryRow")));
        QCOMPARE(sw()->isChecked(), !before);
        QCOMPARE(KV::getUserBool(kEntryKey, true), !before);

        backToBills(home);
        QTRY_COMPARE(showsCard(home), !before);
        if (!dir.isEmpty())
            QVERIFY(shots::save(
                win, dir, QStringLiteral("home_budget_%1_%2_switched").arg(width).arg(before ? "off" : "on"),
                100));
        // What the card shows comes from the device: nothing was asked of the server.
        QTest::qWait(100);
        QCOMPARE(fetches, 0);
    }

    // The card's own "more" action hides it at once; the settings row then reads off.
    void hideFromTheCard()
    {
        HomePage *home = phoneHomeWithCard();
        QVERIFY(home);
        MainBillListForMobile *list = mobileList(home);
        const int row = int(list->headerKinds().indexOf(mobile_header::Budget));
        QWidget *canvas = list->listView()->canvas();
        // The three dots sit in the card's top right corner, under the row's 12 px margin.
        QTest::mouseClick(canvas, Qt::LeftButton, {},
                          QPoint(canvas->width() - 20, list->listView()->rowTop(row) + 12 + 18));
        QWidget *confirm = nullptr;
        QTRY_VERIFY((confirm = win->findChild<QWidget *>(QStringLiteral("dialogConfirm"))) != nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(cardHeight(list), 0);
        QVERIFY(!KV::getUserBool(kEntryKey, true));

        SettingsPage *settings = openSettings(home);
        QVERIFY(settings);
        QTRY_VERIFY(settings->isLoaded());
        QVERIFY(!settings->findChild<QAbstractButton *>(QStringLiteral("budgetEntryRowSwitch"))->isChecked());
        QCOMPARE(fetches, 0);
    }

    // The settings page beside the navigation has its theme dialog open when a resize lays the
    // home out anew (desktop to tablet): the page is built again and the dialog goes with the old
    // one: where "深色" was, nothing of it is left to tap.
    void dialogOfTheSidePageGoesWhenTheHomeIsLaidOutAnew()
    {
        win = testui::mainWindow(1280, 820);
        win->setMinimumSize(0, 0);
        win->resize(1280, 820);
        auto *home = new HomePage;
        win->pushPage(home);
        QTRY_VERIFY(loaded(home));
        QPointer<SettingsPage> settings = openSettings(home);
        QVERIFY(settings);
        QTRY_VERIFY(settings->isLoaded());
        tap(settings->findChild<QWidget *>(QStringLiteral("themeRow")));
        QPointer<Overlay> dialog = win->topOverlay();
        QVERIFY(dialog);
        const auto options = dialog->findChildren<KLSimpleDialogOption *>();
        QCOMPARE(options.size(), 4); // system, light, dark, cancel
        const QPoint darkAt = options[2]->mapTo(win, QPoint(10, options[2]->height() / 2));
        const bool darkBefore = AppTheme::isDark();

        win->resize(1000, 820);
        QTRY_VERIFY(!settings);
        QVERIFY(!dialog || dialog->isClosing());
        QCOMPARE(win->topOverlay(), nullptr);
        QTRY_VERIFY(qobject_cast<SettingsPage *>(home->rightPage()));
        for (QWidget *w = win->childAt(darkAt); w; w = w->parentWidget())
            QVERIFY(!qobject_cast<Overlay *>(w));
        QCOMPARE(AppTheme::isDark(), darkBefore);
    }

    // Another member of a shared book moved its months to start on the 15th, and the book list
    // stored that row; the current book the home counts with still has calendar months. The
    // budget page opened from the card counts the card's month, not 15 May to 14 June.
    void budgetPageCountsTheCardsMonth()
    {
        const qint64 shared = 12;
        Book book(shared);
        book.userid = QStringLiteral("u2");
        book.name = QStringLiteral("家庭账本");
        BookManager::instance().currentBook = book;
        session_hooks::setCurrentBookIdSource([]() -> std::optional<qint64> {
            const auto &book = BookManager::instance().currentBook;
            return book ? book->bookid : std::nullopt;
        });
        home_hooks::setCurrentBookSource({});
        book.config = BookConfig(QStringLiteral("m15"));
        BookListPresenterImpl::_saveList({book}, -1);

        DateFilter may;
        may.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        BudgetSet set;
        set.addBudget(
            UserBudget::newFullBudget(QStringLiteral("u1"), shared, 1, QStringLiteral("2024,5"), 3000));
        set.fullBudget->budgetId = 78;
        QVERIFY(UserBudgetDao().saveBudgetList(shared, may, set));
        BillDao().saveAll(QList<Bill>{
            testbills::make({.id = 9101, .bookid = shared, .time = homefix::at(2024, 5, 3), .money = 100}),
            testbills::make({.id = 9102, .bookid = shared, .time = homefix::at(2024, 5, 18), .money = 35}),
            testbills::make({.id = 9103, .bookid = shared, .time = homefix::at(2024, 6, 5), .money = 80})});
        functions::recordExpire(RangeBillListPresenterImpl::_getRefreshTimeKey(
            shared, homefix::kYear, homefix::kMonth, std::nullopt));
        functions::recordExpire(BudgetManagePresenterImpl::refreshKey(may));
        budget_module::install();

        HomePage *home = phoneHomeWithCard();
        QVERIFY(home);
        MainBillListForMobile *list = mobileList(home);
        QCOMPARE(list->monthList().budgets->fullBudget->used, 135.0);

        const int row = int(list->headerKinds().indexOf(mobile_header::Budget));
        QWidget *canvas = list->listView()->canvas();
        QTest::mouseClick(canvas, Qt::LeftButton, {},
                          QPoint(canvas->width() / 2, list->listView()->rowTop(row) + 70));
        BudgetManagePage *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<BudgetManagePage *>(win->topPage())) != nullptr);
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("budgetFullText"))->text(),
                 QStringLiteral("总额:3000.00 | 预算内支出:135.00"));
        QCOMPARE(fetches, 0);
    }

    // A bill added, changed or deleted while offline changes the month in place; the budget card
    // follows (from the bills held, without the server) at phone and desktop widths.
    void followsBillChanges_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 400;
        QTest::newRow("desktop") << 1280;
    }
    void followsBillChanges()
    {
        QFETCH(int, width);
        KV::saveUserBool(kEntryKey, true);
        win = testui::mainWindow(width, 820);
        win->setMinimumSize(0, 0);
        win->resize(width, 820);
        auto *home = new HomePage;
        win->pushPage(home);
        QTRY_VERIFY(loaded(home));
        QTRY_VERIFY(showsCard(home));
        const auto held = [home]() -> const MonthBillList & {
            if (MainBillListForMobile *list = mobileList(home))
                return list->monthList();
            return home->findChild<HomePageForPC *>()->data()->list();
        };
        const auto left = [&held] {
            return budget_figures::mobileCard(held(), kclock::nowSec(), std::nullopt)
                .leftText.section(QLatin1Char(' '), 0, 0);
        };
        const double before = held().budgets->fullBudget->used;
        const QString leftBefore = left();

        Bill bill = testbills::make(
            {.id = 9001, .time = homefix::at(homefix::kYear, homefix::kMonth, 18), .money = 100});
        EventBus::instance().sendEvent(QStringLiteral("bill.add"), QVariant::fromValue(bill));
        QCOMPARE(held().budgets->fullBudget->used, before + 100);
        QCOMPARE(left(), QStringLiteral("剩余:") + date_utils::formatMoney(3000 - before - 100));
        bill.money = 150;
        EventBus::instance().sendEvent(QStringLiteral("bill.edit"), QVariant::fromValue(bill));
        QCOMPARE(held().budgets->fullBudget->used, before + 150);
        EventBus::instance().sendEvent(QStringLiteral("bill.delete"), QVariant::fromValue(bill));
        QCOMPARE(held().budgets->fullBudget->used, before);
        QCOMPARE(left(), leftBefore);
        QCOMPARE(fetches, 0);
    }
};

KELORA_WIDGET_TEST_MAIN(TestBudgetEntry)
#include "tst_budgetentry.moc"

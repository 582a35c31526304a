// The budget page and the search page driven as a person would, offscreen: the budget page
// opened from its page key with the month's figures, a deletion that puts it into edit mode,
// the search typed into the field with its summary, and screenshots of both at phone, tablet
// and desktop widths, light and dark, into $KELORA_SCREENSHOT_DIR.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/bill/EditorFixtures.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/budget/BudgetManagePresenter.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/TableAccess.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/budget/BudgetManagePage.h"
#include "ui/budget/BudgetModule.h"
#include "ui/budget/BudgetWidgets.h"
#include "ui/category/CategoryItem.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/search/SearchPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "utils/date_utils.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

using namespace editor_fixtures;

namespace {
qint64 dec(int day, int hour = 12) { return date_utils::toSec(date_utils::localDateTime(2026, 12, day, hour, 0, 0)); }

void seedBudgetsAndBills()
{
    seedData();
    TableAccess::rawExec(QStringLiteral("DELETE FROM user_budget"), {});
    const QString budget = QStringLiteral("INSERT INTO user_budget (budgetid,userid,bookid,type,typeinfo,flag,cateid,money,"
                                          "createtime,sort) VALUES (?,'u1',7,1,'2026,12',?,?,?,0,0)");
    TableAccess::rawExec(budget, {qint64(1), qint64(1), QVariant(), 3000.0});
    TableAccess::rawExec(budget, {qint64(2), qint64(2), qint64(101), 800.0});
    TableAccess::rawExec(budget, {qint64(3), qint64(2), qint64(103), 500.0});
    const QString bill = QStringLiteral("INSERT INTO user_bill (id,userid,bookid,type,remark,money,status,cateid,time,"
                                        "createtime,updatetime,assetid,extra) VALUES (?,'u1',7,?,?,?,1,?,?,?,?,1,?)");
    struct B { qint64 id; qint64 type; const char *remark; double money; qint64 cate; int day; const char *extra; };
    const B bills[] = {{11, 0, "午饭 牛肉面", 32, 1012, 3, "null"},   {12, 0, "早餐 豆浆", 8.5, 1011, 5, "null"},
                       {13, 0, "地铁", 6, 102, 6, "null"},           {14, 0, "午饭 100% 加辣", 45, 1012, 9, "null"},
                       {15, 0, "外套", 699, 103, 10, "null"},        {16, 1, "工资", 12000, 201, 10, "null"},
                       {17, 0, "午饭 同事聚餐", 268, 1012, 12, "{\"flag\":2}"}};
    for (const B &b : bills)
        TableAccess::rawExec(bill, {b.id, b.type, QString::fromUtf8(b.remark), b.money, b.cate, dec(b.day), dec(b.day),
                                    dec(b.day), QString::fromUtf8(b.extra)});
    DateFilter month;
    month.setMonthFilter(2026, 12, false);
    functions::recordExpire(BudgetManagePresenterImpl::refreshKey(month));
}
} // namespace

class TestBudgetPages : public QObject {
    Q_OBJECT
    QString dir;

    BudgetManagePage *openBudgets()
    {
        QWidget *page = home_hooks::makePage(QStringLiteral("budgets"), QStringLiteral("预算管理"),
                                             {{QStringLiteral("year"), 2026}, {QStringLiteral("month"), 12}});
        auto *budgets = qobject_cast<BudgetManagePage *>(page);
        if (budgets)
            base::gotoPage(window(), budgets);
        return budgets;
    }
    SearchPage *openSearch()
    {
        auto *search = qobject_cast<SearchPage *>(home_hooks::makePage(QStringLiteral("search"), QStringLiteral("搜索账单")));
        if (search)
            base::gotoPage(window(), search);
        return search;
    }

private slots:
    void initTestCase()
    {
        pinNoon(2026, 12, 14);
        setUp();
        budget_module::install();
        kit_anim::setEnabledForTest(false);
        dir = testenv::screenshotDir();
    }
    void init()
    {
        // The fixture's session: user u1 in book 7 (a theme change rebuilds the window's home,
        // which may restore another book).
        session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(7); });
        seedBudgetsAndBills();
        resizeWindow(400, 800);
        popToRoot();
    }

    // The month's budgets with usage from the local bills (the flagged bill not counted).
    void budgetPageShowsTheMonth()
    {
        BudgetManagePage *page = openBudgets();
        QVERIFY(page);
        QTRY_VERIFY(page->isLoaded());
        QVERIFY(testui::isHelpButton(page->findChild<QWidget *>(QStringLiteral("budgetHelpButton"))));
        auto *full = page->findChild<QLabel *>(QStringLiteral("budgetFullText"));
        QVERIFY(full);
        QCOMPARE(full->text(), QStringLiteral("总额:3000.00 | 预算内支出:790.50"));
        const auto rows = page->findChildren<BudgetCategoryWidget *>();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->findChild<QLabel *>(QStringLiteral("budgetCategoryLimit"))->text(),
                 QStringLiteral("总额:800.00 | 4笔支出"));  // the flagged bill counts, for 0
        // Each row leads with its category's icon, and keeps within the phone's width with its
        // actions and ring.
        for (BudgetCategoryWidget *row : rows) {
            auto *icon = row->findChild<CategoryIconView *>(QStringLiteral("budgetCategoryIcon"));
            QVERIFY(icon && icon->isVisibleTo(row));
            auto *name = row->findChild<QLabel *>(QStringLiteral("budgetCategoryName"));
            // (once the row is laid out)
            QTRY_VERIFY(icon->mapTo(row, QPoint(icon->width(), 0)).x() <= name->mapTo(row, QPoint(0, 0)).x());
            auto *ring = row->findChild<BudgetCircleProgressWidget *>();
            QVERIFY(ring->mapTo(page, QPoint(ring->width(), 0)).x() <= page->width() - 12);
        }
        auto *save = page->findChild<QWidget *>(QStringLiteral("budgetSaveButton"));
        QVERIFY(!save->isVisibleTo(page));
        // Deleting a category budget enters edit mode and offers the save bar.
        QTest::mouseClick(rows[1]->findChild<KitButton *>(QStringLiteral("budgetDeleteButton")), Qt::LeftButton);
        QTRY_COMPARE(page->findChildren<BudgetCategoryWidget *>().size(), 1);
        QVERIFY(page->editor().editing);
        QCOMPARE(page->editor().deletedIds, QList<qint64>{3});
        QVERIFY(save->isVisibleTo(page));
        // Another period with unsaved changes asks first; cancelling keeps the edits.
        page->changePeriod(2026, 11);
        QCOMPARE(page->editor().filter.month, qint64(12));
        QVERIFY(page->editor().editing);
    }

    // A budget whose category is not stored here shows "-"; changing its amount changes that
    // budget, under its own category id, rather than adding a second one without a category.
    void editingABudgetOfAMissingCategory()
    {
        const QString budget =
            QStringLiteral("INSERT INTO user_budget (budgetid,userid,bookid,type,typeinfo,flag,cateid,"
                           "money,createtime,sort) VALUES (4,'u1',7,1,'2026,12',2,999,200,0,0)");
        TableAccess::rawExec(budget, {});
        BudgetManagePage *page = openBudgets();
        QVERIFY(page);
        QTRY_VERIFY(page->isLoaded());
        BudgetCategoryWidget *missing = nullptr;
        for (BudgetCategoryWidget *row : page->findChildren<BudgetCategoryWidget *>())
            if (row->findChild<QLabel *>(QStringLiteral("budgetCategoryName"))->text() == QStringLiteral("-"))
                missing = row;
        QVERIFY(missing);
        QTest::mouseClick(missing->findChild<KitButton *>(QStringLiteral("budgetEditButton")),
                          Qt::LeftButton);
        Overlay *dialog = window()->topOverlay();
        QVERIFY(dialog);
        auto *field = dialog->findChild<KLTextArea *>();
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("300"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(page->editor().editing);
        const BudgetSet &set = page->editor().set;
        QCOMPARE(set.cateBudgets.size(), 3);
        for (const auto &b : set.cateBudgets)
            QVERIFY(b->cateid.has_value());
        QCOMPARE(set.cateBudgets[2]->cateid.value(), qint64(999));
        QCOMPARE(set.cateBudgets[2]->budgetId.value(), qint64(4));
        QCOMPARE(set.cateBudgets[2]->money.value(), 300.0);
        QCOMPARE(set.fullBudget->money.value(), 3000.0);
        QTRY_COMPARE(page->findChildren<BudgetCategoryWidget *>().size(), 3);
    }

    // Edits made to the budgets of one book and session are not saved once another book or user
    // is current (switched without the page hearing it): the page loads the current budgets
    // instead, and nothing is sent or stored.
    void saveAfterTheBookOrUserChangedReloads_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("another book") << false;
        QTest::newRow("another user") << true;
    }
    void saveAfterTheBookOrUserChangedReloads()
    {
        QFETCH(bool, otherUser);
        auto restore = qScopeGuard([] {
            session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u1")); });
        });
        BudgetManagePage *page = openBudgets();
        QVERIFY(page);
        QTRY_VERIFY(page->isLoaded());
        const auto rows = page->findChildren<BudgetCategoryWidget *>();
        QCOMPARE(rows.size(), 2);
        QTest::mouseClick(rows[1]->findChild<KitButton *>(QStringLiteral("budgetDeleteButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(page->editor().editing);
        auto *save = page->findChild<ProcessButton *>(QStringLiteral("budgetSaveButton"));
        QVERIFY(save && save->isVisibleTo(page));

        if (otherUser) {
            session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u2")); });
            // The other user's budgets of the month are fresh: the reload stays local.
            functions::recordExpire(BudgetManagePresenterImpl::refreshKey(page->editor().filter));
        } else {
            session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(8); });
        }
        QTest::mouseClick(save->button(), Qt::LeftButton);
        QVERIFY(!page->isSaving());
        QTRY_VERIFY(!page->editor().editing);
        QVERIFY(page->editor().deletedIds.isEmpty());
        QTRY_VERIFY(!save->isVisibleTo(page));
        // Book 7's budgets stay as stored; another user of book 7 sees them, book 8 has none.
        const int shown = otherUser ? 2 : 0;
        QTRY_COMPARE(page->findChildren<BudgetCategoryWidget *>().size(), shown);
        QCOMPARE(TableAccess::rawQuery(QStringLiteral("user_budget"),
                                       QStringLiteral("SELECT budgetid FROM user_budget WHERE bookid = 7"),
                                       {})
                     .size(),
                 size_t(3));
    }

    // A tap on the bar, beside its title and buttons, brings the list back to its top.
    void barTapScrollsToTheTop()
    {
        resizeWindow(400, 360);
        BudgetManagePage *page = openBudgets();
        QVERIFY(page);
        QTRY_VERIFY(page->isLoaded());
        auto *list = page->findChild<QScrollArea *>();
        QVERIFY(list);
        QScrollBar *scroll = list->verticalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        scroll->setValue(scroll->maximum());
        auto *bar = page->findChild<KLAppBar *>();
        QVERIFY(bar);
        QPoint spot;
        for (int x = 0; x < bar->width() && spot.isNull(); x += 4)
            if (!bar->childAt(x, bar->height() / 2))
                spot = QPoint(x, bar->height() / 2);
        QVERIFY(!spot.isNull());
        QTest::mouseClick(bar, Qt::LeftButton, {}, spot);
        QTRY_COMPARE_WITH_TIMEOUT(scroll->value(), 0, 3000);
    }

    // The title names the period chosen at the width of its text, and the chooser opens on it.
    void periodTitleFollowsThePeriod_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("title");
        QTest::newRow("another month") << 2026 << 3 << QStringLiteral("3月预算");
        QTest::newRow("a whole year") << 2024 << -1 << QStringLiteral("2024年预算");
    }
    void periodTitleFollowsThePeriod()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, title);
        BudgetManagePage *page = openBudgets();
        QTRY_VERIFY(page->isLoaded());
        auto *chooserTitle = page->findChild<AppBarChoseMonthWidget *>(QStringLiteral("budgetPeriodTitle"));
        QVERIFY(chooserTitle);
        chooserTitle->choose(year, month);
        QCOMPARE(page->editor().filter.year, qint64(year));
        QCOMPARE(chooserTitle->text(), title);
        QTRY_COMPARE(chooserTitle->width(), chooserTitle->sizeHint().width());
        QTest::mouseClick(chooserTitle, Qt::LeftButton);
        Overlay *sheet = window()->topOverlay();
        QVERIFY(sheet);
        auto *chooser = sheet->findChild<ChooseMonthWidget *>();
        QVERIFY(chooser);
        QCOMPARE(chooser->selectedYear(), year);
        QCOMPARE(chooser->selectedMonth(), month);
        sheet->dismiss();
    }

    // The limit dialogs take an amount only: two decimals at most, no letters; a lone point
    // becomes "0." so that ".5" can be typed.
    void limitDialogsTakeAnAmount_data()
    {
        QTest::addColumn<bool>("category");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole book") << false << QStringLiteral("12.345abc") << QStringLiteral("12.34");
        QTest::newRow("category") << true << QStringLiteral("12.345abc") << QStringLiteral("12.34");
        QTest::newRow("whole book, point first") << false << QStringLiteral(".5") << QStringLiteral("0.5");
        QTest::newRow("category, point first") << true << QStringLiteral(".5") << QStringLiteral("0.5");
    }
    void limitDialogsTakeAnAmount()
    {
        QFETCH(bool, category);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        BudgetManagePage *page = openBudgets();
        QTRY_VERIFY(page->isLoaded());
        if (category)
            page->inputCategoryLimit(nullptr, Category(), 0);
        else
            page->inputFullBudgetLimit();
        Overlay *dialog = window()->topOverlay();
        QVERIFY(dialog);
        auto *field = dialog->findChild<KLTextArea *>();
        QVERIFY(field);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        QCOMPARE(field->text(), shown);
        QCOMPARE(field->textCursor().position(), int(shown.size()));
        dialog->dismiss();
    }

    void searchPageFindsAsTyped()
    {
        SearchPage *page = openSearch();
        QVERIFY(page);
        // One character at a time, as an input method commits them.
        page->input()->insert(QStringLiteral("午"));
        page->input()->insert(QStringLiteral("饭"));
        QTRY_COMPARE(page->presenter().billList().billList.size(), 3);
        QTRY_COMPARE(page->listView()->model()->size(), 4);  // summary and three bills
        QVERIFY(page->serverOffer()->isVisibleTo(page));      // logged in: the server offer
        QVERIFY(!page->hasLoadMoreRow());
        page->input()->clear();
        QTRY_COMPARE(page->listView()->model()->size(), 0);
        QVERIFY(!page->serverOffer()->isVisibleTo(page));
    }

    // Thousands of matches: the list holds a page of rows and grows as it reaches its end.
    void searchListGrowsAPageAtATime()
    {
        const QString bill = QStringLiteral("INSERT INTO user_bill (id,userid,bookid,type,remark,money,status,cateid,time,"
                                            "createtime,updatetime,assetid,extra) VALUES (?,'u1',7,0,?,1,1,1012,?,?,?,1,'null')");
        const int n = 2 * SearchPage::kRowPage + 50;
        for (int i = 0; i < n; ++i)
            TableAccess::rawExec(bill, {qint64(5000 + i), QStringLiteral("咖啡 %1").arg(i), dec(1, 8) + i, dec(1, 8) + i,
                                        dec(1, 8) + i});
        SearchPage *page = openSearch();
        page->input()->insert(QStringLiteral("咖啡"));
        QTRY_VERIFY(!page->presenter().searching());
        QCOMPARE(page->presenter().billList().billList.size(), n);
        QTRY_COMPARE(page->listView()->model()->size(), 1 + SearchPage::kRowPage);
        page->showMore();
        QCOMPARE(page->listView()->model()->size(), 1 + 2 * SearchPage::kRowPage);
        page->showMore();
        QCOMPARE(page->listView()->model()->size(), 1 + n);
        // Another keyword starts from its top again.
        page->input()->insert(QStringLiteral(" 4"));
        QTRY_VERIFY(!page->presenter().searching());
        QVERIFY(page->presenter().billList().billList.size() < qsizetype(n));
    }

    // The phone home's budget card: figures of the month, a tap opens the budget page, and
    // hiding it is kept per book.
    void homeBudgetCard()
    {
        KV::saveUserBool(QStringLiteral("budget_main_entry_7"), true);
        auto *list = new MainBillListForMobile;
        list->resize(400, 800);
        list->show();
        QTRY_VERIFY(list->isLoaded());
        QVERIFY(list->headerKinds().contains(mobile_header::Budget));
        QVERIFY(list->monthList().budgets.has_value());
        QCOMPARE(list->monthList().budgets->fullBudget->money.value(), 3000.0);
        QVERIFY(list->listView()->rowTop(2) - list->listView()->rowTop(1) > 0);  // the card has height
        recorder().clear();
        budget_helper::switchBudgetEntry(false);
        QVERIFY(recorder().toasts.contains(QStringLiteral("可以在 设置 页面重新开启此模块")));
        QVERIFY(!budget_helper::enableBudgetEntry());
        session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(8); });
        QVERIFY(budget_helper::enableBudgetEntry());  // another book still shows its card
        session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(7); });
        budget_helper::switchBudgetEntry(true);
        delete list;
    }

    void render_data() { shots::addWidthThemeRows(); }
    void render()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        if (dir.isEmpty())
            QSKIP("no screenshot folder");
        shots::setTheme(dark);
        resizeWindow(width, shots::deviceHeight(width));
        popToRoot();
        BudgetManagePage *budgets = openBudgets();
        QTRY_VERIFY(budgets->isLoaded());
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dir, QStringLiteral("budget_page") + shots::suffix(width, dark)));
        // The year's title is longer than a month's.
        budgets->findChild<AppBarChoseMonthWidget *>(QStringLiteral("budgetPeriodTitle"))->choose(2026, -1);
        QTRY_VERIFY(budgets->editor().filter.isYearFilter());
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dir, QStringLiteral("budget_page_year") + shots::suffix(width, dark)));
        popToRoot();
        SearchPage *search = openSearch();
        search->input()->insert(QStringLiteral("午饭"));
        QTRY_VERIFY(!search->presenter().searching());
        QCOMPARE(search->presenter().keyword(), QStringLiteral("午饭"));
        QCOMPARE(search->presenter().bookFilter.books.size(), 1);
        QCOMPARE(search->presenter().bookFilter.books.first().bookid.value_or(0), qint64(7));
        QTRY_COMPARE(search->presenter().billList().billList.size(), 3);
        QTRY_COMPARE(search->listView()->model()->size(), 4);
        QTest::qWait(50);
        // The title is centred except on phone windows.
        QLabel *title = nullptr;
        for (auto *l : search->appBar()->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("搜索账单"))
                title = l;
        QVERIFY(title);
        QCOMPARE(bool(title->alignment() & Qt::AlignHCenter), width != 400);
        QVERIFY(std::abs(title->geometry().center().x() - search->appBar()->width() / 2) <= (width != 400 ? 2 : 10000));
        QVERIFY(shots::save(window(), dir, QStringLiteral("search_page") + shots::suffix(width, dark)));
        popToRoot();
        auto *list = new MainBillListForMobile;
        // Shown on its own, the list takes the theme's palette and style sheet as it does on the
        // window (else the picture shows the toolkit's light background and scroll bar).
        AppTheme::instance()->attach(list);
        list->resize(width, 700);
        list->show();
        QTRY_VERIFY(list->isLoaded());
        QTest::qWait(50);
        QVERIFY(shots::save(list, dir, QStringLiteral("home_budget_cards") + shots::suffix(width, dark)));
        delete list;
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }
};

KELORA_WIDGET_TEST_MAIN(TestBudgetPages)
#include "tst_budgetpages.moc"

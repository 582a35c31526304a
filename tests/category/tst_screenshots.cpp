// Renders the category manager, the category editor with its icon catalogue and the sort page at
// phone, tablet and desktop widths, light and dark, into $KELORA_SCREENSHOT_DIR.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "utils/Clock.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/CategoryIconDao.h"
#include "database/TableAccess.h"
#include "ui/base/HomeWindow.h"
#include "ui/category/CateManageSinglePage.h"
#include "ui/category/CateSortPage.h"
#include "ui/category/CategoryItem.h"
#include "ui/category/CategoryManagePage.h"
#include "ui/category/CategorySubmitPage.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "utils/date_utils.h"

#include <QLineEdit>

using namespace editor_fixtures;

// Each row of render() is one width and theme. It seeds data and an icon catalogue, then walks the
// window through the manage, editor and sort pages, grabbing each state after its load has
// finished, so later pictures depend on the steps before them.
class TestCategoryScreenshots : public QObject {
    Q_OBJECT
    QString dir;

    // QVERIFY returns only from this helper, so a picture that fails to save marks the row failed
    // while render() goes on. The 50 ms let the page settle before the grab.
    void save(const QString &name) { QVERIFY(shots::save(window(), dir, name, 50)); }

private slots:
    void initTestCase()
    {
        dir = setUpScreenshots(2026, 12, 14);
        QVERIFY(!dir.isEmpty());
    }

    void render_data() { shots::addWidthThemeRows(); }
    void render()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        shots::setTheme(dark);
        // For width 400 in dark this is "_400_dark", so the first picture becomes
        // category_manage_400_dark.png.
        const QString suffix = shots::suffix(width, dark);
        seedData();
        TableAccess::rawExec(QStringLiteral("UPDATE category SET editable = 1"), {});
        for (int t : {0, 1})
            functions::recordExpire(KVKeys::getCategoryRefreshTime(7, t));
        QList<CategoryIcon> icons;
        // Appends one entry to a flat list: a group header fills groupname, an icon fills name,
        // and each header is added ahead of its icons.
        auto add = [&](const char *name, bool group) {
            CategoryIcon i;
            if (group)
                i.groupname = QString::fromUtf8(name);
            else
                i.name = QString::fromUtf8(name);
            i.icon = QString();
            icons << i;
        };
        add("餐饮", true);
        for (const char *n : {"早餐", "午餐", "晚餐", "夜宵", "水果", "零食", "饮料", "咖啡", "买菜", "外卖"})
            add(n, false);
        add("出行", true);
        for (const char *n : {"地铁", "公交", "打车", "加油"})
            add(n, false);
        add("购物", true);
        add("日用", false);
        CategoryIconDao().saveNewList(icons);
        functions::recordExpire(QStringLiteral("time_last_refresh_cate_icons"));
        resizeWindow(width, shots::deviceHeight(width));
        // A row that stopped at a failed check skipped the cleanup at the end, so leftover pages
        // are cleared here too.
        popToRoot();

        Book book;
        book.bookid = 7;
        book.name = QStringLiteral("日常账本");
        auto *page = CategoryManagePage::open(window(), 0, book);
        QTRY_VERIFY(page->tab(0)->isLoaded());
        // first() needs a non-empty list, which is why the load is awaited before this.
        page->tab(0)->onClickParentItem(page->tab(0)->list().first());
        save(QStringLiteral("category_manage") + suffix);

        CategorySubmitArgs args;
        args.bookId = 7;
        auto *submit = CategorySubmitPage::open(window(), args);
        QTRY_VERIFY(!submit->groups().isEmpty());
        QTest::mouseClick(submit->iconCells().at(3), Qt::LeftButton);
        save(QStringLiteral("category_editor") + suffix);
        // The same page is reused: after the switch, cells 0 and 2 are clicked for the second
        // editor picture.
        submit->setMultiple(true, false);
        QTest::mouseClick(submit->iconCells().at(0), Qt::LeftButton);
        QTest::mouseClick(submit->iconCells().at(2), Qt::LeftButton);
        save(QStringLiteral("category_editor_multiple") + suffix);
        window()->popPage();

        auto *sort = CateSortPage::open(window(), 7, 0);
        QTRY_VERIFY(sort->isLoaded());
        sort->onSortChanged(0, 2);
        save(QStringLiteral("category_sort") + suffix);
        popToRoot();
        // The theme belongs to a shared provider, so a dark row must not leave it behind.
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }
};

KELORA_WIDGET_TEST_MAIN(TestCategoryScreenshots)
#include "tst_screenshots.moc"

/*
 * Prepares one shared environment for bill editor tests and drives the editor in it by mouse
 * clicks. setUp installs a fixed user, book, locale and configuration, routes toasts, sync starts
 * and events into the recorder, and makes the main window; it has to run before the helpers that
 * open pages or look for overlays, because they all use that window. seedData then gives a case
 * known rows, whose ids spendBill and the tests refer to. The tap helpers report whether they
 * found their target instead of failing the test themselves.
 */
#include "common/TestMain.h"
#include "common/Screenshots.h"
#include "common/WidgetFinders.h"
#include "common/bill/EditorFixtures.h"

#include "book/BookManager.h"
#include "common/balance/BalanceFixtures.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "utils/DatePickerSeam.h"
#include "core/UiSeams.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/bill/CalculatePanel.h"
#include "ui/bill/EditorData.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QApplication>
#include <QtTest>

namespace editor_fixtures {

namespace {
// Made by the first setUp and reused by later ones; null until then.
HomeWindow *g_window = nullptr;

void row(const QString &table, const QString &sql, const QVariantList &args)
{
    // The table name is not used, as the statement names its table itself; callers pass an empty
    // one.
    Q_UNUSED(table);
    TableAccess::rawExec(sql, args);
}

} // namespace

void Recorder::clear()
{
    toasts.clear();
    events.clear();
    syncs = 0;
}

// Built on first use and kept for the whole process, because the sinks and listeners from setUp go
// on writing into it. Clear it between cases.
Recorder &recorder()
{
    static Recorder r;
    return r;
}

// Can be called again for another case: sources and configuration are set anew, while the
// listeners and the window are not made a second time.
void setUp(bool assetsShown)
{
    KV::init();
    // A fixed locale keeps texts and money formats the same whatever the machine is set to.
    S::load(QLocale(QLocale::Chinese, QLocale::China));
    KLMoneyFormatter::useLocale(QLocale(QLocale::Chinese, QLocale::China));
    // The book manager installs its own book source when first touched (the editor asks it for
    // the current book); create it now so the source below is the one that stays.
    (void)BookManager::instance();
    session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u1")); });
    session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(7); });
    UserApiConfigs::setRegistrationTimeSource([] { return std::optional<qint64>(0); });
    UserApiConfigs::resetCache();
    nlohmann::ordered_json cfg;
    cfg["asseton2"] = assetsShown ? 1 : 0;
    cfg["billflag"] = 1;
    cfg["couponon"] = 1;
    cfg["expandsublist"] = 1;
    cfg["mcurrency"] = 1;
    cfg["basecur"] = "CNY";
    UserApiConfigs::saveConfigs(cfg);
    KV::saveUserBool(QStringLiteral("coupon_tips_show"), true);
    KV::saveSysBool(QStringLiteral("sys_credit_huankuan"), true);
    seams::setToastSink([](const QString &m, bool) { recorder().toasts << m; });
    // Removes a date picker that an earlier test may have installed.
    seams::setDatePicker({});
    editor_data::setSyncStarter([] { ++recorder().syncs; });
    EventBus &bus = EventBus::instance();
    // Adding a listener only where the event has none keeps a repeated setUp from recording each
    // event twice.
    for (const QString &name : {QStringLiteral("bill.add"), QStringLiteral("bill.edit"), QStringLiteral("asset.refresh_local")})
        if (bus.listenerCount(name) == 0)
            bus.addListener(name, [name](const QVariant &) { recorder().events << name; });
    if (bus.listenerCount(QStringLiteral("asset.detail_change_single")) == 0)
        bus.addListener(QStringLiteral("asset.detail_change_single"), [](const QVariant &a) {
            // The account's id is appended, so a change of account 2 is recorded as
            // asset.detail_change_single:2.
            recorder().events << QStringLiteral("asset.detail_change_single:")
                    + QString::number(a.toMap().value(QStringLiteral("id")).toLongLong());
        });
    if (!g_window) {
        g_window = new HomeWindow;
        HomeWindow::setMain(g_window);
        // This blank page is the root that openEditor and popToRoot go back to, which is why they
        // stop at a page count of 1.
        auto *root = new QWidget;
        g_window->pushPage(root);
        g_window->resize(400, 800);
        g_window->show();
        g_window->activateWindow();
        (void)QTest::qWaitForWindowActive(g_window);
    }
}

// Empties the tables before filling them, so the fixed ids never collide with rows of an earlier
// case. It leaves the recorder alone.
void seedData()
{
    balance_fixtures::clearTables();
    row({}, QStringLiteral("DELETE FROM category"), {});
    row({}, QStringLiteral("DELETE FROM user_book2"), {});
    row({}, QStringLiteral("DELETE FROM currency3"), {});
    row({}, QStringLiteral("INSERT INTO user_book2 (bookid, userid, name, visible) VALUES (7, 'u1', '日常账本', 1)"), {});
    const QString cat = QStringLiteral(
        "INSERT INTO category (id, name, type, sort, userid, parentid, level, bookid) VALUES (?, ?, ?, ?, 'u1', ?, ?, 7)");
    row({}, cat, {101, QStringLiteral("餐饮"), 0, 1, -1, 1});
    // Breakfast and lunch are children of category 101 at level 2; top-level categories have the
    // parent -1.
    row({}, cat, {1011, QStringLiteral("早餐"), 0, 1, 101, 2});
    row({}, cat, {1012, QStringLiteral("午餐"), 0, 2, 101, 2});
    row({}, cat, {102, QStringLiteral("交通"), 0, 2, -1, 1});
    row({}, cat, {103, QStringLiteral("购物"), 0, 3, -1, 1});
    row({}, cat, {201, QStringLiteral("工资"), 1, 1, -1, 1});
    row({}, cat, {202, QStringLiteral("奖金"), 1, 2, -1, 1});
    const QString acc = QStringLiteral("INSERT INTO user_asset (id, userid, name, icon, money, incount, type, stype, status, "
                                       "sort, lastpaytime, currency) VALUES (?, 'u1', ?, 'i', ?, 1, ?, ?, 0, ?, -1, ?)");
    row({}, acc, {1, QStringLiteral("现金"), 500.0, 1, 11, 1, QVariant()});
    row({}, acc, {2, QStringLiteral("银行卡"), 500.0, 1, 12, 2, QVariant()});
    // The only account with its own currency; the null ones fall back to the base currency, which
    // setUp makes CNY.
    row({}, acc, {3, QStringLiteral("美元账户"), 500.0, 1, 11, 3, QStringLiteral("USD")});
    row({}, acc, {4, QStringLiteral("信用卡"), -1000.0, 2, 21, 4, QVariant()});
    const QString cur = QStringLiteral("INSERT INTO currency3 (symbol, name, sign, iscommon, type, baseprice, pricetime) VALUES (?, ?, ?, 1, 0, ?, 0)");
    row({}, cur, {QStringLiteral("CNY"), QStringLiteral("人民币"), QStringLiteral("¥"), 1.0});
    row({}, cur, {QStringLiteral("USD"), QStringLiteral("美元"), QStringLiteral("$"), 7.0});
}

// The clock stands still at local noon of that day, in milliseconds. The moment is worked out on
// each reading, and setUp does not reset it, so the pin lasts until another source is set.
void pinNoon(int year, int month, int day)
{
    kclock::setSource([=] { return date_utils::toSec(date_utils::localDateTime(year, month, day, 12, 0, 0)) * 1000; });
}

QString setUpScreenshots(int year, int month, int day)
{
    // The clock is pinned first so that whatever setUp creates already sees the chosen day.
    // Animations are turned off so that a picture does not catch one half way.
    pinNoon(year, month, day);
    setUp();
    kit_anim::setEnabledForTest(false);
    return testenv::screenshotDir();
}

HomeWindow *window()
{
    return g_window;
}

void resizeWindow(int w, int h)
{
    g_window->resize(w, h);
    QCoreApplication::processEvents();
}

void showThemed(int w, int h, bool dark)
{
    shots::setTheme(dark);
    resizeWindow(w, h);
}

// Starts from the root page without overlays, so an editor left open by an earlier step is not
// underneath. Events are handled after opening, before the page is handed back.
SubmitBillPage *openEditor(SubmitBillArgs args)
{
    closeOverlays();
    while (g_window->pageCount() > 1)
        g_window->popPage();
    QCoreApplication::processEvents();
    SubmitBillPage *page = SubmitBillPage::open(g_window, std::move(args));
    QCoreApplication::processEvents();
    return page;
}

void pressKeys(SubmitBillPage *page, const QString &keys)
{
    for (QChar c : keys) {
        // A key such as save may close and delete the page. The guard notices this, and the
        // remaining keys are dropped instead of being sent to a page that is gone.
        QPointer<SubmitBillPage> guard(page);
        QTest::mouseClick(page->keypad()->cell(codeOf(c)), Qt::LeftButton);
        if (!guard)
            return;
    }
}

// Null both when there is no category page for that type and when no cell on it has the name; the
// first match wins.
CategoryCell *findCategory(SubmitBillPage *page, qint64 cateType, const QString &name)
{
    ChooseCategoryPage *p = page->categoryPage(cateType);
    if (!p)
        return nullptr;
    for (CategoryCell *c : p->cells())
        if (c->category().name == name)
            return c;
    return nullptr;
}

// Null when nothing is open or when the top overlay holds something other than a list sheet.
ListSheetBase *topListSheet()
{
    Overlay *o = g_window->topOverlay();
    return o ? qobject_cast<ListSheetBase *>(o->content()) : nullptr;
}

bool tapSheetRow(const QString &text)
{
    ListSheetBase *sheet = topListSheet();
    // Rows may appear only after the sheet is up, hence the wait of up to two seconds. Its result
    // is ignored: a sheet still empty runs no loop and gives false.
    if (!sheet)
        return false;
    (void)QTest::qWaitFor([sheet] { return sheet->rowCountShown() > 0; }, 2000);
    for (int i = 0; i < sheet->rowCountShown(); ++i) {
        QWidget *r = sheet->rowAt(i);
        // Rows are matched by their accessible name, which must equal the text exactly.
        if (r && r->accessibleName() == text) {
            QTest::mouseClick(r, Qt::LeftButton);
            QCoreApplication::processEvents();
            return true;
        }
    }
    return false;
}

void closeOverlays()
{
    // Asks the top overlay to close and handles events until none is left, so stacked overlays go
    // one after another from the top.
    while (Overlay *o = g_window->topOverlay()) {
        o->dismiss();
        QCoreApplication::processEvents();
    }
    // processEvents does not run deferred deletions outside an event loop, so they are sent here;
    // otherwise closed widgets would linger and could still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void popToRoot()
{
    closeOverlays();
    while (g_window->pageCount() > 1)
        g_window->popPage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool tapDialogConfirm()
{
    Overlay *o = g_window->topOverlay();
    // Goes by object name and not by caption, so it works whatever word the button carries.
    auto *b = o ? o->findChild<KitButton *>(QStringLiteral("dialogConfirm")) : nullptr;
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
    return true;
}

bool tapOverlayButton(const QString &text)
{
    // With no overlay open the search gets a null root and finds nothing, so the result is false.
    KitButton *b = testui::withText<KitButton>(g_window->topOverlay(), text);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
    return true;
}

// A synchronised bill that fits the seeded user, book and category 101. It has no account, and it
// is not stored: the caller does that.
Bill spendBill(qint64 id, double money)
{
    Bill b;
    b.id = id;
    b.userid = QStringLiteral("u1");
    b.bookId = 7;
    b.type = 0;
    b.money = money;
    b.status = 1;
    b.cateid = 101;
    b.time = 1765000000;
    return b;
}

double balanceOf(qint64 assetId)
{
    std::optional<balance::AssetRow> a = balance::store::findAsset(assetId);
    // The odd value stands for a missing account, so a comparison with a real balance fails
    // instead of passing as 0.
    return a ? a->money() : -99999;
}

// Counts the rows of every status, so a bill that is only marked deleted (status 0) is still
// included.
int billCount()
{
    const DbRows rows = TableAccess::rawQuery(QStringLiteral("user_bill"), QStringLiteral("SELECT id FROM user_bill"), {});
    return int(rows.size());
}

int codeOf(QChar c)
{
    switch (c.unicode()) {
    case '<':
        return CalculatePanelState::kBackspace;
    case '+':
        return CalculatePanelState::kPlus;
    case '-':
        return CalculatePanelState::kMinus;
    case '.':
        return CalculatePanelState::kSeparator;
    case 'S':
        return CalculatePanelState::kSave;
    case 'A':
        return CalculatePanelState::kSaveAgain;
    case '0':
        return CalculatePanelState::kZero;
    default: {
        const int d = c.digitValue();
        // Digits sit three to a row of four cells, so each row skips one code: 1 to 3 give 0 to 2,
        // 4 to 6 give 4 to 6, and 7 to 9 give 8 to 10. For 7 that is 6 + 6 / 3 = 8. Only 1 to 9
        // belong here.
        return d - 1 + (d - 1) / 3;
    }
    }
}

} // namespace editor_fixtures

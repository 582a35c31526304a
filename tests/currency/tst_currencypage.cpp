// The currency list page, the base currency row and the currency pickers against the fake server.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "utils/Clock.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/CurrencyDao.h"
#include "fakeserver/EditorHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/currency/CurrencyChooseWidget.h"
#include "ui/currency/CurrencyConvertDialog.h"
#include "ui/currency/CurrencyManagePage.h"
#include "ui/currency/CurrencyModule.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/settings/SettingsHolders.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"

#include <QCheckBox>
#include <QPointer>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>

using json = nlohmann::ordered_json;

namespace {
// The conversion dialog of a spend of 100 AUD with a fee of 2 from a USD account.
CurrencyConvertDialog *showAudSpendWithFee(HomeWindow *w)
{
    // A USD account with an amount typed in AUD makes USD the target, and the fee of 2 adds the
    // fee row.
    Asset usdAccount;
    usdAccount.setCurrency(QStringLiteral("USD"));
    return qobject_cast<CurrencyConvertDialog *>(
        CurrencyConvertDialog::show(
            w, 0, usdAccount,
            CurrencyValues::fromNonTransfer(QStringLiteral("AUD"), &usdAccount, 100.0, 2.0, 0), {})
            ->content());
}
} // namespace

// Drives the real widgets through one fake server, one main window and one clock, all set up once
// in initTestCase(). Loads finish on the event loop, so the checks that follow an action mostly
// wait with QTRY macros or run the task to its end with nettest::run(). init() restores the
// server's list, the table, the refresh stamp and the base currency for each row, and cleanup()
// closes what the test left open. A test that makes its own window has to make win the main window
// again.
class TestCurrencyPage : public QObject {
    Q_OBJECT
    nettest::Env env;
    // Both are created in initTestCase() and deleted in cleanupTestCase(); they can't be members
    // by value because they need the environment and the application set up first.
    EditorHandlers *handlers = nullptr;
    HomeWindow *win = nullptr;
    // The clock source reads this field on each call. No test moves it, so time stands still and a
    // refresh stamp stays fresh until init() removes it.
    qint64 nowMs = 0;

    // Counts from the last clearRequests(), which init() calls, so the numbers in a test are its
    // own.
    int listRequests() { return int(env.server.requestsTo("currency", "listv2").size()); }
    // Returns before the list is loaded, so callers wait for fullList() or isFirstLoad(). The page
    // belongs to the window's stack from here on, and closeAll() takes it off again, after which
    // the pointer must not be used.
    CurrencyManagePage *openPage()
    {
        auto *page = new CurrencyManagePage;
        base::gotoPage(win, page);
        return page;
    }
    void closeAll()
    {
        // Overlays go before the pages beneath them. No events run inside this loop, so it ends
        // only because dismiss() changes topOverlay() at once.
        while (win->topOverlay())
            win->topOverlay()->dismiss();
        QCoreApplication::processEvents();
        // popPage() tells whether a page was taken off, so the empty loop runs until there is none
        // left that it will remove.
        while (win->popPage()) {
        }
        QCoreApplication::processEvents();
    }
    QStringList symbols(const QList<Currency> &list)
    {
        // Keeps the list's order, and a currency without a code becomes an empty string, so the
        // comparisons also notice wrong order and extra rows.
        QStringList out;
        for (const Currency &c : list)
            out << c.symbol.value_or(QString());
        return out;
    }
private slots:
    void initTestCase()
    {
        nowMs = 1765700000000;
        // Set before the environment and the login, so the times they take from this clock agree
        // with those of the tests.
        kclock::setSource([this] { return nowMs; });
        QVERIFY(env.setUp());
        env.loginNewUser();
        // With animations off, opening and closing an overlay or a page needs no waiting for a
        // transition.
        kit_anim::setEnabledForTest(false);
        handlers = new EditorHandlers(env.server);
        handlers->attach();
        win = shots::window(400, 800, false);
        HomeWindow::setMain(win);
        // A blank page lies at the bottom of the stack, and the pages under test are opened on top
        // of it.
        win->pushPage(new QWidget);
    }
    void cleanupTestCase()
    {
        closeAll();
        delete win;
        delete handlers;
    }
    void init()
    {
        // The order matters: the search and list tests expect the table to keep it. The last name
        // holds % and _, the two wildcards of an SQL LIKE pattern, for the search rows.
        handlers->currencies = json::array({EditorHandlers::currency("USD", "美元", 7.1), EditorHandlers::currency("CNY", "人民币", 1.0),
                                            EditorHandlers::currency("AUD", "澳元", 4.6),
                                            EditorHandlers::currency("XTS", "测试_%币", 2.0)});
        CurrencyDao().deleteAll();
        // The clock stands still, so the stamp of the test before would still count as fresh, and
        // the emptied table would be shown without asking the server.
        KV::removeUser(CurrencyManagePresenterImpl::refreshStampKey());
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        // The settings row holds a base currency of its own beside the one in UserApiConfigs, so
        // both are put back; otherwise the page could start with the currency a former test
        // switched to.
        settings_page::baseCurrencyProvider(QStringLiteral("u1"))->setValue(QStringLiteral("CNY"));
        env.server.clearRequests();
        // A canned reply stays in force for its path, so one left over would answer the requests
        // of the next test.
        env.server.clearCannedReplies();
        env.toasts.clear();
    }
    void cleanup()
    {
        closeAll();
        // An answer still on its way could otherwise write to the table or show a toast in the
        // middle of the next test.
        QVERIFY(env.waitForOpenRequests());
    }

    void firstOpeningAsksServerOnlyWhenNeeded()
    {
        CurrencyManagePage *page = openPage();
        // The table and the stamp are both empty after init(), so these four rows can only have
        // come from the server.
        QTRY_COMPARE(page->fullList().size(), 4);
        QTRY_VERIFY(!page->isFirstLoad());
        QVERIFY(testui::isHelpButton(page->findChild<QWidget *>(QStringLiteral("currencyHelp"))));
        QCOMPARE(listRequests(), 1);
        QVERIFY(!page->refreshButton()->isRefreshing());
        closeAll();
        // A stored list younger than 30 minutes: the table only.
        page = openPage();
        QTRY_VERIFY(!page->isFirstLoad());
        QCOMPARE(page->fullList().size(), 4);
        // The count is still that of the first opening: the stamp was written at the same frozen
        // time, so its age is zero.
        QCOMPARE(listRequests(), 1);
        // A later refresh asks the server whatever the stamp says.
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE(listRequests(), 2);
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
    }

    // Pulling the list down asks the server again, however fresh the stored list is.
    void pullingTheListDownAsksTheServer()
    {
        CurrencyManagePage *page = openPage();
        QTRY_VERIFY(!page->isFirstLoad());
        // The first load has to be over completely, or the pull would meet a refresh already
        // running and the indicator check would prove nothing.
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        QCOMPARE(listRequests(), 1);
        // A fifth currency shows that the new answer reaches the list, and not merely that a
        // request was sent.
        handlers->currencies->push_back(EditorHandlers::currency("EUR", "欧元", 7.7));
        testui::pullDown(page->findChild<QScrollArea *>());
        // Read without waiting, since the indicator has to spin as soon as the finger lets go;
        // only its end is waited for.
        QVERIFY(page->refreshIndicator()->isRefreshing());
        QTRY_COMPARE(page->fullList().size(), 5);
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        QCOMPARE(listRequests(), 2);
    }

    // A price that cannot convert (not above 0, or so small that converting the other way leaves
    // the money range) reads as no price on the page, never as "-0" or "1e-300".
    void pricesThatCannotConvertShowAsNone_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("shown");
        QTest::newRow("7.1") << 7.1 << QStringLiteral("USD() ≈7.1");
        // A large price is written out in full digits, without an exponent.
        QTest::newRow("the edge") << 1e13 << QStringLiteral("USD() ≈10000000000000");
        // Negative zero equals 0 in a comparison, so a test for "above 0" turns it away; printed
        // as it is, it would keep its minus.
        QTest::newRow("-0") << -0.0 << QStringLiteral("USD() ≈0");
        QTest::newRow("-5") << -5.0 << QStringLiteral("USD() ≈0");
        // This price is above 0, but the way back is 1 / 1e-300 = 1e300, far outside any money
        // range.
        QTest::newRow("1e-300") << 1e-300 << QStringLiteral("USD() ≈0");
    }
    void pricesThatCannotConvertShowAsNone()
    {
        QFETCH(double, price);
        QFETCH(QString, shown);
        // Replaces the list from init() before the page opens, so the first load already brings
        // the price of this row.
        handlers->currencies = json::array({EditorHandlers::currency("USD", "美元", price)});
        CurrencyManagePage *page = openPage();
        QTRY_VERIFY(!page->isFirstLoad());
        // The currency stays in the list whatever its price is; only the text of the price
        // changes.
        QTRY_COMPARE(page->fullList().size(), 1);
        // The line its row shows.
        QCOMPARE(currency_views::priceLine(page->fullList().first()), shown);
    }

    void failedServerKeepsLists()
    {
        CurrencyManagePage *page = openPage();
        QTRY_VERIFY(!page->isFirstLoad());
        // Set after the first load, so there are four stored currencies to lose when the refresh
        // fails.
        handlers->failNextCurrencies = 500;
        // nettest::run() returns when the refresh has ended, so the checks after it need no
        // waiting.
        nettest::run(page->startRefresh(true));
        QCOMPARE(page->fullList().size(), 4);
        QVERIFY(!env.toasts.isEmpty());
        // The button has to stop on a failure too, or it would go on spinning with no request
        // behind it.
        QVERIFY(!page->refreshButton()->isRefreshing());
    }

    // A list answered without its list keeps the stored currencies, with the failed request's
    // message; an empty list that is really there would empty them.
    void malformedListKeepsLists_data()
    {
        QTest::addColumn<QByteArray>("body");
        // All three bodies report success with ec 200, so the failure can be seen only from the
        // missing list and not from the status.
        QTest::newRow("data null") << QByteArray(R"({"ec":200,"em":"","data":null})");
        QTest::newRow("data {}") << QByteArray(R"({"ec":200,"em":"","data":{}})");
        QTest::newRow("list null") << QByteArray(R"({"ec":200,"em":"","data":{"list":null}})");
    }
    void malformedListKeepsLists()
    {
        QFETCH(QByteArray, body);
        CurrencyManagePage *page = openPage();
        QTRY_VERIFY(!page->isFirstLoad());
        QCOMPARE(CurrencyDao().listAll().size(), 4);
        // Takes the place of the normal handler for this path. It is set after the page has
        // loaded, so the table is full before the bad answer arrives.
        env.server.setCannedReply(QStringLiteral("currency/listv2"), {200, body});
        // Leaves only the messages of the refresh below, so that the last check can demand exactly
        // one.
        env.toasts.clear();
        nettest::run(page->startRefresh(true));
        QCOMPARE(listRequests(), 2);
        // The page's copy and the table are checked apart, because either one could be emptied
        // while the other stays.
        QCOMPARE(page->fullList().size(), 4);
        QCOMPARE(CurrencyDao().listAll().size(), 4);
        QCOMPARE(env.toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});
    }

    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        // The case of the letters is ignored, and the hits keep the server's order: USD before
        // AUD, although AUD starts with A.
        QTest::newRow("code part, table order") << "u" << QStringList{"USD", "AUD"};
        QTest::newRow("two letters") << "us" << QStringList{"USD"};
        QTest::newRow("name") << "人民" << QStringList{"CNY"};
        // Used as a pattern, % would match all four currencies, and so would _ in the next row; as
        // plain letters they occur only in the name of XTS.
        QTest::newRow("percent is a letter") << "%" << QStringList{"XTS"};
        QTest::newRow("underscore is a letter") << "_" << QStringList{"XTS"};
        QTest::newRow("nothing") << "zz" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        CurrencyManagePage *page = openPage();
        QTRY_COMPARE(page->fullList().size(), 4);
        page->searchField()->insert(typed);
        QTRY_COMPARE(symbols(page->shownList()), shown);
        // Emptying the field has to bring back the full list without another answer from the
        // server being set up for it.
        page->searchField()->clear();
        QTRY_COMPARE(page->shownList().size(), 4);
    }

    void tickDuringSearchIsKeptAndReloadsTheSheet()
    {
        CurrencyManagePage *page = openPage();
        QTRY_COMPARE(page->fullList().size(), 4);
        // The chosen-currency sheet, open while the choice changes.
        QString picked;
        currency_choice::showSelectedCurrencyListSheet(win, QStringLiteral("币种"), [&](const Currency &c) { picked = *c.symbol; });
        auto *sheet = qobject_cast<SelectedCurrencyListSheet *>(win->topOverlay()->content());
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->isLoading());
        // Nothing has been chosen yet, so the sheet starts empty and a later row can only come
        // from the tick below.
        QCOMPARE(sheet->items.size(), 0);

        // The tick is made on a filtered list on purpose: it has to reach the full list and the
        // table as well as the one row on show.
        page->searchField()->insert(QStringLiteral("usd"));
        QTRY_COMPARE(symbols(page->shownList()), QStringList{"USD"});
        CurrencyListView *list = page->listView();
        // rowOf() gives the row within the filtered list. The rows are painted and are no widgets,
        // so the click point is worked out from rowRect(), 24 px in from the right edge, where the
        // check box is.
        const int row = list->model()->rowOf(QStringLiteral("USD"));
        QVERIFY(row >= 0);
        // A tap on the row's check box.
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 24, list->rowRect(row).center().y()));
        // The open sheet is neither closed nor asked to reload here; it follows the change of the
        // choice by itself.
        QTRY_COMPARE(sheet->items.size(), 1);
        QCOMPARE(*CurrencyDao().findById(QStringLiteral("USD"))->iscommon, qint64(1));
        page->searchField()->clear();
        QTRY_COMPARE(page->shownList().size(), 4);
        // The page's full list must carry the tick too, or it would vanish from view once the
        // search is cleared.
        const auto usd = std::find_if(page->fullList().begin(), page->fullList().end(), [](const Currency &c) { return c.symbol == QStringLiteral("USD"); });
        QCOMPARE(usd->iscommon, std::optional<qint64>(1));

        // Picking from the sheet hands the chosen code on, and the sheet closes.
        auto *pickRow = sheet->findChild<CurrencySimpleItemWidget *>(QStringLiteral("currency_USD"));
        QVERIFY(pickRow);
        QTest::mouseClick(pickRow, Qt::LeftButton);
        QCOMPARE(picked, QStringLiteral("USD"));
    }

    // A currency the server sends without "iscommon" keeps what is stored for it (the user's
    // choice, or the value that came before), or the column's default 0; the whole list is
    // stored all the same.
    void currencyWithoutItsChoiceKeepsTheStoredOne_data()
    {
        QTest::addColumn<bool>("storedRow");
        QTest::addColumn<qint64>("storedValue");
        QTest::addColumn<qint64>("kept");
        QTest::newRow("nothing stored") << false << qint64(0) << qint64(0);
        QTest::newRow("chosen") << true << qint64(1) << qint64(1);
        QTest::newRow("removed") << true << qint64(-1) << qint64(-1);
        QTest::newRow("no choice") << true << qint64(0) << qint64(0);
        // 2 is neither chosen nor removed. It shows that the stored number is kept as it is and
        // not reduced to yes or no.
        QTest::newRow("the server's earlier value") << true << qint64(2) << qint64(2);
    }
    void currencyWithoutItsChoiceKeepsTheStoredOne()
    {
        QFETCH(bool, storedRow);
        QFETCH(qint64, storedValue);
        QFETCH(qint64, kept);
        const json cny = EditorHandlers::currency("CNY", "人民币", 1.0);
        // The earlier state is made by a first server answer that does carry "iscommon", so the
        // second one meets a row stored in the normal way.
        if (storedRow) {
            json usd = EditorHandlers::currency("USD", "美元", 7.1);
            usd["iscommon"] = storedValue;
            handlers->currencies = json::array({usd, cny});
            QVERIFY(nettest::run(CurrencyManagePresenterImpl::loadFromAPI()));
            // Confirms the starting point; without it a value lost in this first load could be
            // mistaken for a fault of the second.
            QCOMPARE(CurrencyDao().findById(QStringLiteral("USD"))->iscommon, std::optional<qint64>(storedValue));
        }
        // The price moves from 7.1 to 7.2 so that the last checks can tell a row that was updated,
        // with its choice kept, from a row that was not written at all.
        json usd = EditorHandlers::currency("USD", "美元", 7.2);
        // The key is removed and not set to null, which is what a currency sent without its choice
        // looks like.
        usd.erase("iscommon");
        handlers->currencies = json::array({usd, cny, EditorHandlers::currency("AUD", "澳元", 4.6)});
        const std::optional<QList<Currency>> list = nettest::run(CurrencyManagePresenterImpl::loadFromAPI());
        QVERIFY(list);
        const auto sent = std::find_if(list->begin(), list->end(),
                                       [](const Currency &c) { return c.symbol == QStringLiteral("USD"); });
        QVERIFY(sent != list->end());
        // The kept value has to be in the returned list as well as in the table, since callers use
        // that list directly.
        QCOMPARE(sent->iscommon, std::optional<qint64>(kept));
        const std::optional<Currency> row = CurrencyDao().findById(QStringLiteral("USD"));
        QVERIFY(row);
        QCOMPARE(row->iscommon, std::optional<qint64>(kept));
        QCOMPARE(row->baseprice, 7.2);
        QCOMPARE(CurrencyDao().listAll().size(), 3);
    }

    // The account's currency picker always offers the base currency: first when it is not among
    // the chosen ones, once when it is, by its code when no list is stored yet. The bill's
    // picker offers the chosen ones only.
    void accountPickerOffersTheBaseCurrency_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("listStored");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("account, nothing chosen") << true << true << "CNY" << QStringList{} << QStringList{"CNY"};
        // The base goes ahead of the chosen ones even though nobody chose it.
        QTest::newRow("account, USD chosen") << true << true << "CNY" << QStringList{"USD"}
                                             << QStringList{"CNY", "USD"};
        QTest::newRow("account, base chosen too")
            << true << true << "CNY" << QStringList{"CNY", "USD"} << QStringList{"CNY", "USD"};
        QTest::newRow("account, base USD") << true << true << "USD" << QStringList{"AUD"} << QStringList{"USD", "AUD"};
        // There is no stored record to show here, so the entry has to be made from the code alone
        // and still be pickable.
        QTest::newRow("account, no list stored") << true << false << "CNY" << QStringList{} << QStringList{"CNY"};
        QTest::newRow("bill, USD chosen") << false << true << "CNY" << QStringList{"USD"} << QStringList{"USD"};
    }
    void accountPickerOffersTheBaseCurrency()
    {
        QFETCH(bool, account);
        QFETCH(bool, listStored);
        QFETCH(QString, base);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, offered);
        UserApiConfigs::updateBaseCurrency(base);
        // A failed check leaves the function early, and the guard puts CNY back in that case too.
        auto baseBack = qScopeGuard([] { UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY")); });
        if (listStored) {
            nettest::run(CurrencyManagePresenterImpl::loadFromAPI());
            for (const QString &code : chosen) {
                // The record is read from the table first, so setSelect() gets a complete currency
                // with only its choice changed.
                Currency c = *CurrencyDao().findById(code);
                c.setSelected(true);
                nettest::run(CurrencyManagePresenterImpl::setSelect(c));
            }
        } else {
            // Fresh stamp, empty table: the sheet shows what is stored, and nothing is.
            functions::recordExpire(CurrencyManagePresenterImpl::refreshStampKey());
        }
        QString picked;
        // The last argument tells the account's picker from the bill's; calls without it, as in
        // the tests below, offer only the chosen currencies.
        currency_choice::showSelectedCurrencyListSheet(
            win, QStringLiteral("币种"), [&](const Currency &c) { picked = c.symbol.value_or(QString()); }, account);
        auto *sheet = qobject_cast<SelectedCurrencyListSheet *>(win->topOverlay()->content());
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QTRY_COMPARE(symbols(sheet->items), offered);
        // Rows are found by an object name made of "currency_" and the code, so the lookup depends
        // on no text or position.
        auto *row = sheet->findChild<CurrencySimpleItemWidget *>(QStringLiteral("currency_") + offered.first());
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        // The handler runs during the click, so the result can be read at once. In the row without
        // a stored list it also shows that the made-up entry carries its code.
        QCOMPARE(picked, offered.first());
    }

    void convertWithChosenCurrencies()
    {
        // The editor's conversion: the sheet offers the chosen USD, the dialog prices it in CNY.
        nettest::run(CurrencyManagePresenterImpl::loadFromAPI());
        Currency usd = *CurrencyDao().findById(QStringLiteral("USD"));
        usd.setSelected(true);
        nettest::run(CurrencyManagePresenterImpl::setSelect(usd));
        std::optional<Currency> picked;
        currency_choice::showSelectedCurrencyListSheet(win, QStringLiteral("币种"), [&](const Currency &c) { picked = c; });
        auto *sheet = qobject_cast<SelectedCurrencyListSheet *>(win->topOverlay()->content());
        QTRY_COMPARE(sheet->items.size(), 1);
        QTest::mouseClick(sheet->findChild<CurrencySimpleItemWidget *>(QStringLiteral("currency_USD")), Qt::LeftButton);
        QVERIFY(picked);
        // Without an account the target is the base currency, so 10 USD at 7.1 becomes 71.00 CNY.
        CurrencyValues values = CurrencyValues::fromNonTransfer(picked->symbol, nullptr, 10.0, 0, 0);
        CurrencyConvertDialog::show(win, 0, std::nullopt, values, {});
        auto *dialog = win->topOverlay()->findChild<CurrencyConvertDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->priceField()->text().toDouble(), 7.1);
        QCOMPARE(dialog->targetField()->text(), QStringLiteral("71.00"));
    }

    void spendPicksAnotherSourceCurrency()
    {
        // A spend of 100 USD with a fee from a USD account: the target is the base CNY.
        nettest::run(CurrencyManagePresenterImpl::loadFromAPI());
        // Both are chosen so that the sheet has something other than the current USD to switch to.
        for (const char *code : {"USD", "AUD"}) {
            Currency c = *CurrencyDao().findById(QString::fromLatin1(code));
            c.setSelected(true);
            nettest::run(CurrencyManagePresenterImpl::setSelect(c));
        }
        Asset usdAccount;
        usdAccount.setCurrency(QStringLiteral("USD"));
        // The typed currency is also the account's, so the amount is converted to the base: 100 *
        // 7.1 = 710.00.
        const CurrencyValues values =
            CurrencyValues::fromNonTransfer(QStringLiteral("USD"), &usdAccount, 100.0, 2.0, 0);
        Overlay *overlay = CurrencyConvertDialog::show(win, 0, usdAccount, values, {});
        auto *dialog = qobject_cast<CurrencyConvertDialog *>(overlay->content());
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->targetField()->text(), QStringLiteral("710.00"));
        QCOMPARE(dialog->srcChooser()->code(), QStringLiteral("USD"));
        QCOMPARE(dialog->srcChooser()->accessibleName(), S::a11_switch_currency());
        // Only the source can be changed. The fee follows the source, and the target follows from
        // the account and the base, so their choosers are shown disabled.
        QVERIFY(dialog->srcChooser()->isEnabled());
        QCOMPARE(dialog->feeChooser()->code(), QStringLiteral("USD"));
        QVERIFY(!dialog->feeChooser()->isEnabled());
        QCOMPARE(dialog->targetChooser()->code(), QStringLiteral("CNY"));
        QVERIFY(!dialog->targetChooser()->isEnabled());

        // The target's code opens nothing; the source's opens the chosen currencies.
        QTest::mouseClick(dialog->targetChooser(), Qt::LeftButton);
        // The same overlay on top means that the disabled chooser opened nothing over the dialog.
        QCOMPARE(win->topOverlay(), overlay);
        QTest::mouseClick(dialog->srcChooser(), Qt::LeftButton);
        auto *sheet = qobject_cast<SelectedCurrencyListSheet *>(win->topOverlay()->content());
        QVERIFY(sheet);
        QVERIFY(testui::withText<QLabel>(sheet, S::currency_manage_title()));
        QTRY_COMPARE(sheet->items.size(), 2);
        QTest::mouseClick(sheet->findChild<CurrencySimpleItemWidget *>(QStringLiteral("currency_AUD")),
                          Qt::LeftButton);

        // The sheet is gone; AUD is no longer the account's currency, so the target becomes the
        // account's USD, priced at 4.6 / 7.1.
        QTRY_COMPARE(win->topOverlay(), overlay);
        QCOMPARE(dialog->srcChooser()->code(), QStringLiteral("AUD"));
        // The fee has no choice of its own and moves to AUD together with the source.
        QCOMPARE(dialog->feeChooser()->code(), QStringLiteral("AUD"));
        QCOMPARE(dialog->targetChooser()->code(), QStringLiteral("USD"));
        QCOMPARE(dialog->values().srcSymbol, QStringLiteral("AUD"));
        QCOMPARE(dialog->values().targetSymbol, QStringLiteral("USD"));
        QCOMPARE(dialog->getTargetTitle(), S::currency_out_money());
        // 4.6 / 7.1 is cut to eight decimals, 0.64788732, and 100 times that is 64.788732, shown
        // as 64.79.
        QTRY_COMPARE(dialog->priceField()->text(), QStringLiteral("0.64788732"));
        QTRY_COMPARE(dialog->targetField()->text(), QStringLiteral("64.79"));
        QVERIFY(!dialog->isLoading());
        // At phone width the whole price is in view beside its refresh button, which spins while
        // the prices load again.
        const QLineEdit *price = dialog->priceField();
        // (A line edit keeps 2 px of margin on each side of its text.)
        QVERIFY2(price->contentsRect().width() - 4 >= price->fontMetrics().horizontalAdvance(price->text()),
                 qPrintable(QString::number(price->contentsRect().width())));
        QVERIFY(!dialog->refreshButton()->isRefreshing());
        QTest::mouseClick(dialog->refreshButton(), Qt::LeftButton);
        // Read straight after the click, before any event can deliver the answer, so the spinning
        // can't be missed.
        QVERIFY(dialog->refreshButton()->isRefreshing());
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(!dialog->refreshButton()->isRefreshing());
        QCOMPARE(dialog->priceField()->text(), QStringLiteral("0.64788732"));
        // The dialog works on a copy; its own values() already say AUD here.
        QCOMPARE(values.srcSymbol, QStringLiteral("USD")); // the caller's values stay as given
    }

    void transferKeepsItsSourceCurrency()
    {
        nettest::run(CurrencyManagePresenterImpl::loadFromAPI());
        Asset from, to;
        from.setCurrency(QStringLiteral("USD"));
        to.setCurrency(QStringLiteral("AUD"));
        Overlay *overlay =
            CurrencyConvertDialog::show(win, 2, from, CurrencyValues::fromTransfer(from, to, 10.0, 0, 0), {});
        auto *dialog = qobject_cast<CurrencyConvertDialog *>(overlay->content());
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->srcChooser()->code(), QStringLiteral("USD"));
        QCOMPARE(dialog->targetChooser()->code(), QStringLiteral("AUD"));
        // The source of a transfer is fixed by the account the money leaves, so there is nothing
        // to choose.
        QVERIFY(!dialog->srcChooser()->isEnabled());
        QTest::mouseClick(dialog->srcChooser(), Qt::LeftButton);
        // Gives a sheet that was opened through a queued event the chance to appear; without this
        // the two checks below could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(win->topOverlay(), overlay);
        QVERIFY(!win->findChild<SelectedCurrencyListSheet *>());
        QCOMPARE(dialog->values().srcSymbol, QStringLiteral("USD"));
    }

    void chooseWidgetTapsOnlyWhenEnabled()
    {
        int taps = 0;
        CurrencyChooseWidget on(
            QStringLiteral("USD"), [&] { ++taps; }, true);
        CurrencyChooseWidget off(
            QStringLiteral("CNY"), [&] { ++taps; }, false);
        // These widgets have no parent and no layout, so they are given their size by hand; a
        // click goes to the middle of the widget and needs a real area to hit.
        on.resize(on.sizeHint());
        off.resize(off.sizeHint());
        QTest::mouseClick(&off, Qt::LeftButton);
        QCOMPARE(taps, 0);
        QTest::mouseClick(&on, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(off.accessibleName(), S::a11_switch_currency());
    }

    void baseCurrencyServerFirst_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void baseCurrencyServerFirst()
    {
        QFETCH(bool, fail);
        CurrencyManagePage *page = openPage();
        QTRY_COMPARE(page->fullList().size(), 4);
        auto *row = page->findChild<BaseCurrencyWidget *>();
        QVERIFY(row);
        QCOMPARE(row->shownCode(), QStringLiteral("CNY"));
        QStringList events;
        // Both listeners write to one list, so it shows the order of the two events as well as
        // their number. They are registered under this object, which lets removeOwner() take them
        // off together.
        EventBus::instance().addListener(QStringLiteral("asset.refresh_local"), [&](const QVariant &) { events << "asset"; }, this);
        EventBus::instance().addListener(QStringLiteral("bill.main_refresh_local"), [&](const QVariant &) { events << "bill"; }, this);

        // The same currency again: no question, nothing sent.
        row->_switchBase(*CurrencyDao().findById(QStringLiteral("CNY")));
        QVERIFY(!win->topOverlay());

        row->_chooseBase();
        auto *sheet = qobject_cast<ChooseCurrencyListSheet *>(win->topOverlay()->content());
        QVERIFY(sheet);
        // The base currency is picked from the whole stored list and not from the chosen ones, of
        // which there are none here.
        QTRY_COMPARE(sheet->items.size(), 4);
        QTest::mouseClick(sheet->findChild<CurrencySimpleItemWidget *>(QStringLiteral("currency_USD")), Qt::LeftButton);
        KitButton *confirm = nullptr;
        // The sheet gives way to the question in its own time, so each try looks up the button
        // again in whatever overlay is on top.
        QTRY_VERIFY((confirm = testui::withText<KitButton>(win->topOverlay(), QStringLiteral("Yes, change it"))) != nullptr);
        // The refusal is an HTTP 200 with ec 500 in its body, so the code has to read the answer
        // and not only the status.
        if (fail)
            env.server.setCannedReply(QStringLiteral("user/updateconfig"), {200, R"({"ec":500,"em":"不行","data":{}})"});
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(env.server.requestsTo("user", "updateconfig").size(), 1);
        // Only the changed setting is sent, as JSON text in the field v, and it is sent in both
        // cases.
        QCOMPARE(env.server.requestsTo("user", "updateconfig").first().field(QStringLiteral("v")),
                 QStringLiteral(R"({"basecur":"USD"})"));
        QTRY_VERIFY(!win->topOverlay());
        // The setting and the row change only after the server has agreed, so a refusal leaves CNY
        // in place with nothing to undo.
        const QString expected = fail ? QStringLiteral("CNY") : QStringLiteral("USD");
        QCOMPARE(UserApiConfigs::getBaseCurrency(), expected);
        QCOMPARE(row->shownCode(), expected);
        // The refresh events are sent once the change is accepted, assets first and then bills; a
        // refusal sends none.
        const QStringList expectedEvents = fail ? QStringList() : QStringList{"asset", "bill"};
        QCOMPARE(events, expectedEvents);
        EventBus::instance().removeOwner(this);
    }

    void conversionDetailsOfTotals()
    {
        // The asset totals in two currencies, priced against the base CNY.
        auto row = [](const char *code, double price) {
            Currency c;
            c.symbol = QString::fromLatin1(code);
            c.sign = QString();
            c.type = 1;
            c.baseprice = price;
            c.pricetime = 1;
            return c;
        };
        CurrencyMap map;
        map.insert(QStringLiteral("USD"), row("USD", 7.1));
        // The base is priced at 1, so its total counts as it stands while the 10 USD are
        // multiplied by 7.1.
        map.insert(QStringLiteral("CNY"), row("CNY", 1));
        const AmountMap totals{{QStringLiteral("USD"), 10.0}, {QStringLiteral("CNY"), 5.0}};
        auto *sheet = new CurrencySetDetailSheet(QStringLiteral("换算明细"), QStringLiteral("汇率每30分钟自动更新"), totals, map);
        base::showSheet(win, sheet);
        QWidget *usd = nullptr;
        QTRY_VERIFY((usd = sheet->findChild<QWidget *>(QStringLiteral("convert_USD"))) != nullptr);
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("convert_CNY")));
        const QString line = usd->findChild<QLabel *>(QStringLiteral("conversionLine"))->text();
        // 10.00 * 7.1 gives 71.00. The text is checked in two parts, which leaves room for a
        // currency sign before the result.
        QVERIFY2(line.contains(QStringLiteral("10.00 * 7.1 ≈ ")) && line.endsWith(QStringLiteral("71.00")), qPrintable(line));
        QVERIFY(usd->findChild<QLabel *>(QStringLiteral("amountText"))->text().endsWith(QStringLiteral("10.00")));
        // "Rate" opens the currency list page.
        KitButton *rate = nullptr;
        // The button is found by its accessible name, since this test does not rely on an object
        // name or a visible text for it.
        for (auto *b : sheet->findChildren<KitButton *>())
            if (b->accessibleName() == S::currency_price())
                rate = b;
        QVERIFY(rate);
        QTest::mouseClick(rate, Qt::LeftButton, {}, rate->rect().center());
        QTRY_VERIFY(win->findChild<CurrencyManagePage *>());
    }

    void pageKeyOpensThePage()
    {
        // The page key is known only after the module has been installed, so this comes before
        // makePage().
        currency_module::install();
        QWidget *page = home_hooks::makePage(QStringLiteral("currency_manage"), QString());
        QVERIFY(qobject_cast<CurrencyManagePage *>(page));
        // The page was never pushed onto a window, so nobody else owns it.
        delete page;
    }

    // At phone width the rate field still shows an eight-decimal rate from its first digit, also
    // with the wider English labels.
    void rateFieldShowsTheWholeRate_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("zh") << QStringLiteral("zh");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void rateFieldShowsTheWholeRate()
    {
        QFETCH(QString, language);
        // The destructor loads the Chinese texts again even when a check below leaves the function
        // early, so the tests after it don't run with English ones.
        struct RestoreTexts {
            ~RestoreTexts() { S::loadName(QStringLiteral("zh")); }
        } restore;
        S::loadName(language);
        HomeWindow *w = shots::window(390, 800, false);
        HomeWindow::setMain(w);
        w->pushPage(new QWidget);
        // AUD at 4.6 into USD at 7.1, with a fee row: the widest form of the dialog.
        auto *dialog = showAudSpendWithFee(w);
        QTRY_VERIFY(!dialog->isLoading());
        // Gives the layout time to settle after the prices have filled in, since the widths are
        // measured below.
        QTest::qWait(50);
        QLineEdit *price = dialog->priceField();
        QCOMPARE(price->text(), QStringLiteral("0.64788732"));
        // The room the field has for its text: its contents less the frame and its own margins.
        QStyleOptionFrame opt;
        // QLineEdit keeps its own way of filling the option protected, so the fields the style
        // needs are set by hand here.
        opt.initFrom(price);
        opt.rect = price->contentsRect();
        opt.lineWidth =
            price->hasFrame() ? price->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, price) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        // The style takes off the frame and its padding, and the text margins then take off any
        // space reserved inside the field.
        const QRect room = price->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &opt, price)
                               .marginsRemoved(price->textMargins());
        constexpr int kLineEditMargin = 2; // QLineEdit keeps this much free on each side
        QVERIFY2(price->fontMetrics().horizontalAdvance(price->text()) <= room.width() - 2 * kLineEditMargin,
                 qPrintable(QStringLiteral("text %1 px, room %2 px")
                                .arg(price->fontMetrics().horizontalAdvance(price->text()))
                                .arg(room.width() - 2 * kLineEditMargin)));
        // Not being edited, it shows the start of the rate.
        QVERIFY(!price->hasFocus());
        QCOMPARE(price->cursorPosition(), 0);
        const QString dir = testenv::screenshotDir();
        // Pictures are wanted only when a directory is given; the measurements above run in either
        // case.
        if (!dir.isEmpty())
            QVERIFY(shots::save(w, dir, QStringLiteral("currency_convert_390_") + language, 50));
        // The extra window goes first and the shared one becomes the main window again, because
        // the following tests open their pages there.
        delete w;
        HomeWindow::setMain(win);
    }

    // A name whose ink reaches below its line (an underscore beside Chinese) is painted whole,
    // not cut at the line.
    void nameBelowItsLineShows()
    {
        handlers->currencies = json::array({EditorHandlers::currency("UUU", "测试_币", 1.0)});
        CurrencyManagePage *page = openPage();
        QTRY_COMPARE(page->fullList().size(), 1);
        // A QPointer turns null if the widget is deleted, so a list that was replaced shows up as
        // null and not as a dangling pointer.
        QPointer<CurrencyListView> list = page->listView();
        QVERIFY(list);
        // The fonts and sizes used below should be those of a list that has really been painted
        // once.
        QTRY_VERIFY(list->lastPaintedRows() > 0);
        const QImage img = list->grab(list->rowRect(0)).toImage();
        // The name's ink under the name's line (the price line under it has another colour).
        const Theme &t = AppTheme::current();
        const QFontMetrics name(t.bodyMedium.font()), price(t.bodySmall.font());
        // The name and price lines stand 2 px apart and are centred as a block, so this is the
        // bottom of the name's line. With a row of 56 px and lines of 20 and 16 px, the block
        // starts at 9 and the name's line ends at 29.
        const int lineBottom = (img.height() - (name.height() + 2 + price.height())) / 2 + name.height();
        // Starts to the right of the logo, as 16 px of margin, the logo's width and a gap of 12
        // px; the inner loop also stops 50 px before the right edge. That keeps the logo and the
        // check box out of the count.
        const int from = 16 + currency_views::logoSize(list).width() + 12;
        const QColor ink = t.textMain;
        int inked = 0;
        for (int y = lineBottom; y < img.height(); ++y)
            for (int x = from; x < img.width() - 50; ++x) {
                const QColor c = img.pixelColor(x, y);
                // The three channel differences are added up, so softened edge pixels close to the
                // name's colour count, while the lighter price text does not.
                if (qAbs(c.red() - ink.red()) + qAbs(c.green() - ink.green()) + qAbs(c.blue() - ink.blue()) < 60)
                    ++inked;
            }
        // A name cut at its line leaves no such pixels, and the underscore needs only a few to
        // prove that it is there.
        QVERIFY2(inked >= 3, qPrintable(QString::number(inked)));
    }

    // 170 currencies: the list is painted from its model, with no widget per currency and only
    // the rows in view painted; a search keeps the same list and swaps its rows, and a tick
    // changes the one row.
    void longListIsPaintedNotBuilt()
    {
        json many = json::array();
        for (int i = 0; i < 170; ++i) {
            // The codes count in two letters with an X behind: 0 is AAX, 2 is ACX, 26 is BAX and
            // 169 is GNX. They are all different, as 170 is below 26 * 26.
            const std::string code = std::string(1, char('A' + i / 26 % 26)) + char('A' + i % 26) + "X";
            json c = EditorHandlers::currency(code.c_str(), ("币" + std::to_string(i)).c_str(), 1.0 + i);
            many.push_back(c);
        }
        handlers->currencies = many;
        CurrencyManagePage *page = openPage();
        QTRY_COMPARE(page->fullList().size(), 170);
        QPointer<CurrencyListView> list = page->listView();
        QVERIFY(list);
        QCOMPARE(list->model()->rowCount(), 170);
        QVERIFY(list->findChildren<QWidget *>().isEmpty());
        QVERIFY(!page->findChild<QCheckBox *>());
        QTRY_VERIFY(list->lastPaintedRows() > 0);
        // The window is 800 px high, so far fewer than 170 rows fit in it; a count near 170 would
        // mean that rows out of view are painted too.
        QVERIFY2(list->lastPaintedRows() < 30, qPrintable(QString::number(list->lastPaintedRows())));
        // The widget is as tall as all its rows together and the scroll area moves it, so its
        // height has to follow the number of rows.
        QCOMPARE(list->height(), 170 * list->rowRect(0).height());

        page->searchField()->insert(QStringLiteral("BA"));
        // Only number 26 has B followed by A in its code, so one row remains.
        QTRY_COMPARE(symbols(page->shownList()), QStringList{"BAX"});
        // The same widget must still be there: the search changes the model's rows and does not
        // build a new list.
        QCOMPARE(page->listView(), list.data());
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(list->height(), list->rowRect(0).height());
        page->searchField()->clear();
        QTRY_COMPARE(list->model()->rowCount(), 170);

        // Counts from here on, after the search has been cleared, so that only the tick can add to
        // it.
        QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
        const int row = list->model()->rowOf(QStringLiteral("ACX"));
        QCOMPARE(list->model()->data(list->model()->index(row), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // This click lands in the middle of the row and not on its check box, and it ticks the
        // currency all the same.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(row).center());
        QCOMPARE(list->model()->data(list->model()->index(row), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // A reset would rebuild every row and could lose the place in the list; the tick may
        // report only its own row as changed.
        QCOMPARE(resets.size(), 0);
        // The model changes during the click, but the table is written later, so only this check
        // waits.
        QTRY_COMPARE(*CurrencyDao().findById(QStringLiteral("ACX"))->iscommon, qint64(1));
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const QString dir = testenv::screenshotDir();
        HomeWindow *w = shots::window(width, 800, dark);
        HomeWindow::setMain(w);
        w->pushPage(new QWidget);
        auto *page = new CurrencyManagePage;
        base::gotoPage(w, page);
        // Waits for the rows and then for the end of the first load, so that the picture shows the
        // finished page and no loading state.
        QTRY_COMPARE(page->fullList().size(), 4);
        QTRY_VERIFY(!page->isFirstLoad());
        QTest::qWait(50);
        QVERIFY(shots::save(w, dir, QStringLiteral("currency_page") + shots::suffix(width, dark)));
        // The conversion of a spend with a fee: the source code can be changed, the others not.
        auto *dialog = showAudSpendWithFee(w);
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(shots::save(w, dir, QStringLiteral("currency_convert") + shots::suffix(width, dark), 50));
        delete w;
        // The shared window becomes the main one again for the next row and for the clean-up at
        // the end.
        HomeWindow::setMain(win);
    }
};

KELORA_WIDGET_TEST_MAIN(TestCurrencyPage)
#include "tst_currencypage.moc"

// The asset pages driven as a person would, against the fake server: adding each kind of
// account, correcting a balance, hiding, deleting, ordering, a credit card's statement groups,
// and adding an account from the bill editor's account sheet.
#include "account/AccountManager.h"
#include "common/LeavePage.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/balance/BalanceFixtures.h"
#include "common/bill/EditSyncedDuringList.h"
#include "common/bill/EditorFixtures.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/balance/BillBalanceWriter.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/sync/DataSyncer.h"
#include "currency/CurrencyConvertor.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/InstallmentDao.h"
#include "database/TableAccess.h"
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/PlanHandlers.h"
#include "texts/S.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/AssetModule.h"
#include "ui/asset/AssetSortPage.h"
#include "ui/asset/ChooseAssetSheetWidget.h"
#include "ui/asset/debtloan/detail/DebtAssetDetailPage.h"
#include "ui/asset/detail/AssetDetailPage.h"
#include "ui/asset/preview/AssetListPage.h"
#include "ui/asset/preview/AssetListView.h"
#include "ui/asset/preview/HideAssetListPage.h"
#include "ui/asset/submit/ChooseAssetTypeSheet.h"
#include "ui/asset/submit/SubmitAssetCommonWidget.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/bill/BillChips.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/cycle/CycleModule.h"
#include "ui/cycle/InstallmentListPage.h"
#include "ui/cycle/InstallmentSubmitPage.h"
#include "ui/cycle/RepeatTaskTabPage.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QCoroTimer>
#include <cmath>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <chrono>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

namespace {

QWidget *top() { return window()->topPage(); }

// A bill of user u1 in book 7 as the server sends it.
json billJson(qint64 id, qint64 time, qint64 type, double money, qint64 asset, qint64 from, qint64 target)
{
    json b = json::object();
    b["id"] = id;
    b["userid"] = "u1";
    b["bookid"] = 7;
    b["type"] = type;
    b["money"] = money;
    b["time"] = time;
    b["createtime"] = time;
    b["updatetime"] = time;
    b["status"] = 1;
    b["assetid"] = asset;
    b["fromid"] = from;
    b["targetid"] = target;
    b["cateid"] = 101;
    return b;
}

template<typename T>
T *waitTop(int ms = 3000)
{
    (void)QTest::qWaitFor([] { return qobject_cast<T *>(top()) != nullptr; }, ms);
    return qobject_cast<T *>(top());
}

KitButton *overlayButton(const char *name)
{
    Overlay *o = window()->topOverlay();
    return o ? o->findChild<KitButton *>(QLatin1String(name)) : nullptr;
}

bool clickOverlayButton(const char *name)
{
    if (!QTest::qWaitFor([name] { return overlayButton(name) != nullptr; }, 2000))
        return false;
    QTest::mouseClick(overlayButton(name), Qt::LeftButton);
    QCoreApplication::processEvents();
    return true;
}

AssetListPage *openList()
{
    popToRoot();
    auto *page = new AssetListPage;
    QSignalSpy spy(page, &AssetListPage::loaded);
    base::gotoPage(window(), page);
    if (spy.count() == 0)
        (void)spy.wait(3000);
    return page;
}

void reload(AssetListPage *page)
{
    QSignalSpy spy(page, &AssetListPage::loaded);
    page->_autoRefresh(false);
    QVERIFY(spy.count() > 0 || spy.wait(3000));
}

// The hidden assets opened on top with a fresh stamp (the page stays local), once loaded; null when
// it did not load.
HideAssetListPage *openHiddenLocally()
{
    functions::recordExpire(QStringLiteral("time_last_refresh_asset_2"));
    popToRoot();
    auto *hidden = new HideAssetListPage;
    QSignalSpy spy(hidden, &HideAssetListPage::loaded);
    base::gotoPage(window(), hidden);
    return spy.wait(3000) ? hidden : nullptr;
}

// The detail page of the cash account (1), opened on top and loaded; null when it did not load.
CommonAssetDetailPage *openCashDetail()
{
    popToRoot();
    auto *page = new CommonAssetDetailPage(*AssetDao().findById(1));
    QSignalSpy spy(page, &AbsAssetDetailPage::loaded);
    base::gotoPage(window(), page);
    return spy.wait(3000) ? page : nullptr;
}

// The balance of an account as the list shows it (NaN when it shows no such account).
double shownMoney(const AssetStat &stat, qint64 id)
{
    for (const AssetItem &it : stat.itemList)
        if (it.asset && it.asset->assetId == id)
            return it.asset->money.value_or(0);
    return std::nan("");
}

// What a person reads in a group header: the sum shown for the asset type.
QString groupSum(const AssetStat &s, qint64 type)
{
    for (const AssetItem &it : s.itemList)
        if (it.isHeader() && it.groupType == type)
            return asset_item::groupMoneyText(s, it);
    return QStringLiteral("<none>");
}

// Typing: the test keyboard knows ASCII only, so other text arrives as an input-method commit.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->clear();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(field, text);
    else
        field->insert(text);
}

// Tap an action button of an asset row, uncovered with a right click as a person would.
bool tapRowAction(AssetListView *view, const AssetStat &stat, const QString &asset, const QString &action)
{
    for (int i = 0; i < view->rows().size(); ++i) {
        const auto &r = view->rows()[i];
        if (r.kind != AssetListView::RowKind::AssetRow || stat.itemList[r.item].asset->name != asset)
            continue;
        const QRect rect = view->rowRect(i);
        view->ensureVisible(rect.center().x(), rect.center().y(), 0, rect.height());
        QCoreApplication::processEvents();
        QTest::mouseClick(view->canvas(), Qt::RightButton, {}, rect.center());
        for (const auto &b : view->actionButtons())
            if (b.first == action) {
                QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, b.second.center());
                QCoreApplication::processEvents();
                return true;
            }
        return false;
    }
    return false;
}

// What happens here to the cash account (1) around a server refresh: nothing, a bill of it waiting
// for sync all along, such a bill sent while the server is asked, or a spend of 100 saved and
// sent while it is asked. The server's answer predates both of the latter.
enum class LocalChange { None, Waiting, SentWhileAsked, SpentWhileAsked };

void arrangeLocalChange(FakeServer &server, const QString &ctrlAct, LocalChange change)
{
    if (change == LocalChange::Waiting || change == LocalChange::SentWhileAsked)
        TableAccess::rawExec(
            QStringLiteral("INSERT INTO user_bill (id, userid, bookid, type, money, time, createtime, "
                           "updatetime, status, assetid, fromid, targetid, cateid) VALUES "
                           "(180000000000000019, 'u1', 7, 0, 9, 1735700000, 1735700000, "
                           "1735700000, 2, 1, -1, -1, 101)"),
            {});
    if (change != LocalChange::SentWhileAsked && change != LocalChange::SpentWhileAsked)
        return;
    server.setOnRequest([ctrlAct, change](const FakeServer::Request &r) {
        if (r.ctrlAct() != ctrlAct)
            return;
        if (change == LocalChange::SpentWhileAsked)
            TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET money = money - 100 WHERE id = 1"),
                                 {});
        else
            TableAccess::rawExec(
                QStringLiteral("UPDATE user_bill SET status = 1 WHERE id = 180000000000000019"), {});
    });
}

void addLocalChangeRows()
{
    QTest::addColumn<LocalChange>("change");
    QTest::addColumn<bool>("serverWins");
    QTest::newRow("nothing changed here") << LocalChange::None << true;
    QTest::newRow("a bill waiting for sync") << LocalChange::Waiting << false;
    QTest::newRow("a waiting bill sent while asked") << LocalChange::SentWhileAsked << false;
    QTest::newRow("a spend saved and sent while asked") << LocalChange::SpentWhileAsked << false;
}

// A currency of the server's price list.
Currency price(const char *code, double base)
{
    Currency c;
    c.symbol = QLatin1String(code);
    c.name = QLatin1String(code);
    c.type = 1;
    c.baseprice = base;
    c.pricetime = 1;
    return c;
}

void pressSave(SubmitAssetCommonWidget *editor)
{
    auto *save = editor->findChild<ProcessButton *>(QStringLiteral("assetSaveButton"));
    QTest::mouseClick(save->button(), Qt::LeftButton);
    QCoreApplication::processEvents();
}

} // namespace

Q_DECLARE_METATYPE(LocalChange)

namespace {
// Detail pages of account 1 page their rows by `paging` and stay local (the server was asked a
// moment ago) until the returned guard goes.
auto localDetailPaging(AbsAssetDetailPage::Paging paging)
{
    const QString stamp = QStringLiteral("time_last_refresh_asset_detail_1");
    functions::recordExpire(stamp);
    return qScopeGuard([was = std::exchange(AbsAssetDetailPage::paging, paging), stamp] {
        AbsAssetDetailPage::paging = was;
        KV::removeUser(stamp);
    });
}

} // namespace

class TestAssetPages : public QObject {
    Q_OBJECT
    nettest::Env env;
    AssetHandlers *server = nullptr;
    PlanHandlers *plans = nullptr;
    qint64 nowMs = 0;

    void seedServer()
    {
        server->assets = json::array();
        server->bills = json::array();
        server->seedTypes();
        for (const auto &[id, name, money, type, stype] :
             std::vector<std::tuple<qint64, const char *, double, qint64, qint64>>{
                 {1, "现金", 500, 1, 11}, {2, "银行卡", 500, 1, 12}, {4, "信用卡", -1000, 2, 21}}) {
            json a = AssetHandlers::asset(id, name, money, "u1", type, stype);
            a["sort"] = id;
            server->assets.push_back(a);
        }
        json usd = AssetHandlers::asset(3, "美元账户", 500, "u1", 1, 11);
        usd["currency"] = "USD";
        usd["sort"] = 3;
        server->assets.push_back(usd);
    }

private slots:
    void initTestCase()
    {
        nowMs = date_utils::toSec(date_utils::localDateTime(2025, 1, 20, 12, 0, 0)) * 1000;
        kclock::setSource([this] { return nowMs; });
        // The synchroniser asks the account manager who is logged in; made first, the sources it
        // installs give way to the test's own.
        (void)AccountManager::instance();
        QVERIFY(env.setUp());
        env.loginNewUser();
        setUp();
        kit_anim::setEnabledForTest(false);
        server = new AssetHandlers(env.server);
        server->attach();
        // Installment periods the server books move its accounts as a sent bill would.
        plans = new PlanHandlers(env.server);
        plans->attach();
        plans->onBillBooked = [this](const json &bill) { server->move(bill, 1); };
        asset_module::install();
        base::setConfirmCodeSourceForTest([] { return 4321; });
    }
    void cleanupTestCase()
    {
        popToRoot();
        delete plans;
        delete server;
    }
    void init()
    {
        seedData();
        seedServer();
        recorder().clear();
        env.server.clearRequests();
        for (const char *k : {"time_last_refresh_asset", "time_refresh_assettypev3", "time_last_refresh_banks4",
                              "time_last_refresh_asset_2"})
            KV::removeUser(QLatin1String(k));
        functions::recordExpire(CurrencyManagePresenterImpl::refreshStampKey());
        TableAccess::rawExec(QStringLiteral("DELETE FROM asset_type"), {});
        TableAccess::rawExec(QStringLiteral("DELETE FROM bank"), {});
        resizeWindow(400, 800);
    }
    void cleanup()
    {
        popToRoot();
        // A closed page's requests end inside the case that started them, not at exit.
        QVERIFY(env.waitForOpenRequests());
    }

    void listShowsGroupsAndSums()
    {
        AssetListPage *page = openList();
        QCOMPARE(env.server.requestsTo("asset", "list").size(), 1);  // no stamp yet: the server is asked
        QCOMPARE(page->listView()->shownAssetNames(), (QStringList{"信用卡", "现金", "银行卡", "美元账户"}));
        QCOMPARE(groupSum(page->stat, 2).remove(QLatin1Char(',')), QStringLiteral("-¥1000.00"));
        QCOMPARE(groupSum(page->stat, 1).remove(QLatin1Char(',')), QStringLiteral("¥4500.00"));
        QCOMPARE(page->stat.getLeft(), 3500.0);
        // A fresh stamp: the next load stays local.
        env.server.clearRequests();
        reload(page);
        QCOMPARE(env.server.requestsTo("asset", "list").size(), 0);
        // Folding the credit cards hides their rows only.
        page->stat.toggleGroupVisibleAt(0);
        page->listView()->setStat(&page->stat);
        QCOMPARE(page->listView()->shownAssetNames(), (QStringList{"现金", "银行卡", "美元账户"}));
        page->stat.toggleGroupVisibleAt(0);
    }

    // The totals cover every currency of the list shown, whichever of the server's account list and
    // its prices answers first; a currency the server does not know counts 0, with a message.
    void listTotalsCoverEveryCurrencyShown_data()
    {
        QTest::addColumn<bool>("listFirst");
        QTest::addColumn<bool>("euroKnown");
        QTest::addColumn<QString>("total");
        QTest::newRow("account list first") << true << true << "¥8400.00";
        QTest::newRow("prices first") << false << true << "¥8400.00";
        QTest::newRow("account list first, euro unknown") << true << false << "¥4550.00";
        QTest::newRow("prices first, euro unknown") << false << false << "¥4550.00";
    }
    void listTotalsCoverEveryCurrencyShown()
    {
        QFETCH(bool, listFirst);
        QFETCH(bool, euroKnown);
        QFETCH(QString, total);
        json eur = AssetHandlers::asset(5, "欧元账户", 500, "u1", 1, 11);
        eur["currency"] = "EUR";
        eur["sort"] = 5;
        server->assets.push_back(eur);
        QList<Currency> prices{price("CNY", 1), price("USD", 7.1)};
        if (euroKnown)
            prices << price("EUR", 7.7);
        // Stored prices older than half an hour: the page asks for new ones with the stored list.
        KV::removeUser(CurrencyManagePresenterImpl::refreshStampKey());
        CurrencyManagePresenterImpl::setFetcherForTest(
            [listFirst, prices]() -> QCoro::Task<std::optional<QList<Currency>>> {
                // Held until the server's list, with the euro account, is stored and shown.
                for (int i = 0; listFirst && i < 300 && !AssetDao().findById(qint64(5)); ++i)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                co_return prices;
            });
        auto restore = qScopeGuard([] {
            (void)QTest::qWaitFor([] { return !CurrencyConvertor::isConverting(); }, 3000);
            CurrencyManagePresenterImpl::setFetcherForTest({});
        });
        AssetListPage *page = openList();
        QVERIFY(page->listView()->shownAssetNames().contains(QStringLiteral("欧元账户")));
        auto shownTotal = [page] {
            return asset_item::topHeaderTexts(page->stat).total.remove(QLatin1Char(','));
        };
        QTRY_COMPARE(shownTotal(), total);
        QTRY_VERIFY(!CurrencyConvertor::isConverting());
        QCOMPARE(shownTotal(), total);
        QCOMPARE(recorder().toasts.contains(QStringLiteral("Not support this currency, symbol=EUR")),
                 !euroKnown);
    }

    // No price is stored (the table is empty until the price list is had once): totals in the base
    // currency show at once, also while the list is asked and when it fails; a total that needs a
    // price says it waits, then shows it, or says that it could not be converted: the list
    // failed, or its price cannot convert. Then the net figure says so too, instead of a sum
    // without the foreign money.
    void totalsWithoutStoredPrices_data()
    {
        QTest::addColumn<bool>("foreign");    // a counted US dollar account among the cards
        QTest::addColumn<bool>("listFails");
        QTest::addColumn<double>("usdPrice"); // in the list the server sends
        QTest::addColumn<QString>("total");
        const QString failed = S::currency_convert_failed();
        QTest::newRow("base currency, no price list") << false << true << 7.1 << "¥0.00";
        QTest::newRow("base currency, price list") << false << false << 7.1 << "¥0.00";
        QTest::newRow("foreign, price list comes") << true << false << 7.1 << "¥710.00";
        QTest::newRow("foreign, price list fails") << true << true << 7.1 << failed;
        QTest::newRow("foreign, price of 0") << true << false << 0.0 << failed;
        QTest::newRow("foreign, negative price") << true << false << -7.1 << failed;
    }
    void totalsWithoutStoredPrices()
    {
        QFETCH(bool, foreign);
        QFETCH(bool, listFails);
        QFETCH(double, usdPrice);
        QFETCH(QString, total);
        const bool notConverted = total == S::currency_convert_failed();
        server->assets = json::array();
        for (qint64 id : {41, 42}) {
            json card = AssetHandlers::asset(id, "信用卡", -132, "u1", 2, 21);
            card["currency"] = "CNY";
            card["sort"] = id;
            server->assets.push_back(card);
        }
        if (foreign) {
            json usd = AssetHandlers::asset(43, "美元账户", 100, "u1", 1, 11);
            usd["currency"] = "USD";
            server->assets.push_back(usd);
        }
        TableAccess::rawExec(QStringLiteral("DELETE FROM currency3"), {});
        bool release = false;
        CurrencyManagePresenterImpl::setFetcherForTest(
            [&release, listFails, usdPrice]() -> QCoro::Task<std::optional<QList<Currency>>> {
                for (int i = 0; i < 500 && !release; ++i)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                if (listFails)
                    co_return std::nullopt;
                co_return QList<Currency>{price("CNY", 1), price("USD", usdPrice)};
            });
        auto restore = qScopeGuard([&release] {
            release = true;
            (void)QTest::qWaitFor([] { return !CurrencyConvertor::isConverting(); }, 3000);
            CurrencyManagePresenterImpl::setFetcherForTest({});
        });
        AssetListPage *page = openList();
        auto shown = [page] {
            const asset_item::TopHeaderTexts t = asset_item::topHeaderTexts(page->stat);
            return QStringList{t.net, t.total, t.debt}.replaceInStrings(QStringLiteral(","), QString());
        };
        const QString debt = QStringLiteral("-¥264.00");
        // While the price list is on its way.
        QCOMPARE(shown().at(2), foreign ? S::currency_converting() : debt);
        QCOMPARE(shown().at(1), foreign ? S::currency_converting() : QStringLiteral("¥0.00"));
        release = true;
        QTRY_VERIFY(!CurrencyConvertor::isConverting());
        QTRY_COMPARE(shown().at(1), total);
        QCOMPARE(shown().at(2), notConverted ? total : debt);
        // The net figure counts what has a price, and is not given without the foreign money.
        const QString net = notConverted ? total : foreign ? QStringLiteral("¥446.00") : debt;
        QCOMPARE(shown().at(0), net);
        if (const QString dir = testenv::screenshotDir(); !dir.isEmpty() && foreign && listFails)
            QVERIFY(shots::save(window(), dir, QStringLiteral("asset_list_not_converted_400"), 100));
        // Seen again, the stored list gives the figures from the first frame on, not zeros first.
        popToRoot();
        auto *again = new AssetListPage;
        base::gotoPage(window(), again);
        QCOMPARE(asset_item::topHeaderTexts(again->stat).net.remove(QLatin1Char(',')), net);
    }

    // The server's price list, as it writes it, gives a price beyond the money range, or one whose
    // quotient by the base price leaves it: that price cannot convert, as a price of 0. The totals
    // and the group's total say so, never a sum without the dollars nor one that wrapped to 0.00.
    // A price at the edge of the range converts, and its large total is shown as it is.
    void pricesOutOfRangeCannotConvert_data()
    {
        QTest::addColumn<QByteArray>("prices");
        QTest::addColumn<QString>("total");
        auto list = [](double cny, double usd) {
            json rows = json::array();
            for (const auto &[symbol, price] : {std::pair{"CNY", cny}, std::pair{"USD", usd}})
                rows.push_back(json{{"symbol", symbol}, {"name", symbol},      {"sign", "$"},
                                    {"iscommon", 0},    {"type", 1},           {"baseprice", price},
                                    {"pricetime", 1700000000}, {"logo", "x"}});
            return QByteArray::fromStdString(rows.dump());
        };
        const QString failed = S::currency_convert_failed();
        QTest::newRow("1e300") << list(1, 1e300) << failed;
        QTest::newRow("2^64") << list(1, 18446744073709551616.0) << failed;
        QTest::newRow("just beyond 1e13") << list(1, 1.0000001e13) << failed;
        QTest::newRow("tiny base price") << list(1e-300, 7.1) << failed;
        QTest::newRow("1e13, the edge") << list(1, 1e13) << QStringLiteral("¥1000000000000050.00");
    }
    void pricesOutOfRangeCannotConvert()
    {
        QFETCH(QByteArray, prices);
        QFETCH(QString, total);
        const bool notConverted = total == S::currency_convert_failed();
        server->assets = json::array();
        json cny = AssetHandlers::asset(42, "现金", 50, "u1", 1, 11);
        cny["currency"] = "CNY";
        server->assets.push_back(cny);
        json usd = AssetHandlers::asset(43, "美元账户", 100, "u1", 1, 11);
        usd["currency"] = "USD";
        server->assets.push_back(usd);
        TableAccess::rawExec(QStringLiteral("DELETE FROM currency3"), {});
        FakeServer::CannedReply list;
        list.body = "{\"ec\":200,\"em\":\"\",\"data\":{\"list\":" + prices + ",\"hasmore\":0}}";
        list.once = false;
        env.server.setCannedReply(QStringLiteral("currency/listv2"), list);
        auto restore = qScopeGuard([this] {
            (void)QTest::qWaitFor([] { return !CurrencyConvertor::isConverting(); }, 3000);
            env.server.clearCannedReplies();
        });
        AssetListPage *page = openList();
        QTRY_VERIFY(!env.server.requestsTo("currency", "listv2").isEmpty());
        QTRY_VERIFY(!CurrencyConvertor::isConverting());
        auto shown = [page] {
            const asset_item::TopHeaderTexts t = asset_item::topHeaderTexts(page->stat);
            return QStringList{t.net, t.total, t.debt}.replaceInStrings(QStringLiteral(","), QString());
        };
        QTRY_COMPARE(shown().at(1), total);
        QCOMPARE(shown().at(0), total);
        QCOMPARE(shown().at(2), notConverted ? total : QStringLiteral("¥0.00"));
        bool headers = false;
        for (const AssetItem &item : std::as_const(page->stat.itemList)) {
            if (!item.isHeader())
                continue;
            headers = true;
            QCOMPARE(asset_item::groupMoneyText(page->stat, item).remove(QLatin1Char(',')),
                     notConverted ? QString() : total);
        }
        QVERIFY(headers);
    }

    // The server's accounts replace the stored ones, but not one with bills waiting then or now
    // (its answer lacks them); one changed here since it was asked takes the server's balance
    // plus what was moved here since.
    void listKeepsBalancesChangedWhileAsked_data() { addLocalChangeRows(); }
    void listKeepsBalancesChangedWhileAsked()
    {
        QFETCH(LocalChange, change);
        QFETCH(bool, serverWins);
        (*server->findAsset(1))["money"] = 800;
        arrangeLocalChange(env.server, QStringLiteral("asset/list"), change);
        auto noHook = qScopeGuard([this] { env.server.setOnRequest({}); });
        const double local = change == LocalChange::SpentWhileAsked ? 400 : 500;
        // A spend saved after the question: the server's balance with that spend taken out.
        const double expected = serverWins ? 800 : change == LocalChange::SpentWhileAsked ? 700 : local;
        AssetListPage *page = openList();
        QCOMPARE(env.server.requestsTo("asset", "list").size(), 1);
        QCOMPARE(AssetDao().findById(1)->money.value_or(0), expected);
        for (const AssetItem &it : page->stat.itemList)
            if (it.asset && it.asset->assetId == 1)
                QCOMPARE(it.asset->money.value_or(0), expected);
        // The other accounts take the server's rows all the same.
        QCOMPARE(AssetDao().findById(2)->money.value_or(0), 500.0);
    }

    // Two loads of the list overlap: a local reload, or a second refresh, starts while the
    // server's answer to a refresh travels, and the server moved the card meanwhile (to -1110,
    // then to -1220 for the second refresh). Every answer is stored, and once the last load has
    // ended the list shows what is stored, without another refresh.
    void overlappingLoadsKeepTheServersAnswer_data()
    {
        QTest::addColumn<bool>("secondAsks");
        QTest::newRow("local reload meanwhile: the older answer ends last") << false;
        QTest::newRow("second refresh meanwhile: the older answer ends first") << true;
    }
    void overlappingLoadsKeepTheServersAnswer()
    {
        QFETCH(bool, secondAsks);
        AssetListPage *page = openList(); // stamps the list: a reload stays local
        QCOMPARE(env.server.requestsTo("asset", "list").size(), 1);
        QCOMPARE(shownMoney(page->stat, 4), -1000.0);
        QPointer<AssetListPage> guard(page);
        int asked = 0;
        env.server.setOnRequest([this, guard, secondAsks, &asked](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("asset/list") || !guard)
                return;
            ++asked;
            (*server->findAsset(4))["money"] = asked == 1 ? -1110 : -1220;
            if (asked == 1)
                guard->_autoRefresh(secondAsks);
        });
        auto noHook = qScopeGuard([this] { env.server.setOnRequest({}); });
        async::startDetached(page->refreshByUser(), "refresh pressed");
        const double expected = secondAsks ? -1220 : -1110;
        QTRY_COMPARE(AssetDao().findById(4)->money.value_or(0), expected);
        QTRY_COMPARE(shownMoney(page->stat, 4), expected);
        QVERIFY(env.waitForOpenRequests());
        QCOMPARE(env.server.requestsTo("asset", "list").size(), secondAsks ? 3 : 2);
        QCOMPARE(shownMoney(page->stat, 4), AssetDao().findById(4)->money.value_or(0));
        // The other accounts as stored and shown alike.
        QCOMPARE(shownMoney(page->stat, 1), AssetDao().findById(1)->money.value_or(0));
    }

    // The same on the hidden assets: a local reload starts while a refresh's answer travels, and
    // the answer (the hidden card moved on the server) is stored and shown when it ends.
    void hiddenPageKeepsTheServersAnswerOverALocalReload()
    {
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET status = 2 WHERE id = 4"), {});
        (*server->findAsset(4))["status"] = 2;
        HideAssetListPage *hidden = openHiddenLocally();
        QVERIFY(hidden);
        QCOMPARE(shownMoney(hidden->stat, 4), -1000.0);
        QPointer<HideAssetListPage> guard(hidden);
        env.server.setOnRequest([this, guard](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("asset/list") || !guard)
                return;
            (*server->findAsset(4))["money"] = -1110;
            guard->_autoRefresh();
        });
        auto noHook = qScopeGuard([this] { env.server.setOnRequest({}); });
        async::startDetached(hidden->_refreshByUser(), "refresh pressed");
        QTRY_COMPARE(AssetDao().findById(4)->money.value_or(0), -1110.0);
        QTRY_COMPARE(shownMoney(hidden->stat, 4), -1110.0);
        QVERIFY(env.waitForOpenRequests());
        QCOMPARE(env.server.requestsTo("asset", "list").size(), 1);
        QCOMPARE(shownMoney(hidden->stat, 4), AssetDao().findById(4)->money.value_or(0));
    }

    // A detail page left while its refresh travels: the server's answer (a bill of the account
    // and the account as the server holds it) is stored all the same, and the page opened again
    // shows the bill from the table.
    void detailLeftWhileRefreshingStoresTheAnswer()
    {
        server->bills = json::array();
        auto *page = openCashDetail();
        QVERIFY(page);
        const QString stamp = page->refreshTimeKey();
        const auto noStamp = qScopeGuard([stamp] { KV::removeUser(stamp); });
        server->bills.push_back(billJson(190000000000000078, 1735700000, 1, 12, 1, -1, -1));
        (*server->findAsset(1))["money"] = 512;
        QPointer<CommonAssetDetailPage> guard(page);
        env.server.setOnRequest([guard](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/listbyasset") || !guard)
                return;
            window()->popPage();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        auto noHook = qScopeGuard([this] { env.server.setOnRequest({}); });
        async::startDetached(page->doRefresh(true), "forced refresh");
        QTRY_VERIFY(!guard);
        QVERIFY(env.waitForOpenRequests());
        QTRY_VERIFY(BillDao().findById(190000000000000078LL).has_value());
        QCOMPARE(AssetDao().findById(1)->money.value_or(0), 512.0);
        env.server.setOnRequest({});
        auto *again = new CommonAssetDetailPage(*AssetDao().findById(1));
        QSignalSpy again_loaded(again, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), again);
        QVERIFY(again_loaded.count() > 0 || again_loaded.wait(3000));
        QCOMPARE(again->billList()->billList.size(), 1);
    }

    // An installment plan saved on the card: the server books the period due (the card moves
    // there), and the editor's events reload the list, forced first, then locally while the
    // server's list travels. The card as stored and as shown is the server's at once, and the
    // accounts equal what their bills give.
    void installmentSavedShowsTheServersCard()
    {
        const auto clearPlans = qScopeGuard([this] {
            popToRoot();
            TableAccess::rawExec(QStringLiteral("DELETE FROM user_installment"), {});
            plans->plans = json::array();
            plans->bills = json::array();
        });
        AssetListPage *page = openList();
        const QString start = QStringLiteral("1=500;2=500;4=-1000");
        QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}), start);
        auto *editor = new InstallmentSubmitPage;
        base::gotoPage(window(), editor);
        auto *s0 = qobject_cast<InstallmentSubmitPage0 *>(editor->stepPage());
        QVERIFY(s0);
        s0->nameField()->insert(QStringLiteral("买手机"));
        s0->setAsset(*AssetDao().findById(qint64(4)));
        // The first period falls an hour ago: it is due, the others are not.
        s0->setStart(QDateTime::currentDateTime().addSecs(-3600));
        QTest::mouseClick(s0->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<InstallmentSubmitPage1 *>(editor->stepPage()));
        auto *s1 = qobject_cast<InstallmentSubmitPage1 *>(editor->stepPage());
        s1->setCategory(*CategoryDao().findById(QVariant(qint64(103))));
        QTest::mouseClick(s1->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<InstallmentSubmitPage2 *>(editor->stepPage()));
        auto *s2 = qobject_cast<InstallmentSubmitPage2 *>(editor->stepPage());
        QTest::keyClicks(s2->totalField(), QStringLiteral("1200"));
        QTest::keyClicks(s2->countField(), QStringLiteral("12"));
        QTest::keyClicks(s2->feeField(), QStringLiteral("120"));
        QTest::mouseClick(s2->planButton(), Qt::LeftButton);
        closeOverlays();
        QTRY_VERIFY(!s2->saveButton()->isHidden());
        QTest::mouseClick(s2->saveButton(), Qt::LeftButton);
        QVERIFY(tapDialogConfirm());
        QTRY_COMPARE(top(), static_cast<QWidget *>(page));
        QVERIFY(env.waitForOpenRequests());
        QCOMPARE(env.server.requestsTo("installment", "submit").size(), 1);
        const double onServer = (*server->findAsset(4))["money"].get<double>();
        QCOMPARE(onServer, -1110.0);
        QTRY_COMPARE(AssetDao().findById(4)->money.value_or(0), onServer);
        QTRY_COMPARE(shownMoney(page->stat, 4), onServer);
        // No second press needed: the booking is followed by the visible and hidden lists.
        QCOMPARE(env.server.requestsTo("asset", "list").size(), 3);
        QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}), balance_fixtures::recomputed(start));
    }

    // The same plan added as a person does in the wide window: 分期·周期 from the navigation, its
    // add button, the card chosen from the account sheet (which stores the server's accounts and
    // stamps them), saved and confirmed; then 资产管理 from the navigation. No account page is open
    // while the server books the first period, and the one opened afterwards trusts its fresh
    // stamp: the card as stored and as that page shows it must be the server's all the same.
    void installmentFromTheNavigationShowsTheServersCard()
    {
        const auto restore = qScopeGuard([this] {
            popToRoot();
            resizeWindow(400, 800);
            TableAccess::rawExec(QStringLiteral("DELETE FROM user_installment"), {});
            plans->plans = json::array();
            plans->bills = json::array();
        });
        cycle_module::install();
        const QString start = QStringLiteral("1=500;2=500;4=-1000");
        QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}), start);
        resizeWindow(1280, 800);
        auto *home = new HomePage;
        base::gotoPage(window(), home);
        const auto navigate = [home](const char *key) {
            QWidget *entry = nullptr;
            QTRY_VERIFY((entry = home->findChild<QWidget *>(QLatin1String("nav_") + QLatin1String(key))) != nullptr);
            QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        };
        navigate("install_repeat");
        RepeatTaskTabPage *plansPage = nullptr;
        QTRY_VERIFY((plansPage = home->findChild<RepeatTaskTabPage *>()) != nullptr);
        KitButton *add = plansPage->installmentList()->findChild<KitButton *>(QStringLiteral("addButton"));
        QVERIFY(add);
        QTRY_VERIFY(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        auto *editor = waitTop<InstallmentSubmitPage>();
        QVERIFY(editor);
        auto *s0 = qobject_cast<InstallmentSubmitPage0 *>(editor->stepPage());
        QVERIFY(s0);
        s0->nameField()->insert(QStringLiteral("买手机"));
        QWidget *assetRow = s0->findChild<QWidget *>(QStringLiteral("assetRow"));
        QTest::mouseClick(assetRow, Qt::LeftButton, {}, assetRow->rect().center());
        QVERIFY(tapSheetRow(QStringLiteral("信用卡")));
        QTRY_VERIFY(window()->topOverlay() == nullptr);
        QVERIFY(env.waitForOpenRequests());
        QCOMPARE(env.server.requestsTo("asset", "list").size(), 1); // the sheet stored the list
        // The first period falls an hour ago: it is due, the others are not.
        s0->setStart(QDateTime::currentDateTime().addSecs(-3600));
        QTest::mouseClick(s0->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<InstallmentSubmitPage1 *>(editor->stepPage()));
        auto *s1 = qobject_cast<InstallmentSubmitPage1 *>(editor->stepPage());
        s1->setCategory(*CategoryDao().findById(QVariant(qint64(101))));
        QTest::mouseClick(s1->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<InstallmentSubmitPage2 *>(editor->stepPage()));
        auto *s2 = qobject_cast<InstallmentSubmitPage2 *>(editor->stepPage());
        QTest::keyClicks(s2->totalField(), QStringLiteral("1200"));
        QTest::keyClicks(s2->countField(), QStringLiteral("12"));
        QTest::mouseClick(s2->planButton(), Qt::LeftButton);
        closeOverlays();
        QTRY_VERIFY(!s2->saveButton()->isHidden());
        QTest::mouseClick(s2->saveButton(), Qt::LeftButton);
        QVERIFY(tapDialogConfirm());
        QTRY_COMPARE(top(), static_cast<QWidget *>(home));
        QVERIFY(env.waitForOpenRequests());
        QCOMPARE(env.server.requestsTo("installment", "submit").size(), 1);
        const double onServer = (*server->findAsset(4))["money"].get<double>();
        QCOMPARE(onServer, -1100.0);
        navigate("assets");
        AssetListPage *assets = nullptr;
        QTRY_VERIFY((assets = home->findChild<AssetListPage *>()) != nullptr);
        QTRY_COMPARE(shownMoney(assets->stat, 4), onServer);
        QCOMPARE(AssetDao().findById(4)->money.value_or(0), onServer);
        QVERIFY(env.waitForOpenRequests());
        QCOMPARE(shownMoney(assets->stat, 4), onServer);
        QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}), balance_fixtures::recomputed(start));
    }

    // A refresh answered with a malformed account list changes nothing stored or shown and says
    // the request failed; a list that is there and empty means the user has no accounts.
    void malformedListKeepsTheAccounts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("kept");
        QTest::newRow("data null") << QByteArray(R"({"ec":200,"em":"","data":null})") << true;
        QTest::newRow("data {}") << QByteArray(R"({"ec":200,"em":"","data":{}})") << true;
        QTest::newRow("list null") << QByteArray(R"({"ec":200,"em":"","data":{"list":null}})") << true;
        QTest::newRow("list empty") << QByteArray(R"({"ec":200,"em":"","data":{"list":[]}})") << false;
    }
    void malformedListKeepsTheAccounts()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, kept);
        AssetListPage *page = openList();
        const QStringList shown = page->listView()->shownAssetNames();
        QCOMPARE(shown.size(), 4);
        recorder().clear();
        env.server.setCannedReply(QStringLiteral("asset/list"), {200, body});
        nettest::run(page->refreshByUser());
        QCOMPARE(env.server.requestsTo("asset", "list").size(), 2);
        if (kept) {
            QCOMPARE(AssetDao().listAllAssets(QStringLiteral("u1"), true).size(), 4);
            QCOMPARE(page->listView()->shownAssetNames(), shown);
            QCOMPARE(recorder().toasts, QStringList{QStringLiteral("请求失败，请稍后重试")});
        } else {
            QVERIFY(AssetDao().listAllAssets(QStringLiteral("u1"), true).isEmpty());
            QVERIFY(page->listView()->shownAssetNames().isEmpty());
            QVERIFY(recorder().toasts.isEmpty());
        }
    }

    // The debt cards: for a logged-in user only, "无" when nothing is owed, amounts without a sign.
    void debtCardsOnlyForALoggedInUser()
    {
        QCOMPARE(AssetListView::debtCardAmount(0), QStringLiteral("无"));
        QCOMPARE(AssetListView::debtCardAmount(-1500), QStringLiteral("1500.00"));
        AssetStat stat;
        auto hasCards = [&stat] {
            AssetListView view(AssetListView::Options{});
            view.setStat(&stat);
            for (const auto &r : view.rows())
                if (r.kind == AssetListView::RowKind::DebtCards)
                    return true;
            return false;
        };
        QVERIFY(hasCards());
        session_hooks::setUserIdSource([] { return std::optional<QString>(); });
        const bool shownLoggedOut = hasCards();
        session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u1")); });
        QVERIFY(!shownLoggedOut);
    }

    void addEachType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("bankSearch");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("money");
        QTest::addColumn<qint64>("group");
        QTest::addColumn<QString>("sum");
        QTest::newRow("cash") << "现金" << "" << "" << "零钱" << "88.5" << qint64(1) << "¥4588.50";
        QTest::newRow("debit card with bank search") << "储蓄卡" << "ICBC" << "工商银行" << "工资卡" << "1000"
                                                     << qint64(1) << "¥5500.00";
        QTest::newRow("credit card") << "信用卡" << "" << "招商银行" << "招行信用卡" << "-200" << qint64(2)
                                     << "-¥1200.00";
        QTest::newRow("e-wallet") << "微信钱包" << "" << "" << "微信" << "66" << qint64(3) << "¥66.00";
    }
    void addEachType()
    {
        QFETCH(QString, type);
        QFETCH(QString, bankSearch);
        QFETCH(QString, bank);
        QFETCH(QString, name);
        QFETCH(QString, money);
        QFETCH(qint64, group);
        QFETCH(QString, sum);
        AssetListPage *page = openList();
        page->_chooseAssetAddType();
        QVERIFY(tapSheetRow(type));  // the types came from the server into the sheet
        if (!bank.isEmpty()) {
            auto *banks = qobject_cast<ChooseBankSheet *>(topListSheet());
            QVERIFY(banks);
            (void)QTest::qWaitFor([banks] { return banks->rowCountShown() > 1; }, 2000);
            if (!bankSearch.isEmpty()) {
                QTest::keyClicks(banks->searchInput()->field(), bankSearch);
                QTRY_COMPARE(banks->rowCountShown(), 2);  // the match and the feedback row
            }
            QVERIFY(tapSheetRow(bank));
        }
        auto *editor = waitTop<SubmitAssetCommonWidget>();
        QVERIFY(editor);
        QCOMPARE(window()->overlayCount(), 0);
        typeInto(editor->nameItem()->field(), name);
        typeInto(editor->moneyItem()->field(), money);
        if (editor->isCredit()) {
            typeInto(editor->limitItem()->field(), QStringLiteral("5000"));
            editor->_chooseDate(true);
            auto *days = window()->topOverlay()->findChild<ChooseDateSheet *>();
            QVERIFY(days);
            QTest::mouseClick(days->cellOf(5), Qt::LeftButton);
            QCoreApplication::processEvents();
            editor = qobject_cast<SubmitAssetCommonWidget *>(top());
            QCOMPARE(editor->stateDay(), 5);
            editor->setPayDay(22);
        }
        QSignalSpy loaded(page, &AssetListPage::loaded);
        pressSave(editor);
        QTRY_VERIFY(qobject_cast<AssetListPage *>(top()));
        QVERIFY(loaded.count() > 0 || loaded.wait(3000));
        const auto sent = env.server.requestsTo("asset", "submit");
        QCOMPARE(sent.size(), 1);
        const json v = json::parse(sent[0].field(QStringLiteral("v")).toStdString());
        QCOMPARE(QString::fromStdString(v["name"].get<std::string>()), name);
        QCOMPARE(sent[0].field(QStringLiteral("withdiff")), QStringLiteral("0"));
        if (!bank.isEmpty())
            QCOMPARE(QString::fromStdString(v["extra"]["bank"].get<std::string>()), bank);
        if (type == QLatin1String("信用卡")) {
            QCOMPARE(v["credit"]["statedate"].get<qint64>(), 5);
            QCOMPARE(v["credit"]["paydate"].get<qint64>(), 22);
            QCOMPARE(v["credit"]["limit"].get<double>(), 5000.0);
        }
        QTRY_VERIFY(page->listView()->shownAssetNames().contains(name));
        QCOMPARE(groupSum(page->stat, group).remove(QLatin1Char(',')), sum);
    }

    void correctBalanceWithDiff()
    {
        AssetListPage *page = openList();
        AssetHelper::gotoEdit(window(), *AssetDao().findById(1));
        auto *editor = waitTop<SubmitAssetCommonWidget>();
        QVERIFY(editor);
        QCOMPARE(editor->moneyItem()->field()->text(), QStringLiteral("500"));
        typeInto(editor->moneyItem()->field(), QStringLiteral("650"));
        pressSave(editor);
        // The question first: nothing sent, and the caller's asset untouched.
        QVERIFY(window()->topOverlay());
        QCOMPARE(env.server.requestsTo("asset", "submit").size(), 0);
        QVERIFY(clickOverlayButton("diffYes"));
        QTRY_VERIFY(qobject_cast<AssetListPage *>(top()));
        const auto sent = env.server.requestsTo("asset", "submit");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].field(QStringLiteral("withdiff")), QStringLiteral("1"));
        QTRY_VERIFY(recorder().events.contains(QStringLiteral("bill.add")));
        QCOMPARE(AssetDao().findById(1)->money.value_or(0), 650.0);
        const DbRows rows = TableAccess::rawQuery(QStringLiteral("user_bill"),
                                                  QStringLiteral("SELECT money, type FROM user_bill WHERE assetid = 1"), {});
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows.front()["money"].get<double>(), 150.0);
        QTRY_COMPARE(groupSum(page->stat, 1).remove(QLatin1Char(',')), QStringLiteral("¥4650.00"));
    }

    // A balance corrected while a bill of the account waits for sync (a spend of 10 from 现金):
    // the bill goes to the server first, so the server works the correction record out from a
    // balance that holds it. The balance stored is the one typed, the server's too, and the bills
    // add up to it. When the bill cannot be sent the account is not saved, and the page says so.
    // So too when the waiting change moved a synchronised spend off the account: the row no
    // longer names it, while the server's copy still counts it there.
    void correctionSendsTheAccountsBillsFirst_data()
    {
        QTest::addColumn<bool>("syncFails");
        QTest::addColumn<bool>("movedOff");
        QTest::newRow("sent first") << false << false;
        QTest::newRow("cannot be sent") << true << false;
        QTest::newRow("moved off the account, sent first") << false << true;
    }
    void correctionSendsTheAccountsBillsFirst()
    {
        QFETCH(bool, syncFails);
        QFETCH(bool, movedOff);
        AccountManager &am = AccountManager::instance();
        QVERIFY(am.onPreLogin(User::fromJson(json{{"id", "u1"}, {"name", "测试"}}), env.server.tokenOf("u1")));
        server->followBills();
        auto restore = qScopeGuard([&] {
            am.onPreLogin(std::nullopt, std::nullopt);
            server->stopFollowingBills();
            env.server.clearCannedReplies();
        });
        const QString start = QStringLiteral("1=500;2=500;4=-1000");
        // A bill of its own per row: the server keeps what earlier rows sent.
        const qint64 spendId = movedOff ? 190000000000000092 : 190000000000000091;
        json spend = billJson(spendId, 1735700000, 0, 10, 1, -1, -1);
        spend["status"] = 2;
        balance::BillBalanceWriter::save(balance::BillRow(spend));
        QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}), QStringLiteral("1=490;2=500;4=-1000"));
        if (movedOff) {
            QVERIFY(nettest::run(DataSyncer::instance().startSync()));
            QCOMPARE((*server->findAsset(1))["money"].get<double>(), 490.0);
            spend["assetid"] = 2;
            balance::BillBalanceWriter::save(balance::BillRow(spend));
            QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}), QStringLiteral("1=500;2=490;4=-1000"));
        }
        if (syncFails)
            env.server.setCannedReply(QStringLiteral("bill/syncall"), {500, QByteArray(), false, false});

        openList();
        AssetHelper::gotoEdit(window(), *AssetDao().findById(1));
        auto *editor = waitTop<SubmitAssetCommonWidget>();
        QVERIFY(editor);
        typeInto(editor->moneyItem()->field(), QStringLiteral("600"));
        pressSave(editor);
        QVERIFY(clickOverlayButton("diffYes"));
        if (syncFails) {
            QTRY_VERIFY(recorder().toasts.contains(QStringLiteral("账户还有账单未同步，请稍后再试")));
            QVERIFY(!editor->isSaving());
            QCOMPARE(top(), editor);
            QCOMPARE(env.server.requestsTo("asset", "submit").size(), 0);
            QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}), QStringLiteral("1=490;2=500;4=-1000"));
            QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}), balance_fixtures::recomputed(start));
            return;
        }
        QTRY_VERIFY(qobject_cast<AssetListPage *>(top()));
        QStringList order;
        for (const FakeServer::Request &r : env.server.requests())
            if (r.ctrl == QLatin1String("bill") || r.ctrlAct() == QLatin1String("asset/submit"))
                order << r.ctrlAct();
        // (After the sync that stored the spend first, when it was moved off.)
        QCOMPARE(order, movedOff ? (QStringList{"bill/syncall", "bill/syncall", "asset/submit"})
                                 : (QStringList{"bill/syncall", "asset/submit"}));
        QCOMPARE(BillDao().findById(spendId)->status.value_or(-1), qint64(1));
        QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}),
                 movedOff ? QStringLiteral("1=600;2=490;4=-1000") : QStringLiteral("1=600;2=500;4=-1000"));
        QCOMPARE(balance_fixtures::balancesOf({1, 2, 4}), balance_fixtures::recomputed(start));
        QCOMPARE((*server->findAsset(1))["money"].get<double>(), 600.0);
    }

    void cancelAndRefusedSaveKeepEverything()
    {
        openList();
        const Asset before = *AssetDao().findById(1);
        AssetHelper::gotoEdit(window(), before);
        auto *editor = waitTop<SubmitAssetCommonWidget>();
        typeInto(editor->moneyItem()->field(), QStringLiteral("10"));
        pressSave(editor);
        QVERIFY(clickOverlayButton("dialogCancel") || (window()->topOverlay() && (window()->topOverlay()->dismiss(), true)));
        QCOMPARE(env.server.requestsTo("asset", "submit").size(), 0);
        QVERIFY(!editor->isSaving());
        server->failNext["asset/submit"] = 500;
        pressSave(editor);
        QVERIFY(clickOverlayButton("diffNo"));
        QTRY_VERIFY(!editor->isSaving());
        QCOMPARE(top(), editor);  // still open with what was typed
        QCOMPARE(editor->moneyItem()->field()->text(), QStringLiteral("10"));
        QCOMPARE(AssetDao().findById(1)->money.value_or(0), 500.0);
    }

    void editKeepsCurrencyAndNoLimit()
    {
        // A card stored without a limit, in dollars, edited with the multi-currency switch off.
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET currency = 'USD', credit = ? WHERE id = 4"),
                             {QStringLiteral("{\"statedate\":5,\"paydate\":20}")});
        nlohmann::ordered_json cfg;
        cfg["mcurrency"] = 0;
        UserApiConfigs::saveConfigs(cfg);
        popToRoot();
        AssetHelper::gotoEdit(window(), *AssetDao().findById(4));
        auto *editor = waitTop<SubmitAssetCommonWidget>();
        QVERIFY(editor->limitItem()->field()->text().isEmpty());
        QTRY_VERIFY(editor->installTotal().has_value());
        pressSave(editor);
        QTRY_COMPARE(window()->pageCount(), 1);
        const auto sent = env.server.requestsTo("asset", "submit");
        QCOMPARE(sent.size(), 1);
        const json v = json::parse(sent[0].field(QStringLiteral("v")).toStdString());
        QCOMPARE(QString::fromStdString(v["currency"].get<std::string>()), QStringLiteral("USD"));
        QCOMPARE(v["credit"]["limit"].get<double>(), -1.0);
        cfg["mcurrency"] = 1;
        UserApiConfigs::saveConfigs(cfg);
    }

    // Empty amount fields show as hint the decimal separator they accept: the device's number
    // locale's, whatever the language of the texts.
    void emptyAmountHintsFollowTheNumberLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("hint");
        QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("0,00");
        QTest::newRow("Chinese") << QStringLiteral("zh_CN") << QStringLiteral("0.00");
    }
    void emptyAmountHintsFollowTheNumberLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, hint);
        KLMoneyFormatter::useLocale(QLocale(locale));
        const auto restore = qScopeGuard([] { KLMoneyFormatter::useLocale(QLocale::system()); });
        popToRoot();
        AssetHelper::gotoEdit(window(), *AssetDao().findById(4)); // a credit card: limit and debt
        auto *editor = waitTop<SubmitAssetCommonWidget>();
        QVERIFY(editor);
        QCOMPARE(editor->limitItem()->field()->placeholderText(), hint);
        QCOMPARE(editor->moneyItem()->field()->placeholderText(), hint);
    }

    // An amount longer than what can be typed is shown whole and, saved unchanged, raises no
    // correction question and keeps the balance.
    void longAmountsShownWholeAndSavedUnchanged_data()
    {
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<double>("money");
        QTest::addColumn<QString>("shown");
        QTest::newRow("account") << qint64(1) << 1234567890.12 << QStringLiteral("1234567890.12");
        QTest::newRow("negative account") << qint64(2) << -987654321.55 << QStringLiteral("-987654321.55");
        QTest::newRow("credit card") << qint64(4) << -1234567890.12 << QStringLiteral("-1234567890.12");
    }
    void longAmountsShownWholeAndSavedUnchanged()
    {
        QFETCH(qint64, assetId);
        QFETCH(double, money);
        QFETCH(QString, shown);
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET money = ? WHERE id = ?"),
                             {money, assetId});
        if (assetId == 4)
            TableAccess::rawExec(
                QStringLiteral("UPDATE user_asset SET credit = ? WHERE id = 4"),
                {QStringLiteral("{\"statedate\":5,\"paydate\":20,\"limit\":1234567890.12}")});
        popToRoot();
        AssetHelper::gotoEdit(window(), *AssetDao().findById(assetId));
        auto *editor = waitTop<SubmitAssetCommonWidget>();
        QVERIFY(editor);
        if (assetId == 4) {
            QTRY_VERIFY(editor->installTotal().has_value());
            QCOMPARE(editor->limitItem()->field()->text(), QStringLiteral("1234567890.12"));
        }
        QLineEdit *field = editor->moneyItem()->field();
        QCOMPARE(field->text(), shown);
        // Typing still cannot make it longer.
        field->setFocus();
        field->setCursorPosition(0);
        QTest::keyClicks(field, QStringLiteral("9"));
        QCOMPARE(field->text(), shown);
        pressSave(editor);
        QVERIFY(!window()->topOverlay());
        QTRY_COMPARE(window()->pageCount(), 1);
        const auto sent = env.server.requestsTo("asset", "submit");
        QCOMPARE(sent.size(), 1);
        const json v = json::parse(sent[0].field(QStringLiteral("v")).toStdString());
        QCOMPARE(v["money"].get<double>(), money);
        if (assetId == 4)
            QCOMPARE(v["credit"]["limit"].get<double>(), 1234567890.12);
        QCOMPARE(AssetDao().findById(assetId)->money.value_or(0), money);
    }

    // With the multi-currency switch off, the currency row explains it in a tips sheet; its
    // cancel button closes the sheet and leaves the editor as it was.
    void currencyTipsCancelClosesTheSheet()
    {
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 0);
        auto multiBack =
            qScopeGuard([] { UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 1); });
        popToRoot();
        AssetHelper::gotoEdit(window(), *AssetDao().findById(1));
        auto *editor = waitTop<SubmitAssetCommonWidget>();
        QVERIFY(editor);
        auto *row = editor->findChild<OptionItem *>(QStringLiteral("currencyRow"));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(window()->topOverlay() && window()->topOverlay()->findChild<IndexTipsListSheet *>());
        QVERIFY(clickOverlayButton("tipsCancel"));
        QTRY_COMPARE(window()->overlayCount(), 0);
        QCOMPARE(top(), editor);
    }

    void hideAndUnhide()
    {
        AssetListPage *page = openList();
        QVERIFY(tapRowAction(page->listView(), page->stat, QStringLiteral("银行卡"), QStringLiteral("隐藏")));
        QVERIFY(clickOverlayButton("dialogConfirm"));
        QTRY_VERIFY(!page->listView()->shownAssetNames().contains(QStringLiteral("银行卡")));
        QCOMPARE(AssetDao().findById(2)->status.value_or(0), 2);
        auto *hidden = new HideAssetListPage;
        QSignalSpy spy(hidden, &HideAssetListPage::loaded);
        base::gotoPage(window(), hidden);
        QVERIFY(spy.wait(3000));
        QCOMPARE(env.server.requestsTo("asset", "list").last().field(QStringLiteral("status")), QStringLiteral("2"));
        QTRY_COMPARE(hidden->listView()->shownAssetNames(), QStringList{QStringLiteral("银行卡")});
        QVERIFY(!hidden->showsEmptyView());
        // With hidden assets the bar offers help: the question-mark icon with its tooltip, no word.
        auto *help = qobject_cast<QAbstractButton *>(hidden->helpButton());
        QVERIFY(help && help->isVisible());
        QVERIFY(testui::isHelpButton(help));
        QVERIFY(tapRowAction(hidden->listView(), hidden->stat, QStringLiteral("银行卡"), QStringLiteral("取消隐藏")));
        QTRY_VERIFY(hidden->showsEmptyView());
        QVERIFY(!help->isVisible());
        QCOMPARE(AssetDao().findById(2)->status.value_or(0), 0);
        base::popPage(hidden);
        QTRY_VERIFY(page->listView()->shownAssetNames().contains(QStringLiteral("银行卡")));
    }

    // A hidden credit card read from the local table owes its open installments too.
    void hiddenCardCountsItsInstallments()
    {
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET status = 2 WHERE id = 4"), {});
        InstallmentDao().insertOrReplace(*Installment::fromJson(json{{"id", 40},
                                                                     {"userid", "u1"},
                                                                     {"assetid", 4},
                                                                     {"status", 0},
                                                                     {"incount", 1},
                                                                     {"totalmoney", 600.0},
                                                                     {"totalfee", 0.0},
                                                                     {"money", 200.0},
                                                                     {"fee", 0.0}}));
        const auto cleanup =
            qScopeGuard([] { TableAccess::rawExec(QStringLiteral("DELETE FROM user_installment"), {}); });
        HideAssetListPage *hidden = openHiddenLocally();
        QVERIFY(hidden);
        QCOMPARE(env.server.requestsTo("asset", "list").size(), 0);
        QCOMPARE(hidden->listView()->shownAssetNames(), QStringList{QStringLiteral("信用卡")});
        QCOMPARE(groupSum(hidden->stat, 2).remove(QLatin1Char(',')), QStringLiteral("-¥1200.00"));
        QCOMPARE(hidden->stat.installTotal, 200.0);
    }

    void refusedHideKeepsTheAsset()
    {
        AssetListPage *page = openList();
        server->failNext["asset/visible"] = 500;
        QVERIFY(tapRowAction(page->listView(), page->stat, QStringLiteral("现金"), QStringLiteral("隐藏")));
        QVERIFY(clickOverlayButton("dialogConfirm"));
        QTRY_COMPARE(window()->overlayCount(), 0);
        QCOMPARE(AssetDao().findById(1)->status.value_or(0), 0);
        QVERIFY(page->listView()->shownAssetNames().contains(QStringLiteral("现金")));
    }

    void deleteWithTypedCode()
    {
        // A transfer 现金 -> 银行卡 of 100 and a spend of 30 from 现金.
        const QString ins = QStringLiteral(
            "INSERT INTO user_bill (id, userid, bookid, type, money, time, createtime, updatetime, status, assetid, fromid, "
            "targetid, cateid) VALUES (?, 'u1', 7, ?, ?, 1737000000, 1737000000, 1737000000, 1, ?, ?, ?, 101)");
        TableAccess::rawExec(ins, {qint64(170000000000000011), 2, 100.0, -1, 1, 2});
        TableAccess::rawExec(ins, {qint64(170000000000000012), 0, 30.0, 1, -1, -1});
        AssetListPage *page = openList();
        QVERIFY(tapRowAction(page->listView(), page->stat, QStringLiteral("现金"), QStringLiteral("删除")));
        QVERIFY(clickOverlayButton("dialogConfirm"));  // "确定删除"
        auto *field = window()->topOverlay()->findChild<KLTextArea *>(QStringLiteral("dialogField"));
        QVERIFY(field);
        field->setText(QStringLiteral("1111"));
        QVERIFY(clickOverlayButton("dialogConfirm"));
        QCOMPARE(recorder().toasts.last(), QStringLiteral("确认码错误！"));
        QCOMPARE(env.server.requestsTo("asset", "delete").size(), 0);
        field->setText(QStringLiteral("4321"));
        QVERIFY(clickOverlayButton("dialogConfirm"));
        QTRY_VERIFY(!page->listView()->shownAssetNames().contains(QStringLiteral("现金")));
        QVERIFY(!AssetDao().findById(1));
        // Its transfer is gone and the other account gives the money back; its spend stays, detached.
        const DbRows transfer = TableAccess::rawQuery(
            QStringLiteral("user_bill"), QStringLiteral("SELECT status FROM user_bill WHERE id = 170000000000000011"), {});
        QVERIFY(transfer.empty() || transfer.front()["status"].get<qint64>() == 0);
        // The other side of the transfer is the server's to settle; locally it stays as it was.
        QCOMPARE(balanceOf(2), 500.0);
        const DbRows spend = TableAccess::rawQuery(
            QStringLiteral("user_bill"), QStringLiteral("SELECT assetid FROM user_bill WHERE id = 170000000000000012"), {});
        QCOMPARE(spend.front()["assetid"].get<qint64>(), -1);
    }

    void reorder()
    {
        openList();
        auto *sort = new AssetSortPage(1, -1, 0);
        QSignalSpy spy(sort, &AssetSortPage::loaded);
        base::gotoPage(window(), sort);
        QVERIFY(spy.wait(2000) || sort->assets().has_value());
        QCOMPARE(sort->assets()->size(), 3);
        sort->_onSortChanged(0, 3);  // 现金 to the end
        QVERIFY(sort->orderChanged());
        sort->_saveOrders();
        QTRY_VERIFY(qobject_cast<AssetListPage *>(top()));
        QCOMPARE(server->reorders.size(), 1);
        QCOMPARE(server->reorders[0], (QList<qint64>{2, 3, 1}));
        QCOMPARE(AssetDao().findById(1)->sort.value_or(-1), 2);
        QCOMPARE(AssetDao().findById(2)->sort.value_or(-1), 0);
        QCOMPARE(AssetSortPage::titleOf(1), QStringLiteral("资金账户排序"));
        QCOMPARE(AssetSortPage::titleOf(9), QStringLiteral("--排序"));
    }

    // While the order page is open another page changes a balance and finishes an asset; the
    // saved order stores the positions only and keeps those changes.
    void reorderKeepsNewerBalanceAndStatus_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<qint64>("stype");
        QTest::newRow("accounts") << qint64(1) << qint64(-1);
        QTest::newRow("debts") << qint64(5) << qint64(51);
    }
    void reorderKeepsNewerBalanceAndStatus()
    {
        QFETCH(qint64, type);
        QFETCH(qint64, stype);
        const QString debt = QStringLiteral(
            "INSERT INTO user_asset (id, userid, name, icon, money, incount, type, "
            "stype, status, sort, lastpaytime) VALUES (?, 'u1', ?, 'i', -100, 1, 5, 51, 0, ?, -1)");
        TableAccess::rawExec(debt, {20, QStringLiteral("张三"), 1});
        TableAccess::rawExec(debt, {21, QStringLiteral("李四"), 2});
        popToRoot();
        auto *sort = new AssetSortPage(type, stype, 0);
        QSignalSpy spy(sort, &AssetSortPage::loaded);
        base::gotoPage(window(), sort);
        QVERIFY(spy.wait(2000) || sort->assets().has_value());
        QList<qint64> before;
        for (const Asset &a : *sort->assets())
            before << a.assetId.value_or(-1);
        QVERIFY(before.size() >= 2);
        // A repayment elsewhere changes the first one's balance; the last one is finished.
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET money = 777 WHERE id = ?"),
                             {before.first()});
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET status = 1 WHERE id = ?"),
                             {before.last()});
        auto *list = sort->findChild<QListWidget *>(QStringLiteral("assetSortList"));
        QVERIFY(list->model()->moveRow(QModelIndex(), 0, QModelIndex(), int(before.size())));
        QTRY_VERIFY(sort->orderChanged());
        auto *save = sort->findChild<ProcessButton *>(QStringLiteral("saveOrdersButton"));
        QTRY_VERIFY(save->isVisible());
        QTest::mouseClick(save->button(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AssetSortPage *>(top()) == nullptr);
        QList<qint64> after = before.mid(1);
        after << before.first();
        QCOMPARE(server->reorders.last(), after);
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(AssetDao().findById(after[i])->sort.value_or(-1), qint64(i));
        QCOMPARE(AssetDao().findById(before.first())->money.value_or(0), 777.0);
        QCOMPARE(AssetDao().findById(before.last())->status.value_or(0), 1);
    }

    // The user goes back while the server stores the new order: the device stores it too and
    // tells the lists, and nothing reads the closed page.
    void leavingWhileTheOrderIsSavedStillStoresIt_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<qint64>("stype");
        QTest::addColumn<QString>("event");
        QTest::newRow("accounts") << qint64(1) << qint64(-1) << QStringLiteral("asset.refresh_local");
        QTest::newRow("debts") << qint64(5) << qint64(51) << QStringLiteral("asset.refresh_debt_local");
    }
    void leavingWhileTheOrderIsSavedStillStoresIt()
    {
        QFETCH(qint64, type);
        QFETCH(qint64, stype);
        QFETCH(QString, event);
        const QString debt = QStringLiteral(
            "INSERT INTO user_asset (id, userid, name, icon, money, incount, type, "
            "stype, status, sort, lastpaytime) VALUES (?, 'u1', ?, 'i', -100, 1, 5, 51, 0, ?, -1)");
        TableAccess::rawExec(debt, {20, QStringLiteral("张三"), 1});
        TableAccess::rawExec(debt, {21, QStringLiteral("李四"), 2});
        popToRoot();
        auto *sort = new leave_page::Scribbled<AssetSortPage>(type, stype, qint64(0));
        QSignalSpy spy(sort, &AssetSortPage::loaded);
        base::gotoPage(window(), sort);
        QVERIFY(spy.wait(2000) || sort->assets().has_value());
        QList<qint64> before;
        for (const Asset &a : *sort->assets())
            before << a.assetId.value_or(-1);
        QVERIFY(before.size() >= 2);
        sort->_onSortChanged(0, int(before.size())); // the first one to the end
        QList<qint64> after = before.mid(1);
        after << before.first();
        QList<QVariant> announced;
        const auto h = EventBus::instance().addListener(event, [&](const QVariant &v) { announced << v; });
        auto unhook = qScopeGuard([&] {
            EventBus::instance().removeListener(h);
            env.server.setOnRequest({});
        });
        const qsizetype sent = server->reorders.size();
        leave_page::leaveWhileRequested(env.server, sort, QStringLiteral("asset/reorder"));
        sort->_saveOrders();
        QTRY_COMPARE(announced.size(), 1);
        QVERIFY(qobject_cast<AssetSortPage *>(top()) == nullptr);
        QCOMPARE(server->reorders.size(), sent + 1);
        QCOMPARE(server->reorders.last(), after);
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(AssetDao().findById(after[i])->sort.value_or(-1), qint64(i));
        if (type == 5)
            QCOMPARE(announced[0].toLongLong(), stype);
        leave_page::releaseScribbled();
    }

    void creditDetailGroupsByStatement()
    {
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET credit = ? WHERE id = 4"),
                             {QStringLiteral("{\"statedate\":5,\"paydate\":20,\"limit\":5000.0,\"statein\":0}")});
        (*server->findAsset(4))["credit"] = AssetHandlers::credit(5, 20, 5000);
        auto at = [](int y, int m, int d) { return date_utils::toSec(date_utils::localDateTime(y, m, d, 12, 0, 0)); };
        server->bills = json::array({billJson(180000000000000001, at(2025, 1, 4), 0, 20, 4, -1, -1),
                                     billJson(180000000000000002, at(2025, 1, 5), 0, 30, 4, -1, -1),
                                     billJson(180000000000000003, at(2025, 1, 10), 2, 100, -1, 1, 4),
                                     billJson(180000000000000004, at(2024, 12, 20), 0, 7, 4, -1, -1)});
        // A bill recorded here and not yet synchronised.
        TableAccess::rawExec(QStringLiteral("INSERT INTO user_bill (id, userid, bookid, type, money, time, createtime, "
                                            "updatetime, status, assetid, fromid, targetid, cateid) VALUES "
                                            "(180000000000000009, 'u1', 7, 0, 9, ?, ?, ?, 2, 4, -1, -1, 101)"),
                             {at(2025, 1, 15), at(2025, 1, 15), at(2025, 1, 15)});
        popToRoot();
        auto *page = new CreditAssetDetailPage(*AssetDao().findById(4));
        QSignalSpy spy(page, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), page);
        QVERIFY(spy.wait(3000));
        QCOMPARE(env.server.requestsTo("bill", "listbyasset").size(), 1);
        int bills = 0;
        auto groups = [&] {
            QStringList out;
            bills = 0;
            const BillListModel *m = page->listView()->model();
            for (int i = 0; i < m->size(); ++i) {
                const BillListRow &r = m->row(i);
                if (r.kind == BillListRow::Header && r.group)
                    out << asset_detail::groupTexts(*r.group).title + QLatin1Char(' ') +
                               asset_detail::groupTexts(*r.group).subTitle;
                if (r.kind == BillListRow::BillRow)
                    ++bills;
            }
            return out;
        };
        QCOMPARE(groups(), (QStringList{"02月 01/05 - 02/04", "01月 12/05 - 01/04"}));
        QCOMPARE(bills, 5);  // the server's four and the one waiting for sync
        QVERIFY(!page->showsLoadMore());
        // The 02月 period: 30 + 9 spent, 100 repaid into the card.
        QCOMPARE(page->billList()->itemList[0].group->statSet.inflow(), 100.0);
        QCOMPARE(page->billList()->itemList[0].group->statSet.outflow(), 39.0);
        // The card saved with only "出账日算在当期" switched on: regrouped at once, no reload.
        Asset edited = *AssetDao().findById(4);
        edited.creditInfo->statein = 1;
        const qsizetype asked = env.server.requestsTo("bill", "listbyasset").size();
        EventBus::instance().sendEvent(QStringLiteral("asset.submit"), QVariant::fromValue(edited));
        QCOMPARE(groups(), (QStringList{"02月 01/06 - 02/05", "01月 12/06 - 01/05"}));
        QCOMPARE(bills, 5);
        QCOMPARE(env.server.requestsTo("bill", "listbyasset").size(), asked);
        // 5 January now closes the 01月 period.
        QCOMPARE(page->billList()->itemList[0].group->statSet.outflow(), 9.0);
    }

    // The server's account replaces the stored one, unless bills of the account wait for sync or the
    // account changed here since it was asked: then the server's balance lacks what they moved and
    // the stored one stays.
    void detailKeepsTheBalanceWhileItsBillsWaitForSync_data() { addLocalChangeRows(); }
    void detailKeepsTheBalanceWhileItsBillsWaitForSync()
    {
        QFETCH(LocalChange, change);
        QFETCH(bool, serverWins);
        const QString stamp = QStringLiteral("time_last_refresh_asset_detail_1");
        KV::removeUser(stamp);
        const double local =
            AssetDao().findById(1)->money.value_or(0) - (change == LocalChange::SpentWhileAsked ? 100 : 0);
        (*server->findAsset(1))["money"] = local + 500;
        server->bills = json::array();
        arrangeLocalChange(env.server, QStringLiteral("bill/listbyasset"), change);
        auto noHook = qScopeGuard([this] { env.server.setOnRequest({}); });
        popToRoot();
        auto *page = new CommonAssetDetailPage(*AssetDao().findById(1));
        QSignalSpy spy(page, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), page);
        QVERIFY(spy.wait(3000));
        QCOMPARE(env.server.requestsTo("bill", "listbyasset").size(), 1);
        // A spend saved after the question: the server's balance with that spend taken out.
        const double expected =
            serverWins ? local + 500 : change == LocalChange::SpentWhileAsked ? local + 500 - 100 : local;
        QCOMPARE(AssetDao().findById(1)->money.value_or(0), expected);
        KV::removeUser(stamp);
    }

    // A refresh that stays local (after a sync, say) while a forced one waits for the server
    // leaves that one's answer to be shown and stored.
    void localRefreshKeepsTheServerAnswerUnderWay()
    {
        server->bills = json::array();
        auto *page = openCashDetail();
        QVERIFY(page);
        json b = billJson(190000000000000077, 1735700000, 0, 12, 1, -1, -1);
        server->bills.push_back(b);
        QPointer<CommonAssetDetailPage> guard(page);
        env.server.setOnRequest([guard](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("bill/listbyasset") && guard)
                async::startDetached(guard->doRefresh(false), "local refresh");
        });
        async::startDetached(page->doRefresh(true), "forced refresh");
        QTRY_VERIFY(BillDao().findById(190000000000000077LL).has_value());
        env.server.setOnRequest({});
        QCOMPARE(page->billList()->billList.size(), 1);
        KV::removeUser(page->refreshTimeKey());
    }

    void detailPagesLoadMore()
    {
        server->pageSize = 2;
        auto at = [](int d) { return date_utils::toSec(date_utils::localDateTime(2025, 1, d, 12, 0, 0)); };
        for (int i = 0; i < 5; ++i) {
            json b = json::object();
            b["id"] = qint64(190000000000000001) + i;
            b["userid"] = "u1";
            b["bookid"] = 7;
            b["type"] = 0;
            b["money"] = 1.0;
            b["time"] = at(10 - i);
            b["createtime"] = at(10 - i);
            b["updatetime"] = at(10 - i);
            b["status"] = 1;
            b["assetid"] = 1;
            b["fromid"] = -1;
            b["targetid"] = -1;
            b["cateid"] = 101;
            server->bills.push_back(b);
        }
        popToRoot();
        auto *page = new CommonAssetDetailPage(*AssetDao().findById(1));
        QSignalSpy spy(page, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), page);
        QVERIFY(spy.wait(3000));
        QCOMPARE(page->billList()->billList.size(), 2);
        QVERIFY(page->showsLoadMore());
        QTest::qWait(10);
        async::startDetached(page->_doLoadMore());
        QVERIFY(spy.wait(3000));
        async::startDetached(page->_doLoadMore());
        QVERIFY(spy.wait(3000));
        QCOMPARE(page->billList()->billList.size(), 5);
        QVERIFY(!page->showsLoadMore());
        server->pageSize = 50;
    }

    // The newest page of the stored bills is in the list as the page opens, before any turn of the
    // event loop (the page never paints empty first); a longer account's other bills follow.
    void detailOpensWithItsNewestBills_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("fewer than a page") << 3;
        QTest::newRow("more than a page") << 12;
    }
    void detailOpensWithItsNewestBills()
    {
        QFETCH(int, count);
        const auto restore = localDetailPaging({5, 40});
        const qint64 start = date_utils::toSec(date_utils::localDateTime(2024, 3, 1, 8, 0, 0));
        QList<Bill> bills;
        for (int i = 0; i < count; ++i)
            bills << *Bill::fromJson(
                billJson(196000000000000001 + i, start + qint64(i) * 3600, 0, 1, 1, -1, -1));
        BillDao().saveAll(bills);
        const QList<BillPtr> stored = BillDao().listByAsset(QStringLiteral("u1"), 1);
        QVERIFY(stored.size() >= count);
        popToRoot();
        auto *page = new CommonAssetDetailPage(*AssetDao().findById(1));
        QPointer<CommonAssetDetailPage> guard(page);
        base::gotoPage(window(), page);
        const int firstPage = int(qMin(stored.size(), qsizetype(5)));
        QCOMPARE(int(page->billList()->billList.size()), firstPage);
        const BillListModel *m = page->listView()->model();
        int shown = 0;
        for (int i = 0; i < m->size(); ++i) {
            if (m->row(i).kind == BillListRow::BillRow) {
                QCOMPARE(m->row(i).bill->id, stored.at(shown)->id); // newest first
                ++shown;
            }
        }
        QCOMPARE(shown, firstPage);
        QTRY_COMPARE(int(guard->billList()->billList.size()), int(stored.size()));
    }

    // A long account: the newest bills show first, a step of rows at a time comes as the list is
    // scrolled, the end reaches the oldest bill, and each month's header sits over that month's
    // bills with their outflow.
    void detailShowsALongAccountAStepAtATime()
    {
        const auto restore = localDetailPaging({50, 40});
        const int n = 3000;
        const qint64 first = 194000000000000001;
        const qint64 start = date_utils::toSec(date_utils::localDateTime(2023, 1, 1, 8, 0, 0));
        QList<Bill> bills;
        for (int i = 0; i < n; ++i)
            bills << *Bill::fromJson(billJson(first + i, start + qint64(i) * 6 * 3600, 0, 1 + i % 7, 1, -1, -1));
        BillDao().saveAll(bills);
        const QList<BillPtr> all = BillDao().listByAsset(QStringLiteral("u1"), 1);
        const int stored = int(all.size());
        QVERIFY(stored >= n);
        popToRoot();
        auto *page = new CommonAssetDetailPage(*AssetDao().findById(1));
        QPointer<CommonAssetDetailPage> guard(page);
        base::gotoPage(window(), page);
        QTRY_COMPARE(int(guard->billList()->billList.size()), stored);
        BillListView *view = guard->listView();
        const BillListModel *m = view->model();
        QVERIFY(m->size() < m->total());
        auto billAt = [m](int row) { return m->row(row).kind == BillListRow::BillRow ? m->row(row).bill : BillPtr(); };
        int newest = 0;
        while (newest < m->size() && !billAt(newest))
            ++newest;
        QVERIFY(newest < m->size());
        QCOMPARE(billAt(newest)->id, all.first()->id);
        // Scrolled to the end again and again until every row is in the list.
        for (int step = 0; step < n && m->size() < m->total(); ++step) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(m->size(), m->total());
        int oldest = m->size() - 1;
        while (oldest > 0 && !billAt(oldest))
            --oldest;
        QCOMPARE(billAt(oldest)->id, all.last()->id);
        // Every bill once, under the header of its own month, months newest first.
        auto monthOf = [](const BillPtr &b) {
            const QDate d = QDateTime::fromSecsSinceEpoch(b->time.value_or(0)).date();
            return d.year() * 100 + d.month();
        };
        std::shared_ptr<AbsBillGroup> group;
        int groupMonth = 0, lastMonth = 0, groups = 0, shownBills = 0;
        double outflow = 0;
        auto closeGroup = [&] {
            if (group)
                QCOMPARE(group->statSet.outflow(), outflow);
        };
        for (int i = 0; i < m->size(); ++i) {
            const BillListRow &r = m->row(i);
            if (r.kind == BillListRow::Header && r.group) {
                closeGroup();
                group = r.group;
                groupMonth = 0;
                outflow = 0;
                ++groups;
            } else if (const BillPtr b = billAt(i)) {
                QVERIFY2(group, "a bill before any month header");
                const int month = monthOf(b);
                if (groupMonth == 0) {
                    QVERIFY(lastMonth == 0 || month < lastMonth);
                    groupMonth = lastMonth = month;
                }
                QCOMPARE(month, groupMonth);
                outflow += b->money.value_or(0);
                ++shownBills;
            }
        }
        closeGroup();
        QCOMPARE(shownBills, stored);
        QCOMPARE(groups, int(guard->billList()->itemList.size() - guard->billList()->billList.size()));
    }

    // A local reread (after a sync or a bill saved elsewhere) while the next page is asked for
    // does not make that page stale: it is appended, once, and stored.
    void nextPageSurvivesALocalReread_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("sync") << QStringLiteral("bill.on_sync_success");
        QTest::newRow("bill added") << QStringLiteral("bill.add");
        QTest::newRow("bill edited") << QStringLiteral("bill.edit");
    }
    void nextPageSurvivesALocalReread()
    {
        QFETCH(QString, event);
        const QString stamp = QStringLiteral("time_last_refresh_asset_detail_1");
        KV::removeUser(stamp);
        server->pageSize = 2;
        auto unhook = qScopeGuard([this, stamp] {
            env.server.setOnRequest({});
            server->pageSize = 50;
            KV::removeUser(stamp);
        });
        auto at = [](int d) { return date_utils::toSec(date_utils::localDateTime(2025, 1, d, 12, 0, 0)); };
        for (int i = 0; i < 5; ++i)
            server->bills.push_back(billJson(192000000000000001 + i, at(10 - i), 0, 1, 1, -1, -1));
        popToRoot();
        auto *page = new CommonAssetDetailPage(*AssetDao().findById(1));
        QSignalSpy spy(page, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), page);
        QVERIFY(spy.wait(3000));
        QCOMPARE(page->billList()->billList.size(), 2);
        QVERIFY(page->showsLoadMore());
        // Meanwhile a sync stores the first bill of the next page and the page rereads its bills
        // (on the reading thread: the reread may end before or after the page comes).
        const Bill synced = *Bill::fromJson(server->bills[2]);
        bool rereadAsked = false;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/listbyasset") ||
                r.field(QStringLiteral("page")) != QLatin1String("1"))
                return;
            BillDao().saveAll(QList<Bill>{synced});
            EventBus::instance().sendEvent(event, QVariant::fromValue(synced));
            rereadAsked = true;
        });
        spy.clear();
        BillListView *view = page->listView();
        const int footer = view->model()->size() - 1;
        view->scrollToRow(footer, 0);
        QCoreApplication::processEvents();
        QTest::mouseClick(view->canvas(), Qt::LeftButton, {},
                          QPoint(view->canvas()->width() / 2, view->rowTop(footer) + 30));
        QVERIFY(page->isLoadingMore());
        QTRY_VERIFY(!page->isLoadingMore());
        QVERIFY(rereadAsked);
        auto ids = [page] {
            QList<qint64> out;
            for (const BillPtr &b : std::as_const(page->billList()->billList))
                out << b->id.value_or(-1);
            std::sort(out.begin(), out.end());
            return out;
        };
        QTRY_COMPARE(ids(), (QList<qint64>{192000000000000001, 192000000000000002, 192000000000000003,
                                           192000000000000004}));
        QCOMPARE(page->pageIndex(), 2);
        QVERIFY(page->showsLoadMore());
        QVERIFY(BillDao().findById(192000000000000004LL).has_value());
    }

    // While the account's bills are asked for, the user edits one of them (100 to 50) and a sync
    // starts. The list's answer still holds 100: it does not replace the edit the sync confirms.
    void detailListAskedBeforeASyncKeepsTheEdit_data()
    {
        QTest::addColumn<bool>("nextPage");
        QTest::newRow("first page") << false;
        QTest::newRow("next page") << true;
    }
    void detailListAskedBeforeASyncKeepsTheEdit()
    {
        QFETCH(bool, nextPage);
        const QString stamp = QStringLiteral("time_last_refresh_asset_detail_1");
        KV::removeUser(stamp);
        // The edited bill is the older of two: on the second page when a page holds one.
        server->pageSize = nextPage ? 1 : 50;
        auto unhook = qScopeGuard([this, stamp] {
            server->pageSize = 50;
            KV::removeUser(stamp);
        });
        const qint64 id = 193000000000000002;
        auto at = [](int d) { return date_utils::toSec(date_utils::localDateTime(2025, 1, d, 12, 0, 0)); };
        server->bills.push_back(billJson(193000000000000001, at(10), 0, 1, 1, -1, -1));
        server->bills.push_back(billJson(id, at(9), 0, 100, 1, -1, -1));
        BillDao().saveAll(QList<Bill>{*Bill::fromJson(server->bills[1])});
        popToRoot();
        auto *page = new CommonAssetDetailPage(*AssetDao().findById(1));
        QSignalSpy spy(page, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), page);
        QVERIFY(spy.wait(3000));

        Bill edited = *BillDao().findById(id);
        edited.money = 50;
        EditSyncedDuringList race(env.server, QStringLiteral("bill/listbyasset"), edited);
        if (nextPage)
            nettest::run(page->_doLoadMore());
        else
            nettest::run(page->doRefresh(true));
        QVERIFY(race.edited());
        QVERIFY(race.finishPass());
        QVERIFY(race.storedIsTheEdit());
        // The edit's own reread of the stored bills runs beside the page's answer, off this
        // thread: the row shows the edit once it is in.
        const auto shownMoney = [page, id]() -> std::optional<double> {
            for (const BillPtr &b : std::as_const(page->billList()->billList))
                if (b->id == id)
                    return b->money.value_or(0);
            return std::nullopt;
        };
        QTRY_COMPARE(shownMoney(), std::optional<double>(50.0));
    }

    // Every detail page: the app-bar refresh button (desktop) spins while the server is asked;
    // rows carry their date (a debt's with the year) and name the bill's book when it has one.
    void detailRowsAndRefreshButton_data()
    {
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("date");
        QTest::newRow("common") << qint64(2) << "common"
                                << "01-10";
        QTest::newRow("credit") << qint64(4) << "credit"
                                << "01-10";
        QTest::newRow("debt") << qint64(5) << "debt"
                              << "2025-01-10";
    }
    void detailRowsAndRefreshButton()
    {
        QFETCH(qint64, assetId);
        QFETCH(QString, kind);
        QFETCH(QString, date);
        server->assets.push_back(AssetHandlers::asset(5, "张三", -600, "u1", 5, 51));
        const qint64 t = date_utils::toSec(date_utils::localDateTime(2025, 1, 10, 12, 0, 0));
        json shared = billJson(191000000000000001, t, 0, 12, assetId, -1, -1);
        shared["bookname"] = "家庭账本";
        server->bills = json::array({shared, billJson(191000000000000002, t - 60, 0, 5, assetId, -1, -1)});
        KV::removeUser(QStringLiteral("time_last_refresh_asset_detail_%1").arg(assetId));
        const Asset asset = *Asset::fromJson(*server->findAsset(assetId));
        popToRoot();
        AbsAssetDetailPage *page = nullptr;
        if (kind == QLatin1String("common"))
            page = new CommonAssetDetailPage(asset);
        else if (kind == QLatin1String("credit"))
            page = new CreditAssetDetailPage(asset);
        else
            page = new DebtAssetDetailPage(asset);
        std::optional<bool> spinningWhileAsked;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/listbyasset"))
                return;
            auto *b = page->findChild<KLRefreshButton *>(QStringLiteral("detailRefreshButton"));
            spinningWhileAsked = b && b->isRefreshing();
        });
        QSignalSpy spy(page, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), page);
        const bool loaded = QTest::qWaitFor([&] { return spinningWhileAsked && !spy.isEmpty(); }, 3000);
        env.server.setOnRequest({});
        QVERIFY(loaded);
        QVERIFY(*spinningWhileAsked);
        auto *refresh = page->findChild<KLRefreshButton *>(QStringLiteral("detailRefreshButton"));
        QTRY_VERIFY(!refresh->isRefreshing());
        const BillListModel *m = page->listView()->model();
        QStringList rows;
        for (int i = 0; i < m->size(); ++i) {
            const BillListRow &r = m->row(i);
            if (r.kind == BillListRow::BillRow)
                rows << bill_item::secondLineOf(*r.bill, m->rowOptions).date + QLatin1Char('|') +
                            bill_item::bookLabelOf(*r.bill, m->rowOptions);
        }
        QCOMPARE(rows, (QStringList{date + QStringLiteral("|家庭账本"), date + QLatin1Char('|')}));
        // The label takes a line of its own.
        QCOMPARE(bill_item::billRowHeight(m->row(m->size() - 3).bill.get(), m->rowOptions),
                 bill_item::billRowHeight(m->row(m->size() - 2).bill.get(), m->rowOptions) + 20);
        if (const QString dir = testenv::screenshotDir(); !dir.isEmpty()) {
            QVERIFY(shots::save(window(), dir,
                                QStringLiteral("asset_detail_rows_") + kind + QStringLiteral("_400"), 50));
            resizeWindow(1280, 800);
            QTest::qWait(50);
            QVERIFY(shots::save(window(), dir,
                                QStringLiteral("asset_detail_rows_") + kind + QStringLiteral("_1280")));
        }
    }

    // The account chooser lists the asset list's own rows: a credit card as its card row, with
    // the balance the asset list shows; "不选择账户" first when the caller offers it.
    void chooserShowsTheAssetRows()
    {
        std::optional<std::optional<Asset>> picked;
        ChooseAssetSheetWidget::Options o;
        o.canChooseNull = true;
        ChooseAssetSheetWidget::openSheet(window(), o,
                                          [&picked](const std::optional<Asset> &a) { picked = a; });
        ListSheetBase *sheet = topListSheet();
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->rowCountShown(), 5);
        // Its refresh answered: an answer still on its way when the server's accounts are
        // emptied below would store the four accounts again.
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->rowAt(0)->accessibleName(), QStringLiteral("不选择账户"));
        QStringList names;
        for (int i = 1; i < sheet->rowCountShown(); ++i) {
            auto *row = qobject_cast<AssetItemWidget *>(sheet->rowAt(i));
            QVERIFY2(row, "an account is shown as an asset row");
            names << row->asset().name.value_or(QString());
            QCOMPARE(row->sizeHint().height(), asset_item::assetRowHeight(row->asset()));
        }
        QCOMPARE(names, (QStringList{"信用卡", "现金", "银行卡", "美元账户"}));
        if (const QString dir = testenv::screenshotDir(); !dir.isEmpty())
            QVERIFY(shots::save(window(), dir, QStringLiteral("asset_chooser_400"), 100));
        QVERIFY(tapSheetRow(QStringLiteral("信用卡")));
        QVERIFY(picked && *picked);
        QCOMPARE(picked->value().assetId.value_or(0), 4);
        QTRY_VERIFY(!topListSheet()); // a choice closes the sheet
        picked.reset();
        ChooseAssetSheetWidget::openSheet(window(), o,
                                          [&picked](const std::optional<Asset> &a) { picked = a; });
        QTRY_VERIFY((sheet = topListSheet()) && !sheet->isLoading());
        QVERIFY(tapSheetRow(QStringLiteral("不选择账户")));
        QVERIFY(picked && !*picked);
        // Without accounts the one row is the guide to adding one, and the title offers nothing.
        TableAccess::rawExec(QStringLiteral("DELETE FROM user_asset"), {});
        server->assets = json::array();
        ChooseAssetSheetWidget::openSheet(window(), o, [](const std::optional<Asset> &) {});
        // The sheet on top once the one before has gone.
        QTRY_VERIFY((sheet = topListSheet()) && sheet->rowCountShown() == 1 && !sheet->isLoading());
        QCOMPARE(sheet->rowAt(0)->accessibleName(), QStringLiteral("没有找到对应的账户"));
        QVERIFY(!sheet->findChild<KitButton *>());
        if (const QString dir = testenv::screenshotDir(); !dir.isEmpty())
            QVERIFY(shots::save(window(), dir, QStringLiteral("asset_chooser_empty_400"), 100));
        QVERIFY(tapSheetRow(QStringLiteral("没有找到对应的账户")));
        QVERIFY(tapSheetRow(QStringLiteral("现金"))); // the type sheet opened over it
        QVERIFY(waitTop<SubmitAssetCommonWidget>());
        closeOverlays();
    }

    void addAccountFromTheEditorSheet()
    {
        SubmitBillPage *editor = openEditor();
        QTest::mouseClick(editor->assetChip(), Qt::LeftButton);
        ListSheetBase *sheet = topListSheet();
        QVERIFY(sheet);
        (void)QTest::qWaitFor([sheet] { return sheet->rowCountShown() > 1; }, 2000);
        auto *add = sheet->findChild<KitButton *>();
        QVERIFY(add);
        QCOMPARE(add->text(), QStringLiteral("添加"));
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(tapSheetRow(QStringLiteral("现金")));
        auto *assetEditor = waitTop<SubmitAssetCommonWidget>();
        QVERIFY(assetEditor);
        typeInto(assetEditor->nameItem()->field(), QStringLiteral("新钱包"));
        typeInto(assetEditor->moneyItem()->field(), QStringLiteral("100"));
        pressSave(assetEditor);
        QTRY_COMPARE(top(), static_cast<QWidget *>(editor));
        // The open account sheet lists the new account; choosing it records the bill on it.
        QVERIFY(tapSheetRow(QStringLiteral("新钱包")));
        QTest::mouseClick(findCategory(editor, 0, "交通"), Qt::LeftButton);
        pressKeys(editor, "30");
        QPointer<SubmitBillPage> guard(editor);
        editor->state().onSave(false);
        QTRY_VERIFY(!guard);
        const qint64 id = server->nextAssetId - 1;
        QCOMPARE(balanceOf(id), 70.0);
    }

    // Last: the phone home leaves home state behind that the other cases do not expect.
    void phoneHomeBarOnTheAssetsTab()
    {
        auto *home = new HomePageForMobile;
        base::gotoPage(window(), home);
        home->setTab(2);
        auto *assets = home->findChild<AssetListPage *>();
        QVERIFY(assets);
        QTRY_VERIFY(assets->isVisible());
        env.server.clearRequests();
        // The bar's refresh on the accounts tab asks the server for the accounts again.
        QWidget *refresh = nullptr;
        QTRY_VERIFY((refresh = home->findChild<QWidget *>(QStringLiteral("homeRefresh"))) != nullptr);
        QTest::mouseClick(refresh, Qt::LeftButton, {}, refresh->rect().center());
        QTRY_COMPARE(env.server.requestsTo("asset", "list").size(), 1);
        // The crossed-out eye beside it opens the hidden accounts.
        QWidget *hidden = home->findChild<QWidget *>(QStringLiteral("hiddenAssetsAction"));
        QVERIFY(hidden);
        QTest::mouseClick(hidden, Qt::LeftButton, {}, hidden->rect().center());
        QTRY_VERIFY(qobject_cast<HideAssetListPage *>(top()));
        popToRoot();
    }

    // With the accounts on, the tab bar's middle button opens a spend bill on a tap and an income
    // bill when held.
    void phoneHomeAddButtonTapAndHold()
    {
        QList<int> types;
        home_hooks::setBillEditorOpener(
            [&types](QWidget *, const home_hooks::EditorArgs &a) { types << a.initType; });
        auto *home = new HomePageForMobile;
        base::gotoPage(window(), home);
        QWidget *bar = nullptr;
        QTRY_VERIFY((bar = home->findChild<QWidget *>(QStringLiteral("homeTabBar"))) != nullptr &&
                    bar->isVisible());
        const QPoint add(bar->width() / 2, bar->height() / 2);
        QTest::mouseClick(bar, Qt::LeftButton, {}, add);
        QCOMPARE(types, QList<int>{0});
        QTest::mousePress(bar, Qt::LeftButton, {}, add);
        QTRY_COMPARE(types, (QList<int>{0, 1}));
        // The release that ends the hold is no tap.
        QTest::mouseRelease(bar, Qt::LeftButton, {}, add);
        QCOMPARE(types, (QList<int>{0, 1}));
        home_hooks::setBillEditorOpener(nullptr);
        popToRoot();
    }
};

KELORA_WIDGET_TEST_MAIN(TestAssetPages)
#include "tst_assetpages.moc"

// The currency conversion engine (prices, totals, refresh rules) and the conversion dialog fed by it.
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"

#include "utils/Clock.h"
#include "core/UiSeams.h"
#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "currency/CurrencyConvertor.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/CurrencyDao.h"
#include "texts/S.h"
#include "ui/currency/CurrencyConvertDialog.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QCoroTimer>
#include <QLineEdit>
#include <chrono>

namespace {

// Builds a price row in which only the code, price and iscommon vary. The tests treat baseprice as
// the worth of one unit on a scale common to all rows, so a cross rate is the source's baseprice
// divided by the target's.
Currency cur(const QString &code, double price, qint64 iscommon = 0)
{
    Currency c;
    c.symbol = code;
    c.name = code;
    c.type = 1;
    c.iscommon = iscommon;
    c.baseprice = price;
    c.pricetime = 1;
    return c;
}

// The dialog's rates come from these rows, whatever it asks for.
void fixedPrices(const Currency &src, const Currency &target, const Currency &base)
{
    // Captures by copy, because the source is called after this function's parameters are gone. It
    // stays installed until another one replaces it, which init() does before the next test. The
    // three codes asked for are ignored.
    CurrencyConvertDialog::setPriceSource(
        [=](std::optional<QString>, std::optional<QString>,
            std::optional<QString>) -> QCoro::Task<CurrencyConvertor::Rows> {
            CurrencyConvertor::Rows r;
            r.src = src;
            r.target = target;
            r.base = base;
            co_return r;
        });
}

// A map from "CODE=price" items; price "-" means a missing row.
CurrencyMap mapOf(const QStringList &items)
{
    // Keeps apart three states that the engine treats differently: a code absent from the map, a
    // code present without a row ("USD=-"), and a row whose price is zero ("USD=0").
    CurrencyMap m;
    for (const QString &item : items) {
        // "USD=7.1" splits into the code "USD" and the price text "7.1".
        const QString code = item.section(QLatin1Char('='), 0, 0);
        const QString price = item.section(QLatin1Char('='), 1);
        m.insert(code, price == QLatin1String("-") ? std::nullopt : std::optional<Currency>(cur(code, price.toDouble())));
    }
    return m;
}

// Drives a coroutine to its end from plain test code. Waiting spins an event loop, which the timer
// in the fake fetcher needs in order to fire. The task is move-only, hence the rvalue parameter.
template<typename T>
T run(QCoro::Task<T> &&t)
{
    return QCoro::waitFor(std::move(t));
}

} // namespace

// The members are the outside world of the code under test: the hooks installed in initTestCase()
// capture this and read or update them on each call. A test changes a member to change what the
// engine sees, and init() puts back all of them except the clock.
class TestConvertor : public QObject {
    Q_OBJECT
    QStringList toasts;
    // Moves only when a test adds to it, and init() does not set it back. Later tests may
    // therefore run at a later time, which does no harm as init() also removes the refresh stamp.
    qint64 nowMs = 1800000000000;
    int fetches = 0;
    // nullopt plays a failed request, as opposed to a server that answers with a list.
    std::optional<QList<Currency>> serverList;

private slots:
    void initTestCase()
    {
        // The clock reads the member at each call, so a test can age the refresh stamp by adding
        // to nowMs instead of waiting.
        kclock::setSource([this] { return nowMs; });
        QVERIFY(KV::init());
        dbfixtures::freshDatabaseAs(QStringLiteral("u1"), 7);
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        // Texts are Chinese but numbers use "." as decimal separator. Expected toasts and expected
        // field contents depend on these two settings separately.
        KLMoneyFormatter::useLocale(QLocale(QStringLiteral("en_US")));
        seams::setToastSink([this](const QString &m, bool) { toasts << m; });
        // Without the delay, the waits for a dialog to finish loading stay short.
        CurrencyConvertor::setLoadDelayMsForTest(0);
        CurrencyManagePresenterImpl::setFetcherForTest([this]() -> QCoro::Task<std::optional<QList<Currency>>> {
            ++fetches;
            // The pause makes the fetch truly asynchronous: startConvert() hands control back
            // while its run is still open, which oneRunAtATime() relies on. serverList is read
            // after the pause, so its value at that moment is what counts.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            co_return serverList;
        });
    }
    // QTest calls this before each test function and before each data row, so no row sees the
    // prices, toasts or counts of the one before.
    void init()
    {
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        toasts.clear();
        fetches = 0;
        serverList = QList<Currency>{cur("CNY", 1.0), cur("USD", 7.1), cur("JPY", 0.05)};
        // With an empty table and no stamp, a test that needs stored rows or a fresh stamp has to
        // write them itself.
        CurrencyDao().deleteAll();
        KV::removeUser(CurrencyManagePresenterImpl::refreshStampKey());
        // Drops the rate source of the previous test, whose lambda may hold references to that
        // test's locals.
        CurrencyConvertDialog::setPriceSource({});
    }

    // A map needs converting when a foreign currency in it cannot be priced. The base currency is
    // special: alone it needs no rate, whatever its row says.
    void needConvert_data()
    {
        QTest::addColumn<QStringList>("map");
        QTest::addColumn<bool>("missing");
        QTest::newRow("empty") << QStringList{} << false;
        QTest::newRow("base only, any price") << QStringList{"CNY=0"} << false;
        QTest::newRow("priced") << QStringList{"CNY=1", "USD=7.1"} << false;
        QTest::newRow("row missing") << QStringList{"CNY=1", "USD=-"} << true;
        QTest::newRow("zero price") << QStringList{"USD=0"} << true;
        QTest::newRow("negative price") << QStringList{"USD=-2"} << true;
        // The base row's price is the divisor for the others, so a zero there spoils USD although
        // USD has a price. With CNY alone, as in the second row, the same zero does not matter.
        QTest::newRow("base row without price") << QStringList{"CNY=0", "USD=7.1"} << true;
        // The table is empty until the server's list arrives: money in the base currency waits for nothing.
        QTest::newRow("base without row") << QStringList{"CNY=-"} << false;
        // A base without a row is not the same as a base with price 0: it counts as 1, so 7.1 is
        // usable as it stands.
        QTest::newRow("base without row, priced foreign") << QStringList{"CNY=-", "USD=7.1"} << false;
        QTest::newRow("base without row, foreign without row") << QStringList{"CNY=-", "USD=-"} << true;
    }
    void needConvert()
    {
        QFETCH(QStringList, map);
        const CurrencyMap m = mapOf(map);
        QTEST(CurrencyConvertor::needConvert(&m), "missing");
        // No map at all means there is nothing to convert, not that prices are missing.
        QVERIFY(!CurrencyConvertor::needConvert(nullptr));
    }

    // The price in the base currency is the row's baseprice divided by that of the base row. A
    // result of 0 stands for "no price".
    void price_data()
    {
        QTest::addColumn<QStringList>("map");
        QTest::addColumn<bool>("withMap");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("price");
        // Without a map the base currency still has its price of 1, while any other currency has
        // none.
        QTest::newRow("base without map") << QStringList{} << false << "CNY" << 1.0;
        QTest::newRow("other without map") << QStringList{} << false << "USD" << 0.0;
        QTest::newRow("same currency") << QStringList{"USD=7.1"} << true << "CNY" << 1.0;
        // 7.1 / 2 = 3.55. A base price other than 1 shows that the division takes place.
        QTest::newRow("against base row") << QStringList{"CNY=2", "USD=7.1"} << true << "USD" << 3.55;
        QTest::newRow("no base row counts 1") << QStringList{"USD=7.1"} << true << "USD" << 7.1;
        QTest::newRow("missing row") << QStringList{"CNY=1", "USD=-"} << true << "USD" << 0.0;
        QTest::newRow("zero rate") << QStringList{"CNY=1", "USD=0"} << true << "USD" << 0.0;
        // The zero divisor is caught and answered with 0, so no infinity reaches the totals.
        QTest::newRow("base row zero: no price") << QStringList{"CNY=0", "USD=7.1"} << true << "USD" << 0.0;
    }
    void price()
    {
        QFETCH(QStringList, map);
        QFETCH(bool, withMap);
        QFETCH(QString, code);
        const CurrencyMap m = mapOf(map);
        // QTest compares doubles with a relative tolerance, so 3.55 need not match to the last
        // bit. An expected 0 gets no such slack and must come out as exactly zero.
        QTEST(CurrencyConvertor::getCurrencyPrice(withMap ? &m : nullptr, code), "price");
    }

    // The total is the sum of amount times price, each product rounded to cents before it is
    // added.
    void totals_data()
    {
        QTest::addColumn<QStringList>("map");
        QTest::addColumn<QStringList>("amounts");  // "CODE=amount"
        QTest::addColumn<double>("total");
        // 10 * 7.1 + 5 * 1 = 76.
        QTest::newRow("worked example") << QStringList{"CNY=1", "USD=7.1"} << QStringList{"USD=10", "CNY=5"} << 76.0;
        // 0.333 * 1.5 = 0.4995 -> 0.50 each: rounded one by one, then added.
        QTest::newRow("rounded per product") << QStringList{"CNY=1", "EUR=1.5"} << QStringList{"EUR=0.333", "EUR=0.333"} << 1.0;
        // USD has a zero price and JPY no row, so both contribute 0 and only the 3 CNY remain. One
        // unpriced currency does not void the whole total.
        QTest::newRow("unpriced adds nothing") << QStringList{"CNY=1", "USD=0", "JPY=-"} << QStringList{"USD=10", "JPY=100", "CNY=3"} << 3.0;
        // An empty map gives 0 even for base money, although getCurrencyPrice() answers 1 for the
        // base when a map lacks its row.
        QTest::newRow("empty map") << QStringList{} << QStringList{"CNY=3"} << 0.0;
    }
    void totals()
    {
        QFETCH(QStringList, map);
        QFETCH(QStringList, amounts);
        const CurrencyMap m = mapOf(map);
        AmountMap a;
        // Amounts are appended, not merged by code, so the two EUR entries above stay two
        // products: 0.50 + 0.50 = 1.00, where rounding their sum of 0.999 once would hide the
        // difference in method.
        for (const QString &item : amounts)
            a.append({item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1).toDouble()});
        QTEST(CurrencyConvertor::convertMoneyToBase(&m, a), "total");
    }

    // Asset a sets no currency and yet CNY is in the result, and the two USD assets share one
    // entry.
    void mapOfAssets()
    {
        CurrencyDao().saveAll(QList<Currency>{cur("CNY", 1), cur("USD", 7.1)});
        Asset a, b, c, d;
        b.setCurrency(QStringLiteral("USD"));
        c.setCurrency(QStringLiteral("USD"));
        d.setCurrency(QStringLiteral("GBP"));
        const CurrencyMap m = run(CurrencyConvertor::loadCurrencyMap({a, b, c, d}));
        QCOMPARE(m.codes(), (QStringList{"CNY", "USD", "GBP"}));
        // GBP is not in the table. Its code must stay in the map without a row, because that is
        // how needConvert() learns that a price is missing.
        QVERIFY(m.contains(QStringLiteral("GBP")) && !m.row(QStringLiteral("GBP")));
        QVERIFY(CurrencyConvertor::needConvert(&m));
    }

    // A run asks the server if a price is missing or the refresh stamp is too old, and otherwise
    // returns nothing.
    void startConvertRules()
    {
        // Fresh stamp and every price known: nothing to do.
        functions::recordExpire(CurrencyManagePresenterImpl::refreshStampKey());
        // Both codes are priced and the stamp was just written, so neither reason to ask holds.
        QVERIFY(!run(CurrencyConvertor::startConvert(mapOf({"CNY=1", "USD=7"}))));
        QCOMPARE(fetches, 0);
        // A missing price asks even within 30 minutes; codes the server lacks are left out.
        std::optional<CurrencyMap> fresh = run(CurrencyConvertor::startConvert(mapOf({"CNY=1", "USD=-", "XYZ=1"})));
        QVERIFY(fresh);
        // The new map is limited to the codes passed in: JPY is in the server's list but was not
        // asked for, and XYZ was asked for but is not in the list.
        QCOMPARE(fresh->codes(), (QStringList{"CNY", "USD"}));
        QCOMPARE(fresh->row(QStringLiteral("USD"))->baseprice, 7.1);
        QCOMPARE(toasts, QStringList{"Not support this currency, symbol=XYZ"});
        // An old stamp asks again.
        nowMs += CurrencyManagePresenterImpl::kRefreshIntervalMs + 1;
        // CNY is priced, so only the age of the stamp, one millisecond past the interval, can
        // cause this fetch.
        QVERIFY(run(CurrencyConvertor::startConvert(mapOf({"CNY=1"}))));
        // One fetch for the missing price and one for the old stamp.
        QCOMPARE(fetches, 2);
    }

    // The converting flag lets a single run through at a time, and it has to fall again after
    // success and failure alike, or no later run could start.
    void oneRunAtATime()
    {
        // The task starts at once and runs up to the pause in the fetcher. It is kept in a
        // variable so that the run is still open during the next checks.
        auto first = CurrencyConvertor::startConvert(mapOf({"USD=-"}));
        QVERIFY(CurrencyConvertor::isConverting());
        // The second call comes back empty-handed instead of queueing behind the first, and the
        // fetch count stays at 1.
        QVERIFY(!run(CurrencyConvertor::startConvert(mapOf({"USD=-"}))));
        QCOMPARE(fetches, 1);
        QVERIFY(run(std::move(first)));
        QVERIFY(!CurrencyConvertor::isConverting());
        // A failed run clears the flag and writes no stamp.
        serverList.reset();
        QVERIFY(!run(CurrencyConvertor::startConvert(mapOf({"USD=-"}))));
        QVERIFY(!CurrencyConvertor::isConverting());
        // The successful run above may have left a stamp. Removing it makes the last check tell
        // whether the failed run wrote one.
        KV::removeUser(CurrencyManagePresenterImpl::refreshStampKey());
        QVERIFY(!run(CurrencyConvertor::startConvert(mapOf({"USD=-"}))));
        // Still due for a refresh: a failure must not hold off the next attempt for a whole
        // interval.
        QVERIFY(CurrencyManagePresenterImpl::needRefreshData());
    }

    // Server rows carry iscommon 0 here. Loading takes the prices from the server but keeps the
    // iscommon values already stored.
    void serverListKeepsTheUsersChoice()
    {
        CurrencyDao().saveAll(QList<Currency>{cur("USD", 6.0, 1), cur("JPY", 0.04, -1)});
        const std::optional<QList<Currency>> list = run(CurrencyManagePresenterImpl::loadFromAPI());
        QVERIFY(list);
        // The server sends CNY first, so the returned list has been reordered.
        QCOMPARE(list->first().symbol, QStringLiteral("USD"));  // chosen first
        QCOMPARE(CurrencyDao().findById(QStringLiteral("USD"))->iscommon, std::optional<qint64>(1));
        // The stored 6.0 gives way to the server's 7.1 in the same row whose iscommon was kept.
        QCOMPARE(CurrencyDao().findById(QStringLiteral("USD"))->baseprice, 7.1);
        QCOMPARE(CurrencyDao().findById(QStringLiteral("JPY"))->iscommon, std::optional<qint64>(-1));
        // A successful load writes the refresh stamp, so the data counts as fresh right away.
        QVERIFY(!CurrencyManagePresenterImpl::needRefreshData());
    }

    void loadCurrencyRows()
    {
        CurrencyDao().saveAll(QList<Currency>{cur("CNY", 1), cur("USD", 7.1)});
        CurrencyConvertor::Rows r = run(CurrencyConvertor::loadCurrency(QStringLiteral("USD"), QStringLiteral("CNY"),
                                                                        QStringLiteral("CNY")));
        QVERIFY(r.src && r.target && r.base);
        // Target and base may be the same code, in which case both slots are filled from it.
        QCOMPARE(r.base->symbol, r.target->symbol);
        QCOMPARE(fetches, 0);
        // A missing row comes from the server's list.
        r = run(CurrencyConvertor::loadCurrency(QStringLiteral("JPY"), QStringLiteral("USD"), QStringLiteral("CNY")));
        QCOMPARE(fetches, 1);
        QVERIFY(r.src && r.src->baseprice == 0.05);
        // Without a source code nothing is read.
        r = run(CurrencyConvertor::loadCurrency(std::nullopt, QStringLiteral("USD"), QStringLiteral("CNY")));
        // The target and base stay empty too, although their codes were given.
        QVERIFY(!r.src && !r.target && !r.base);
    }

    // The dialog with a rate source: price, target, missing or zero rates, base value.
    void dialogRates_data()
    {
        // The rate is srcPrice / targetPrice and the converted amount is 100 times that rate.
        QTest::addColumn<double>("srcPrice");     // 0: the row has no price; -1: no row
        QTest::addColumn<double>("targetPrice");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("failed");
        QTest::newRow("USD to CNY") << 7.1 << 1.0 << "7.10000000" << "710.00" << false;
        QTest::newRow("same currency") << 1.0 << 1.0 << "1.00000000" << "100.00" << false;
        // 100 * 0.123456 = 12.3456, shown as 12.35. The rate field keeps eight decimals, so only
        // the amount is rounded to cents.
        QTest::newRow("rounding to cents") << 0.123456 << 1.0 << "0.12345600" << "12.35" << false;
        QTest::newRow("missing target") << 7.1 << -1.0 << "" << "" << true;
        // A target priced at 0 cannot serve as divisor, so it is handled like a missing row: both
        // fields stay empty.
        QTest::newRow("zero target rate") << 7.1 << 0.0 << "" << "" << true;
        QTest::newRow("zero source rate") << 0.0 << 1.0 << "" << "" << true;
    }
    void dialogRates()
    {
        QFETCH(double, srcPrice);
        QFETCH(double, targetPrice);
        auto row = [](const QString &code, double p) -> std::optional<Currency> {
            return p < 0 ? std::nullopt : std::optional<Currency>(cur(code, p));
        };
        CurrencyConvertDialog::setPriceSource(
            [=](std::optional<QString> s, std::optional<QString> t, std::optional<QString>) -> QCoro::Task<CurrencyConvertor::Rows> {
                CurrencyConvertor::Rows r;
                // Dereferencing s and t relies on the dialog passing both codes. The target here
                // is the base currency, so one row serves for both.
                r.src = row(*s, srcPrice);
                r.target = row(*t, targetPrice);
                r.base = r.target;
                co_return r;
            });
        CurrencyValues v = CurrencyValues::fromNonTransfer(QStringLiteral("USD"), nullptr, 100, 0, 0);
        v.baseSymbol = QStringLiteral("CNY");
        std::optional<CurrencyValues> result;
        // Confirm reports through the callback, so result stays empty until a confirmation goes
        // through. It is declared before the dialog and outlives it.
        CurrencyConvertDialog d(0, std::nullopt, v, [&](const CurrencyValues &r) { result = r; });
        // With no account given, the dialog converts into the base currency.
        QCOMPARE(d.getTargetTitle(), S::currency_base());
        QTRY_VERIFY(!d.isLoading());
        QTEST(d.priceField()->text(), "price");
        QTEST(d.targetField()->text(), "target");
        QFETCH(bool, failed);
        // Works both ways: the toast has to appear on failure and must not appear on success.
        QCOMPARE(toasts.contains(QStringLiteral("汇率加载失败")), failed);
        if (failed) {
            // Nothing is guessed: Confirm needs a converted amount.
            QVERIFY(!d._onConfirm());
            QVERIFY(toasts.contains(QStringLiteral("请输入转换金额")));
            QVERIFY(!result);
        } else {
            QVERIFY(d._onConfirm());
            QVERIFY(result);
            // Target and base are both CNY here, so the two amounts have to agree.
            QCOMPARE(result->baseValue, result->targetValue);
        }
        QCOMPARE(v.targetValue.value_or(0), 0.0);  // the caller's values stay as given
    }

    // Three currencies are involved. JPY to USD can be worked out, but the amount in CNY cannot,
    // and Confirm needs both.
    void dialogTypedTargetAndUnknownBasePrice()
    {
        // Spend in JPY from a USD account with base CNY: the base row has no price.
        fixedPrices(cur("JPY", 0.05), cur("USD", 7.1), cur("CNY", 0));
        Asset usd;
        usd.setCurrency(QStringLiteral("USD"));
        CurrencyValues v = CurrencyValues::fromNonTransfer(QStringLiteral("JPY"), &usd, 1000, 0, 0);
        v.baseSymbol = QStringLiteral("CNY");
        int confirmed = 0;
        CurrencyConvertDialog d(0, usd, v, [&](const CurrencyValues &) { ++confirmed; });
        QCOMPARE(d.getTargetTitle(), S::currency_out_money());
        QCOMPARE(d.values().targetSymbol, QStringLiteral("USD"));
        QTRY_VERIFY(!d.isLoading());
        // The rate on screen needs only the JPY and USD rows (0.05 / 7.1), so the zero base price
        // does not keep the target from being filled.
        QVERIFY(!d.targetField()->text().isEmpty());
        // Selecting everything first makes the typed key replace the old amount instead of
        // extending it.
        d.targetField()->selectAll();
        QTest::keyClicks(d.targetField(), QStringLiteral("7"));
        // Typing the target works the rate out backwards: 7 / 1000 = 0.007.
        QCOMPARE(d.priceField()->text(), QStringLiteral("0.00700000"));
        QVERIFY(!d._onConfirm());
        QCOMPARE(confirmed, 0);
        QCOMPARE(toasts.last(), QStringLiteral("汇率加载失败"));
    }

    // Where "." groups thousands, the rate is written with the locale's decimal separator, so it
    // reads back as the same number when the amounts are worked out from it.
    void dialogRateInAGermanLocale()
    {
        // A failing QCOMPARE returns from the test at once. Restoring in a destructor covers that
        // path too, so later tests do not inherit the German separators.
        struct RestoreLocale {
            ~RestoreLocale() { KLMoneyFormatter::useLocale(QLocale(QStringLiteral("en_US"))); }
        } restore;
        KLMoneyFormatter::useLocale(QLocale(QLocale::German, QLocale::Germany));
        fixedPrices(cur("USD", 7.1), cur("EUR", 7.75), cur("CNY", 1.0));
        Asset eur;
        eur.setCurrency(QStringLiteral("EUR"));
        CurrencyValues v = CurrencyValues::fromNonTransfer(QStringLiteral("USD"), &eur, 100, 0, 0);
        std::optional<CurrencyValues> result;
        CurrencyConvertDialog d(0, eur, v, [&](const CurrencyValues &r) { result = r; });
        QTRY_VERIFY(!d.isLoading());
        // 7.1 / 7.75 = 0.91612903, and 100 times that is 91.61.
        QCOMPARE(d.priceField()->text(), QStringLiteral("0,91612903"));
        QCOMPARE(d.targetField()->text(), QStringLiteral("91,61"));
        // Typing the converted amount writes the rate, and the amount worked out from it holds.
        d.targetField()->selectAll();
        QTest::keyClicks(d.targetField(), QStringLiteral("92"));
        // 92 / 100 = 0.92, written with a comma. If it could not be read back as the same number,
        // the next step would compute a wrong amount.
        QCOMPARE(d.priceField()->text(), QStringLiteral("0,92000000"));
        d.srcField()->selectAll();
        QTest::keyClicks(d.srcField(), QStringLiteral("200"));
        // Changing the source amount keeps the typed rate: 200 * 0.92 = 184.
        QCOMPARE(d.targetField()->text(), QStringLiteral("184,00"));
        QCOMPARE(d.formulaHint(), QStringLiteral("≈200*0,92000000"));
        QVERIFY(d._onConfirm());
        QVERIFY(result);
        QCOMPARE(result->srcValue, 200.0);
        QCOMPARE(result->targetValue, 184.0);
        // The base value comes from the source amount and is not affected by the typed rate. Taken
        // from the target it would be 184 * 7.75 = 1426.
        QCOMPARE(result->baseValue, 1420.0); // 200 USD at 7.1
    }

    // The fields take what an amount (two decimals, 12 characters) or a rate (eight decimals,
    // 20 characters) can hold; anything more is refused as it is typed.
    void dialogFieldsTakeOnlyAmounts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("amount, third decimal") << "src"
                                               << "10.555"
                                               << "10.55";
        QTest::newRow("amount, letters and sign") << "src"
                                                  << "-1a2b"
                                                  << "12";
        // Only the second separator is refused. The digit after it is still accepted, so "3" lands
        // behind "1.2".
        QTest::newRow("amount, second separator") << "src"
                                                  << "1.2.3"
                                                  << "1.23";
        // The extra digit is dropped as it is typed, so there is no rounding to 80.13.
        QTest::newRow("target, third decimal") << "target"
                                               << "80.125"
                                               << "80.12";
        QTest::newRow("rate, ninth decimal") << "price"
                                             << "7.123456789"
                                             << "7.12345678";
        QTest::newRow("rate, letters") << "price"
                                       << "7x.1"
                                       << "7.1";
    }
    void dialogFieldsTakeOnlyAmounts()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        fixedPrices(cur("USD", 7.1), cur("CNY", 1.0), cur("CNY", 1.0));
        CurrencyValues v = CurrencyValues::fromNonTransfer(QStringLiteral("USD"), nullptr, 1, 0, 0);
        v.baseSymbol = QStringLiteral("CNY");
        std::optional<CurrencyValues> result;
        CurrencyConvertDialog d(0, std::nullopt, v, [&](const CurrencyValues &r) { result = r; });
        QTRY_VERIFY(!d.isLoading());
        QLineEdit *f = field == QLatin1String("src")     ? d.srcField()
                       : field == QLatin1String("price") ? d.priceField()
                                                         : d.targetField();
        f->selectAll();
        // Keys arrive one at a time, so each is accepted or refused against the text already in
        // the field.
        QTest::keyClicks(f, typed);
        QCOMPARE(f->text(), shown);
        QVERIFY(d._onConfirm());
        QVERIFY(result);
        // What is handed back is what the fields show.
        QCOMPARE(result->srcValue.value_or(0), functions::string2Double(d.srcField()->text()));
        QCOMPARE(result->targetValue.value_or(0), functions::string2Double(d.targetField()->text()));
        // The check above would also pass if the field and the result were wrong together.
        // Comparing with the expected text ties the result to what was typed.
        if (field == QLatin1String("src"))
            QCOMPARE(result->srcValue.value_or(0), functions::string2Double(shown));
        if (field == QLatin1String("target"))
            QCOMPARE(result->targetValue.value_or(0), functions::string2Double(shown));
    }

    // A converted amount longer than its field is not cut to a smaller, wrong one.
    void dialogTargetTooLongIsNotCut()
    {
        // With a rate of 7.1 the target can outgrow the 12 characters of its field while the
        // source still fits.
        fixedPrices(cur("USD", 7.1), cur("CNY", 1.0), cur("CNY", 1.0));
        CurrencyValues v = CurrencyValues::fromNonTransfer(QStringLiteral("USD"), nullptr, 1, 0, 0);
        v.baseSymbol = QStringLiteral("CNY");
        std::optional<CurrencyValues> result;
        CurrencyConvertDialog d(0, std::nullopt, v, [&](const CurrencyValues &r) { result = r; });
        QTRY_VERIFY(!d.isLoading());
        d.srcField()->selectAll();
        // The amount itself takes 12 characters at most.
        QTest::keyClicks(d.srcField(), QStringLiteral("9999999999999"));
        // Thirteen nines are typed and twelve are kept.
        QCOMPARE(d.srcField()->text(), QStringLiteral("999999999999"));
        d.srcField()->selectAll();
        QTest::keyClicks(d.srcField(), QStringLiteral("999999999.99"));
        QCOMPARE(d.srcField()->text(), QStringLiteral("999999999.99"));
        // 7,099,999,999.93 needs 13 characters.
        QCOMPARE(d.targetField()->text(), QString());
        // The cleared target leaves no converted amount to hand back, so Confirm refuses.
        QVERIFY(!d._onConfirm());
        QVERIFY(!result);
        // Ten times less fits again.
        d.srcField()->selectAll();
        QTest::keyClicks(d.srcField(), QStringLiteral("99999999.99"));
        // 99999999.99 * 7.1 = 709999999.929, rounded to 709999999.93, which is exactly 12
        // characters.
        QCOMPARE(d.targetField()->text(), QStringLiteral("709999999.93"));
        QVERIFY(d._onConfirm());
        QCOMPARE(result->targetValue.value_or(0), 709999999.93);
    }

    // A new source currency whose rate cannot be loaded is never priced with the previous one's.
    void dialogFailedReloadForgetsTheOldSource()
    {
        // Counted by reference, so the source must not be called after this test has returned.
        int calls = 0;
        CurrencyConvertDialog::setPriceSource(
            [&calls](std::optional<QString> s, std::optional<QString>,
                     std::optional<QString>) -> QCoro::Task<CurrencyConvertor::Rows> {
                ++calls;
                CurrencyConvertor::Rows r;
                // Only the source row depends on the code asked for. Target and base always load,
                // so a failure for JPY can come from the source alone.
                if (s == QStringLiteral("USD"))
                    r.src = cur("USD", 7.1);
                r.target = cur("EUR", 7.75);
                r.base = cur("CNY", 1.0);
                co_return r;
            });
        Asset eur;
        eur.setCurrency(QStringLiteral("EUR"));
        CurrencyValues v = CurrencyValues::fromNonTransfer(QStringLiteral("USD"), &eur, 100, 0, 0);
        int confirmed = 0;
        CurrencyConvertDialog d(0, eur, v, [&](const CurrencyValues &) { ++confirmed; });
        QTRY_VERIFY(!d.isLoading());
        QCOMPARE(calls, 1);
        QVERIFY(!d.targetField()->text().isEmpty());
        d.chooseSrcSymbol(QStringLiteral("JPY"));
        QTRY_VERIFY(!d.isLoading());
        QCOMPARE(calls, 2);
        // Comparing the whole list shows that the first load raised no toast and the failed one
        // raised exactly one.
        QCOMPARE(toasts, QStringList{QStringLiteral("汇率加载失败")});
        QCOMPARE(d.values().srcSymbol, QStringLiteral("JPY"));
        QCOMPARE(d.values().targetSymbol, QStringLiteral("EUR"));
        // The fields keep what they show, but the amount in the base currency is unknown.
        QVERIFY(!d._onConfirm());
        // Had USD's 7.1 been kept, 100 JPY would have been handed back as 710 CNY.
        QCOMPARE(confirmed, 0);
        QCOMPARE(toasts.last(), QStringLiteral("汇率加载失败"));
        // Back to a currency with a rate, Confirm goes through again.
        d.chooseSrcSymbol(QStringLiteral("USD"));
        QTRY_VERIFY(!d.isLoading());
        // The failure is not sticky: a later load that succeeds makes the base amount known again.
        QVERIFY(d._onConfirm());
        QCOMPARE(confirmed, 1);
    }
};

// Supplies the program's main function. The moc file is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same translation unit.
KELORA_WIDGET_TEST_MAIN(TestConvertor)
#include "tst_convertor.moc"

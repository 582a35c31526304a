/*
 * Tests the currency logic that needs no window or server: reading a currency record, finding the
 * sign for a code, and building, rescaling and storing the converted amounts of a bill or
 * transfer. The tests build accounts and bills in memory, hand them to the static functions of
 * CurrencyHelper and CurrencyValues, and compare the results, partly as dumped JSON so that key
 * order and number form count too. The base currency and the multi-currency switch are shared by
 * the whole process, so init() sets both again before each test function and data row.
 */
#include "common/TestMain.h"

#include "bean/Asset.h"
#include "bean/Bill.h"
#include "bean/Currency.h"
#include "bean/CurrencyValue.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "currency/CurrencyHelper.h"
#include "utils/money/KLMoneyFormatter.h"

namespace {
QString dumpOf(const Json &j) { return QString::fromStdString(j.dump()); }
// Passing std::nullopt makes an account without a currency of its own; sourceAccountChange() shows
// such an account being treated as one in the base currency.
Asset assetIn(std::optional<QString> code, qint64 id = 1)
{
    Asset a;
    a.assetId = id;
    a.setCurrency(std::move(code));
    return a;
}
void setMulti(bool on) { UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), on ? 1 : 0); }
} // namespace

class TestCurrency : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        // The expected money texts use a decimal point, so the locale is fixed instead of taken
        // from the machine.
        KLMoneyFormatter::useLocale(QLocale(QStringLiteral("en_US")));
    }
    void init()
    {
        // Several tests leave another base currency behind (EUR, GBP) or the switch on, so the
        // next one would start from those without this reset.
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        setMulti(false);
    }

    void currencyRecord()
    {
        // The symbol is the one part a record can't do without: an empty object gives no currency,
        // while {"symbol":"X"} alone is accepted further down.
        QVERIFY(!Currency::fromJson(Json::object()).has_value());
        const Currency c = *Currency::fromJson(
            Json::parse(R"({"symbol":"USD","name":"美元","sign":"$","iscommon":1,"type":1,"baseprice":"6.9","pricetime":5,"logo":"l"})"));
        // The price came as the string "6.9" and is kept as a number, so toJson() writes 6.9
        // without quotes.
        QCOMPARE(c.baseprice, 6.9);
        QCOMPARE(c.dbID(), QVariant(QStringLiteral("USD")));
        QCOMPARE(dumpOf(c.toJson()),
                 QStringLiteral(R"({"symbol":"USD","name":"美元","sign":"$","iscommon":1,"type":1,"baseprice":6.9,"pricetime":5,"logo":"l"})"));
        QCOMPARE(c.toString(), dumpOf(c.toJson()));
        QCOMPARE(Currency::fromJson(Json::parse(R"({"symbol":"X","baseprice":6.9})"))->baseprice, 6.9);
        QCOMPARE(Currency::fromJson(Json::parse(R"({"symbol":"X","baseprice":7})"))->baseprice, 7.0);
        // A boolean is not taken for a number: true reads as 0.0, the same as a missing price, and
        // not as 1.0.
        QCOMPARE(Currency::fromJson(Json::parse(R"({"symbol":"X","baseprice":true})"))->baseprice, 0.0);
        QCOMPARE(Currency::fromJson(Json::parse(R"({"symbol":"X"})"))->baseprice, 0.0);
        // Unlike the price, iscommon is read strictly, and a number sent as a string throws.
        QVERIFY_THROWS_EXCEPTION(TypeError, Currency::fromJson(Json::parse(R"({"symbol":"X","iscommon":"1"})")));
        Currency s = c;
        s.setSelected(false);
        // Unselecting stores -1 and not 0, which keeps a removed currency apart from one that was
        // never chosen.
        QCOMPARE(s.iscommon, std::optional<qint64>(-1));
        s.setSelected(true);
        QCOMPARE(s.iscommon, std::optional<qint64>(1));
    }

    void signs_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sign");
        QTest::newRow("USD") << "USD" << "$";
        QTest::newRow("CNY") << "CNY" << "¥";
        // The yen sign has a letter so that it differs from the yuan's. The four kr rows below
        // share one sign, so a sign can't be turned back into a code.
        QTest::newRow("JPY") << "JPY" << "J¥";
        QTest::newRow("NOK") << "NOK" << "kr";
        QTest::newRow("SEK") << "SEK" << "kr";
        QTest::newRow("DKK") << "DKK" << "kr";
        QTest::newRow("ISK") << "ISK" << "kr";
        QTest::newRow("UZS") << "UZS" << "so'm";
        QTest::newRow("ZWL") << "ZWL" << "Z$";
        QTest::newRow("unknown") << "XYZ" << "¤";
    }
    void signs()
    {
        QFETCH(QString, code);
        QTEST(CurrencyHelper::getCurrencySign(code), "sign");
    }

    void emptyCodeIsBaseCurrency()
    {
        UserApiConfigs::updateBaseCurrency(QStringLiteral("EUR"));
        // EUR is set first to prove that the sign follows the setting; with the usual CNY a fixed
        // answer would pass as well.
        QCOMPARE(CurrencyHelper::getCurrencySign(QString()), QStringLiteral("€"));
        QCOMPARE(CurrencyHelper::getCurrencySign(std::nullopt), QStringLiteral("€"));
    }

    void baseAndCommonSigns()
    {
        // While the switch is off, the base currency shows no sign at all, but an account with its
        // own currency still shows one.
        QCOMPARE(CurrencyHelper::getBaseCurrencySign(), QString());
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), QString());
        Asset usd = assetIn(QStringLiteral("USD"));
        QCOMPARE(CurrencyHelper::getAssetSign(&usd), QStringLiteral("$"));
        Asset plain = assetIn(std::nullopt);
        QCOMPARE(CurrencyHelper::getAssetSign(&plain), QString());
        QCOMPARE(CurrencyHelper::getAssetSign(nullptr), QString());

        // Switching multi-currency on resets the kept sign through the settings.
        setMulti(true);
        QCOMPARE(CurrencyHelper::getBaseCurrencySign(), QStringLiteral("¥"));
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), QStringLiteral("¥"));
        QCOMPARE(CurrencyHelper::getAssetSign(&plain), QStringLiteral("¥"));
        UserApiConfigs::updateBaseCurrency(QStringLiteral("GBP"));
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), QStringLiteral("£"));
        UserApiConfigs::resetCache();
        // Dropping the cached settings must not lose the chosen base currency: the sign stays that
        // of GBP and falls back neither to CNY nor to nothing.
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), QStringLiteral("£"));
    }

    void assetMoneyText()
    {
        Asset a = assetIn(QStringLiteral("USD"));
        a.money = -1234.5;
        // The minus goes before the sign, two decimals are always written, and thousands are not
        // grouped.
        QCOMPARE(CurrencyHelper::getAssetMoneyFormat(a), QStringLiteral("-$1234.50"));
        a.money = 3;
        QCOMPARE(CurrencyHelper::getAssetMoneyFormat(a), QStringLiteral("$3.00"));
    }

    void billCurrencySymbol()
    {
        Bill b;
        QCOMPARE(CurrencyHelper::getBillCurrencySymbol(b), QStringLiteral("CNY"));
        // The arguments come in pairs of code and amount, for the source, the target and the base.
        // The source code is the one reported for the bill.
        b.setCurrencyExtra(CurrencyExtra(QStringLiteral("USD"), 1.0, std::nullopt, 0.0, std::nullopt, 0.0));
        QCOMPARE(CurrencyHelper::getBillCurrencySymbol(b), QStringLiteral("USD"));
    }

    void feeOrCoupon_data()
    {
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("coupon");
        QTest::addColumn<double>("result");
        // One signed number carries both: a fee is positive and a coupon negative. When both are
        // given the coupon is dropped, so 3 and 5 give 3 and not -2.
        QTest::newRow("coupon") << 0.0 << 5.0 << -5.0;
        QTest::newRow("fee wins") << 3.0 << 5.0 << 3.0;
        QTest::newRow("neither") << 0.0 << 0.0 << 0.0;
    }
    void feeOrCoupon()
    {
        QFETCH(double, fee);
        QFETCH(double, coupon);
        Asset usd = assetIn(QStringLiteral("USD"));
        // Outside a transfer the target is the account's currency, whatever was typed, and its
        // amount starts at 0 until a conversion fills it.
        const CurrencyValues v = CurrencyValues::fromNonTransfer(QStringLiteral("EUR"), &usd, 10, fee, coupon);
        QTEST(*v.srcFeeOrCoupon, "result");
        QCOMPARE(*v.targetSymbol, QStringLiteral("USD"));
        QCOMPARE(*v.baseSymbol, QStringLiteral("CNY"));
        QCOMPARE(*v.targetValue, 0.0);
        // In a transfer the codes come from the two accounts; the second has none, so the target
        // becomes the base CNY.
        const CurrencyValues t = CurrencyValues::fromTransfer(usd, assetIn(std::nullopt), 10, fee, coupon);
        QTEST(*t.srcFeeOrCoupon, "result");
        QCOMPARE(*t.srcSymbol, QStringLiteral("USD"));
        QCOMPARE(*t.targetSymbol, QStringLiteral("CNY"));
    }

    void valuesFromBill()
    {
        Bill b;
        QVERIFY(!CurrencyValues::fromBill(b).has_value());
        b.setCurrencyExtra(CurrencyExtra(QStringLiteral("USD"), 2.0, QStringLiteral("USD"), 2.0, QStringLiteral("CNY"), 14.2));
        // The fee or coupon is kept on the bill and not in the extra, so it is set separately. It
        // appears in toString() but not in the JSON.
        b.setFeeOrCoupon(-1);
        const CurrencyValues v = *CurrencyValues::fromBill(b);
        QCOMPARE(*v.baseValue, 14.2);
        QCOMPARE(*v.srcFeeOrCoupon, -1.0);
        QCOMPARE(dumpOf(v.toJson()), QStringLiteral(R"({"ss":"USD","sv":2.0,"ts":"USD","tv":2.0,"bs":"CNY","bv":14.2})"));
        QCOMPARE(v.toString(), QStringLiteral("srcSymbol=USD;srcValue=2.0;srcFeeOrCoupon=-1.0;targetSymbol=USD;"
                                              "targetValue=2.0;baseSymbol=CNY;baseValue=14.2"));
        QVERIFY(!CurrencyValues::copy(std::nullopt).has_value());
        QCOMPARE(CurrencyValues::copy(v)->toString(), v.toString());
    }

    void sourceAccountChange()
    {
        // The result tells whether the source code changed. The same code gives false, an account
        // without a currency switches to the base, and no account clears the code.
        QVERIFY(!CurrencyValues::onSrcAssetChange(nullptr, nullptr));
        CurrencyValues v;
        v.srcSymbol = QStringLiteral("USD");
        Asset usd = assetIn(QStringLiteral("USD"));
        QVERIFY(!CurrencyValues::onSrcAssetChange(&usd, &v));
        Asset base = assetIn(std::nullopt);
        QVERIFY(CurrencyValues::onSrcAssetChange(&base, &v));
        QCOMPARE(*v.srcSymbol, QStringLiteral("CNY"));
        QVERIFY(CurrencyValues::onSrcAssetChange(nullptr, &v));
        QVERIFY(!v.srcSymbol.has_value());
    }

    void amountChangeKeepsRates()
    {
        CurrencyValues v;
        v.srcValue = 100;
        v.targetSymbol = QStringLiteral("USD");
        v.targetValue = 14.14;
        v.baseSymbol = QStringLiteral("CNY");
        v.baseValue = 20;
        // The rates are 14.14 / 100 = 0.1414 and 20 / 100 = 0.2, so 50 gives 7.07 and 10.00.
        QVERIFY(CurrencyValues::onSrcValueChange(&v, 50));
        QCOMPARE(*v.targetValue, 7.07);
        QCOMPARE(*v.baseValue, 10.0);
        QCOMPARE(*v.srcValue, 50.0);
        // An amount of zero or less is refused before anything is written, so the last good amount
        // stays.
        QVERIFY(!CurrencyValues::onSrcValueChange(&v, 0));
        QVERIFY(!CurrencyValues::onSrcValueChange(&v, -3));
        QCOMPARE(*v.srcValue, 50.0);

        CurrencyValues plain;
        plain.srcValue = 5;
        // False here means only that nothing was converted; the new amount is stored all the same.
        QVERIFY(!CurrencyValues::onSrcValueChange(&plain, 8));
        QCOMPARE(*plain.srcValue, 8.0);
    }

    // Typing an amount key by key passes through small amounts whose converted values round to a
    // cent or to nothing: the rate of the conversion still holds when the amount grows again.
    void amountTypedKeyByKeyKeepsTheConversionRate()
    {
        CurrencyValues v;
        v.srcSymbol = QStringLiteral("JPY");
        v.srcValue = 1000;
        v.targetSymbol = QStringLiteral("CNY");
        v.targetValue = 48;
        v.baseSymbol = QStringLiteral("CNY");
        v.baseValue = 48;
        // The rate is 48 / 1000 = 0.048. At amount 1 the result rounds to 0.05, and a rate taken
        // anew from that cent would end at 75.00 for 1500 instead of 72.00.
        for (const double typed : {100.0, 10.0, 1.0, 15.0, 150.0, 1500.0})
            QVERIFY(CurrencyValues::onSrcValueChange(&v, typed));
        QCOMPARE(*v.targetValue, 72.0);
        QCOMPARE(*v.baseValue, 72.0);

        // A rate so small that one yen converts to 0.00: the rate is not lost.
        v.targetValue = 0.6;
        v.baseValue = 0.6;
        v.srcValue = 100;
        for (const double typed : {10.0, 1.0, 10.0, 100.0, 1000.0})
            QVERIFY(CurrencyValues::onSrcValueChange(&v, typed));
        // 0.6 / 100 is a rate of 0.006, so 1000 has to come out as 6.00.
        QCOMPARE(*v.targetValue, 6.0);

        // A new conversion sets new amounts: its rate wins over the kept one.
        v.srcValue = 1000;
        v.targetValue = 50;
        QVERIFY(CurrencyValues::onSrcValueChange(&v, 2000));
        // 50 / 1000 gives 0.05 and so 100.00 for 2000; the earlier rate of 0.006 would have given
        // 12.00.
        QCOMPARE(*v.targetValue, 100.0);
    }

    void amountChangeWithoutRateKeepsConvertedValues()
    {
        // No typed amount yet: no rate, so nothing may become infinite or NaN.
        CurrencyValues v;
        v.srcValue = 0;
        v.targetSymbol = QStringLiteral("USD");
        v.targetValue = 14.14;
        v.baseSymbol = QStringLiteral("CNY");
        // Dividing by the old amount of 0 is avoided: the typed 50 is stored, the target stays as
        // it was, and the absent base amount stays absent.
        QVERIFY(!CurrencyValues::onSrcValueChange(&v, 50));
        QCOMPARE(*v.targetValue, 14.14);
        QVERIFY(!v.baseValue.has_value());
        QCOMPARE(*v.srcValue, 50.0);
    }

    void needConvert()
    {
        Asset cny = assetIn(QStringLiteral("CNY")), usd = assetIn(QStringLiteral("USD"));
        QVERIFY(!CurrencyValues::needConvert(0, &cny, nullptr, nullptr));
        // Without values the account's currency is compared with the base, and no account means
        // nothing to convert.
        QVERIFY(CurrencyValues::needConvert(0, &usd, nullptr, nullptr));
        QVERIFY(!CurrencyValues::needConvert(0, nullptr, nullptr, nullptr));

        CurrencyValues v = CurrencyValues::fromNonTransfer(QStringLiteral("EUR"), &usd, 10, 0, 0);
        // The codes fit the account, but the target amount is still 0, so a conversion is due
        // until one is filled in.
        QVERIFY(CurrencyValues::needConvert(0, &usd, nullptr, &v));
        v.targetValue = 11;
        QVERIFY(!CurrencyValues::needConvert(0, &usd, nullptr, &v));
        Asset eur = assetIn(QStringLiteral("EUR"));
        // These values were converted for a USD account. A CNY account makes them stale, while a
        // EUR account matches the typed currency and needs none.
        QVERIFY(CurrencyValues::needConvert(0, &cny, nullptr, &v));
        QVERIFY(!CurrencyValues::needConvert(0, &eur, nullptr, &v));

        // No source account: typed in the base currency needs nothing.
        CurrencyValues inBase = CurrencyValues::fromNonTransfer(QStringLiteral("CNY"), nullptr, 10, 0, 0);
        QVERIFY(!CurrencyValues::needConvert(1, nullptr, nullptr, &inBase));

        // Types 2 and 3 look at both accounts: a missing second account or two different
        // currencies call for a conversion.
        QVERIFY(CurrencyValues::needConvert(2, &cny, nullptr, nullptr));
        QVERIFY(!CurrencyValues::needConvert(2, &cny, &cny, nullptr));
        QVERIFY(CurrencyValues::needConvert(3, &cny, &usd, nullptr));
        CurrencyValues t = CurrencyValues::fromTransfer(cny, usd, 10, 0, 0);
        // For a transfer the codes decide: the values were built for CNY to USD, so that pair
        // passes and USD to USD does not.
        QVERIFY(!CurrencyValues::needConvert(2, &cny, &usd, &t));
        QVERIFY(CurrencyValues::needConvert(2, &usd, &usd, &t));
    }

    void currencyExtraToStore()
    {
        QVERIFY(!CurrencyValues::getCurrencyExtra(0, nullptr, nullptr, QStringLiteral("CNY")).has_value());
        Asset cny = assetIn(QStringLiteral("CNY"));
        CurrencyValues base = CurrencyValues::fromNonTransfer(QStringLiteral("CNY"), &cny, 10, 0, 0);
        // When everything is in the base currency there is nothing worth storing, with or without
        // an account.
        QVERIFY(!CurrencyValues::getCurrencyExtra(0, &cny, &base, QStringLiteral("CNY")).has_value());
        QVERIFY(!CurrencyValues::getCurrencyExtra(0, nullptr, &base, QStringLiteral("CNY")).has_value());

        // A transfer always keeps its data; converted parts only when positive.
        CurrencyValues t = CurrencyValues::fromTransfer(cny, cny, 10, 0, 0);
        const CurrencyExtra e = *CurrencyValues::getCurrencyExtra(2, &cny, &t, QStringLiteral("CNY"));
        // Without a converted amount the code is left out as well, so each pair is either complete
        // or null.
        QCOMPARE(dumpOf(e.toJson()), QStringLiteral(R"({"ss":"CNY","sv":10.0,"ts":null,"tv":null,"bs":null,"bv":null})"));
        t.baseValue = 10;
        t.targetValue = 10;
        const CurrencyExtra full = *CurrencyValues::getCurrencyExtra(2, &cny, &t, QStringLiteral("CNY"));
        QCOMPARE(dumpOf(full.toJson()), QStringLiteral(R"({"ss":"CNY","sv":10.0,"ts":"CNY","tv":10.0,"bs":"CNY","bv":10.0})"));

        Asset usd = assetIn(QStringLiteral("USD"));
        CurrencyValues foreign = CurrencyValues::fromNonTransfer(QStringLiteral("USD"), &usd, 10, 0, 0);
        QVERIFY(CurrencyValues::getCurrencyExtra(0, &usd, &foreign, QStringLiteral("CNY")).has_value());
    }
};

KELORA_TEST_MAIN(TestCurrency)
#include "tst_currency.moc"

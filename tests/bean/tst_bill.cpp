/*
 * Checks bills from reading JSON through the derived values (titles, totals, refunds,
 * base-currency amounts) to writing them back as full JSON or as a database row. Three pieces of
 * state live outside the bills: the clock, fixed for the whole run, the base currency, and the
 * source of the current user id. Slots that change the last two restore them at their end, since
 * the following slots rely on the defaults. Table-driven slots come in pairs, the one ending in
 * _data supplying the rows.
 */
#include "common/TestMain.h"

#include "bean/Asset.h"
#include "bean/Bill.h"
#include "utils/ImageHost.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"

namespace {
Json parse(const char *text) { return Json::parse(text); }
QString dumpOf(const Json &j) { return QString::fromStdString(j.dump()); }
// Dereferences the result unchecked, so it suits only input that yields a bill; JSON null, for
// one, does not.
Bill billOf(const char *text) { return *Bill::fromJson(parse(text)); }
} // namespace

class TestBill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        // The fixed time is in milliseconds, while bills store seconds: creation and reimbursement
        // times must therefore read 1710000000.
        kclock::setSource([] { return qint64(1710000000000); });
    }
    // Takes the fixed clock away again once the last slot has run.
    void cleanupTestCase() { kclock::setSource({}); }

    void readsDefaultsOfMissingKeys()
    {
        // Some absent keys get a default and others stay empty. assetid is the one to watch: read
        // without its key it has no value, but a bill built in code starts with -1.
        const Bill b = billOf(R"({"id":1,"type":0})");
        QCOMPARE(b.bookId, std::optional<qint64>(-1));
        QCOMPARE(b.packId, std::optional<qint64>(-1));
        QCOMPARE(b.platform, std::optional<qint64>(0));
        QVERIFY(!b.assetid.has_value());
        QVERIFY(!b.images.has_value());
        QVERIFY(!b.extra.has_value());
        QCOMPARE(Bill().assetid, std::optional<qint64>(-1));
        QVERIFY(!Bill::fromJson(Json(nullptr)).has_value());
    }

    void bookIdMayBeTextButIdMayNot()
    {
        // Only the book id is lenient about text. An id given as text, a number as remark or a
        // plain string as category is refused, and text in images has to parse as JSON.
        QCOMPARE(billOf(R"({"bookid":"12"})").bookId, std::optional<qint64>(12));
        QVERIFY_THROWS_EXCEPTION(TypeError, Bill::fromJson(parse(R"({"id":"12"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, Bill::fromJson(parse(R"({"remark":5})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, Bill::fromJson(parse(R"({"category":"x"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, Bill::fromJson(parse(R"({"images":"not json"})")));
        // Money may be any number.
        QCOMPARE(*billOf(R"({"money":12})").money, 12.0);
    }

    void readsExtraInEveryForm_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("hasExtra");
        // A row column holds text, so the text "null" has to mean the same as a real null: no
        // extra.
        QTest::newRow("text null") << R"({"extra":"null"})" << false;
        QTest::newRow("null") << R"({"extra":null})" << false;
        QTest::newRow("map") << R"({"extra":{"flag":1}})" << true;
        // The map is escaped twice, once for C++ and once for JSON, so the reader sees a string
        // that contains an object.
        QTest::newRow("text of map") << "{\"extra\":\"{\\\"flag\\\":1}\"}" << true;
    }
    void readsExtraInEveryForm()
    {
        QFETCH(QString, json);
        QFETCH(bool, hasExtra);
        const Bill b = *Bill::fromJson(Json::parse(json.toStdString()));
        QCOMPARE(b.extra.has_value(), hasExtra);
        // Presence alone would not prove that the content was parsed; flag 1 must also make the
        // bill not counted.
        if (hasExtra)
            QVERIFY(b.isNotCount());
    }

    void writesBothFormsInKeyOrder()
    {
        Bill b;
        // An 18-digit id is beyond what a double holds exactly, so the dump also proves that it
        // stays an integer.
        b.id = 171000000000012345LL;
        b.type = 0;
        b.money = 3.0;
        // Unset fields are written as null instead of being dropped. The exceptions come from the
        // defaults of a new bill: assetid -1, packid -1 and platform 0.
        const QString expectedJson = QStringLiteral(
            R"({"id":171000000000012345,"userid":null,"bookid":null,"type":0,"remark":null,"money":3.0,"status":null,)"
            R"("cateid":null,"time":null,"createtime":null,"updatetime":null,"assetid":-1,"fromid":null,"targetid":null,)"
            R"("descinfo":null,"category":null,"extra":null,"fromact":null,"targetact":null,"packid":-1,"platform":0,)"
            R"("username":null,"bookname":null,"images":null})");
        QCOMPARE(dumpOf(b.toJson()), expectedJson);
        const Json row = b.toDbJson();
        // The row has no category object, just the cateid. The two empty columns differ: extra
        // becomes the text "null", images a real null.
        QVERIFY(!row.contains("category"));
        QCOMPARE(row["extra"], Json("null"));
        QVERIFY(row["images"].is_null());
    }

    void roundTripsThroughJsonAndRow()
    {
        Bill b = Bill::newInstance(QStringLiteral("u1"), 5, QStringLiteral("午饭"), 12.5, 1709990000,
                                   QList<QString>{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        b.bookId = 77;
        b.category = Category(QStringLiteral("餐饮"));
        b.category->id = 9;
        // As the reader completes it, so that both sides compare alike.
        b.category->bookId = -1;
        b.category->editable = 1;
        b.category->parentid = Category::NON_PARENT_ID;
        b.cateid = 9;
        b.setFeeOrCoupon(-2);
        // Fee and currency data are set so that extra carries nested content through both round
        // trips.
        b.setCurrencyExtra(CurrencyExtra(QStringLiteral("USD"), 2.0, QStringLiteral("CNY"), 14.2,
                                         QStringLiteral("CNY"), 14.2));
        QVERIFY(*b.id > 100000000000000000LL);

        // Dumping and parsing again sends the values through text, so a loss of digits or of
        // number type would show up.
        const Json json = Json::parse(b.toJson().dump());
        const Bill fromJson = *Bill::fromJson(json);
        QCOMPARE(fromJson.id, b.id);
        QCOMPARE(dumpOf(fromJson.toJson()), dumpOf(b.toJson()));

        const Json row = Json::parse(b.toDbJson().dump());
        QVERIFY(row["extra"].is_string());
        QCOMPARE(row["images"], Json(R"(["a.jpg","b.jpg"])"));
        const Bill fromRow = *Bill::fromJson(row);
        QCOMPARE(fromRow.id, b.id);
        QCOMPARE(fromRow.images, b.images);
        // The category cannot come back from a row, so the comparison below is between the two row
        // forms, not the full JSON.
        QVERIFY(!fromRow.category.has_value());
        QCOMPARE(dumpOf(fromRow.toDbJson()), dumpOf(b.toDbJson()));
    }

    void emptyImagesRowReadsAsEmptyList()
    {
        // A key that is present but null gives an empty list, whereas a missing key leaves images
        // without a value. A number is also read as an empty list, unlike unparsable text, which
        // throws.
        const Bill b = billOf(R"({"images":null})");
        QVERIFY(b.images.has_value());
        QVERIFY(b.images->isEmpty());
        QVERIFY(billOf(R"({"images":5})").images->isEmpty());
    }

    void newInstanceIsLocalAndChanged()
    {
        const Bill b = Bill::newInstance(std::nullopt, 0, std::nullopt, 1.0, 100, std::nullopt);
        // A new bill starts with status 2, and both of its times come from the clock, not from the
        // time passed in, which is 100 here.
        QCOMPARE(b.status, std::optional<qint64>(2));
        QCOMPARE(b.createtime, std::optional<qint64>(1710000000));
        QCOMPARE(b.updatetime, b.createtime);
        QCOMPARE(QString::number(*b.id).size(), 18);
        // The id is the 13-digit millisecond clock followed by a five-digit tail from 10000 to
        // 19999, for example 1710000000000 and 12345. Bills made in the same millisecond thus
        // differ only in the tail.
        QVERIFY(QString::number(*b.id).startsWith(QStringLiteral("1710000000000")));
        const qint64 tail = *b.id % 100000;
        QVERIFY(tail >= 10000 && tail <= 19999);
    }

    void titles_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<bool>("withCategory");
        QTest::addColumn<QString>("categoryName");
        QTest::addColumn<QString>("title");
        const QString food = QStringLiteral("餐饮");
        // Types 0 and 1 show the category name only if it is asked for and a category exists;
        // otherwise their own word stands.
        QTest::newRow("0 plain") << qint64(0) << false << food << QStringLiteral("支出");
        QTest::newRow("0 named") << qint64(0) << true << food << food;
        QTest::newRow("0 no category") << qint64(0) << true << QString() << QStringLiteral("支出");
        QTest::newRow("1 plain") << qint64(1) << false << food << QStringLiteral("收入");
        QTest::newRow("1 named") << qint64(1) << true << food << food;
        // Types 2, 3, 4, 6, 7, 9, 10 and 11 have fixed titles, even with a category at hand.
        QTest::newRow("2") << qint64(2) << true << food << QStringLiteral("转账");
        QTest::newRow("3") << qint64(3) << true << food << QStringLiteral("还款");
        QTest::newRow("4") << qint64(4) << true << food << QStringLiteral("债务-收款");
        QTest::newRow("5 plain") << qint64(5) << false << food << QStringLiteral("报销");
        QTest::newRow("5 named") << qint64(5) << true << food << QStringLiteral("报销-餐饮");
        QTest::newRow("6") << qint64(6) << true << food << QStringLiteral("债务-借入");
        QTest::newRow("7") << qint64(7) << true << food << QStringLiteral("债务-借出");
        QTest::newRow("9") << qint64(9) << true << food << QStringLiteral("债务-还款");
        QTest::newRow("10") << qint64(10) << true << food << QStringLiteral("债务-利息支出");
        QTest::newRow("11") << qint64(11) << true << food << QStringLiteral("债务-利息收入");
        // Type 20 uses its own prefix only together with a category. Without one it falls back to
        // the same word as the unknown type 8.
        QTest::newRow("20 plain") << qint64(20) << true << QString() << QStringLiteral("其它");
        QTest::newRow("20 named") << qint64(20) << true << food << QStringLiteral("退款-餐饮");
        QTest::newRow("other plain") << qint64(8) << false << food << QStringLiteral("其它");
        QTest::newRow("other named") << qint64(8) << true << food << food;
    }
    void titles()
    {
        QFETCH(qint64, type);
        QFETCH(bool, withCategory);
        QFETCH(QString, categoryName);
        QFETCH(QString, title);
        std::optional<Category> c;
        // An empty name in the table stands for no category at all, not for a category with an
        // empty name.
        if (!categoryName.isEmpty())
            c = Category(categoryName);
        QCOMPARE(Bill::getBillTitle(type, withCategory, c), title);
    }

    void typeGroups_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<bool>("spend");
        QTest::addColumn<bool>("income");
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<bool>("refundable");
        // The expected flags are worked out from the type: 0 and 10 are spending, 1 and 11 income,
        // 2 and 3 transfers, and only 0 can be refunded. The remaining types must answer no to all
        // four questions.
        for (qint64 t : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 20})
            QTest::newRow(qPrintable(QString::number(t)))
                << t << (t == 0 || t == 10) << (t == 1 || t == 11) << (t == 2 || t == 3) << (t == 0);
    }
    void typeGroups()
    {
        QFETCH(qint64, type);
        Bill b;
        b.type = type;
        QTEST(b.isAllSpend(), "spend");
        QTEST(b.isAllIncome(), "income");
        QTEST(Bill::isAllTransfer(type), "transfer");
        QTEST(b.canRefund(), "refundable");
    }

    void feeAndCouponAddBackToTotal()
    {
        Bill b;
        b.money = 98;
        QCOMPARE(b.getBillTotalMoney(), 98.0);
        // The sign of the fee or coupon does not matter to the total: 98 with -2 and 98 with 2
        // both give 100.
        b.setFeeOrCoupon(-2);
        QCOMPARE(b.getBillTotalMoney(), 100.0);
        b.setFeeOrCoupon(2);
        QCOMPARE(b.getBillTotalMoney(), 100.0);
        // Once a currency record has an amount, that amount is the total; the 2 is not added, so
        // the result is 15 and not 17.
        b.setCurrencyExtra(CurrencyExtra(QStringLiteral("USD"), 15.0, std::nullopt, 0.0, std::nullopt, 0.0));
        QCOMPARE(b.getBillTotalMoney(), 15.0);
        // Clearing the currency empties just that part and keeps the extra record. On a bill
        // without extra, clearing must not create one.
        b.setCurrencyExtra(std::nullopt);
        QVERIFY(!b.extra->currencyExtra.has_value());
        Bill none;
        none.setCurrencyExtra(std::nullopt);
        QVERIFY(!none.extra.has_value());
    }

    void reimbursementRules()
    {
        Asset card;
        card.assetId = 42;
        card.name = QStringLiteral("招行");

        Bill spend;
        spend.type = 0;
        // Type 0 cannot be reimbursed, so the call leaves the bill untouched and does not even
        // create an extra record.
        spend.markBaoxiao(&card, std::nullopt, 10);
        QVERIFY(!spend.extra.has_value());
        QVERIFY(!spend.hasBaoxiaoed());

        Bill b;
        b.type = 5;
        b.money = 50;
        // With no date given, the clock supplies the time. The receiving asset is noted on the
        // bill itself, its id in targetid and its name in targetact.
        b.markBaoxiao(&card, std::nullopt, 30);
        QVERIFY(b.hasBaoxiaoed());
        QCOMPARE(b.extra->baoxiaotime, std::optional<qint64>(1710000000));
        QCOMPARE(b.targetid, std::optional<qint64>(42));
        QCOMPARE(b.targetact, card.name);
        QCOMPARE(b.getBaoXiaoedMoney(), 30.0);
        QCOMPARE(b.getBaoxiaoAssetId(), qint64(42));

        // A negative amount keeps the previous one.
        b.markBaoxiao(&card, std::nullopt, -1);
        QCOMPARE(*b.extra->baoxiaov, 30.0);
        // An amount equal to the bill's money does not count as a custom one. With -1 the getter
        // falls back to the full money, again 50.
        b.extra->baoxiaov = 50;
        QVERIFY(!b.hasCustomeBaoxiaoMoney());
        QCOMPARE(b.getBaoXiaoedMoney(), 50.0);
        b.extra->baoxiaov = -1;
        QCOMPARE(b.getBaoXiaoedMoney(), 50.0);

        // Undoing resets targetid to -1 but leaves the old asset name in targetact, so the name is
        // no sign of a reimbursement.
        b.markUnBaoxiao();
        QVERIFY(!b.hasBaoxiaoed());
        QCOMPARE(b.targetid, std::optional<qint64>(-1));
        QCOMPARE(b.targetact, card.name);
        QCOMPARE(b.getBaoxiaoAssetId(), qint64(-1));

        // Without an asset, targetid is -1 and, unlike after an undo, the name is cleared too. A
        // given date takes precedence over the clock.
        b.markBaoxiao(nullptr, QDateTime::fromSecsSinceEpoch(500), std::nullopt);
        QCOMPARE(b.targetid, std::optional<qint64>(-1));
        QVERIFY(!b.targetact.has_value());
        QCOMPARE(b.extra->baoxiaotime, std::optional<qint64>(500));
    }

    void refundTotalsInBaseCurrency()
    {
        Bill b = billOf(R"({"type":0,"money":50,"extra":{"rfds":{"101":20}}})");
        QVERIFY(b.hasRefunded());
        QCOMPARE(b.getTotalRefundMoneyForStat(), 20.0);
        // Both amounts are zero, so no rate can be formed and the refund stays at 20.
        b.setCurrencyExtra(CurrencyExtra(QStringLiteral("USD"), 0.0, std::nullopt, 0.0, QStringLiteral("CNY"), 0.0));
        QCOMPARE(b.getTotalRefundMoneyForStat(), 20.0);
        // The rate is 21.5 / 3, so 20 * 21.5 / 3 = 143.333 becomes 143.33.
        b.setCurrencyExtra(CurrencyExtra(QStringLiteral("USD"), 3.0, std::nullopt, 0.0, QStringLiteral("CNY"), 21.5));
        // 20 at the bill's own rate, rounded to cents.
        QCOMPARE(b.getTotalRefundMoneyForStat(), 143.33);
        QCOMPARE(Bill().getTotalRefundMoney(), 0.0);
    }

    void moneyAndFeeInBaseCurrency()
    {
        Bill b;
        b.money = 10;
        QCOMPARE(b.getMoneyInBase(), 10.0);
        QCOMPARE(b.getTransFeeForStat(), 0.0);
        b.setFeeOrCoupon(1);
        QCOMPARE(b.getTransFeeForStat(), 1.0);
        // The bill's 10 equals 72 in the base currency, so the fee of 1 is scaled by 72 / 10 to
        // 7.2.
        b.setCurrencyExtra(CurrencyExtra(QStringLiteral("USD"), 10.0, QStringLiteral("USD"), 10.0,
                                         QStringLiteral("CNY"), 72.0));
        QCOMPARE(b.getMoneyInBase(), 72.0);
        QCOMPARE(b.getTransFeeForStat(), 7.2);
        // The stored base amount is in CNY. Once the base currency differs, it no longer applies
        // and the plain money is returned.
        UserApiConfigs::updateBaseCurrency(QStringLiteral("EUR"));
        QCOMPARE(b.getMoneyInBase(), 10.0);
        // Restored before the next check, so that the zero base amount is the only reason left for
        // falling back to 10.
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        b.extra->currencyExtra->bv = 0.0;
        QCOMPARE(b.getMoneyInBase(), 10.0);
    }

    void debtSides_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("about");
        // The columns name the JSON keys that must hold each side. The own account sits in assetid
        // for types 4, 6, 7 and 9, but in fromid for 10 and 11, where assetid holds the debt
        // instead.
        QTest::newRow("4") << qint64(4) << "assetid" << "targetid";
        QTest::newRow("6") << qint64(6) << "assetid" << "targetid";
        QTest::newRow("7") << qint64(7) << "assetid" << "fromid";
        QTest::newRow("9") << qint64(9) << "assetid" << "fromid";
        QTest::newRow("10") << qint64(10) << "fromid" << "assetid";
        QTest::newRow("11") << qint64(11) << "fromid" << "assetid";
        QTest::newRow("0") << qint64(0) << "" << "";
    }
    void debtSides()
    {
        QFETCH(qint64, type);
        QFETCH(QString, current);
        QFETCH(QString, about);
        Asset own, debt;
        own.assetId = 1;
        debt.assetId = 2;
        Bill b;
        b.type = type;
        b.setDebtCurrentAsset(&own);
        b.setDebtAboutAsset(&debt);
        const Json j = b.toJson();
        // For a type that is no debt, both setters must do nothing: assetid keeps its initial -1
        // and the getters report -1.
        if (current.isEmpty()) {
            QCOMPARE(b.getDebtCurrentAssetId(), qint64(-1));
            QCOMPARE(b.getDebtAboutAssetId(), qint64(-1));
            QCOMPARE(j["assetid"], Json(-1));
            QVERIFY(j["fromid"].is_null() && j["targetid"].is_null());
            return;
        }
        QCOMPARE(j[current.toStdString()], Json(1));
        QCOMPARE(j[about.toStdString()], Json(2));
        QCOMPARE(b.getDebtCurrentAssetId(), qint64(1));
        QCOMPARE(b.getDebtAboutAssetId(), qint64(2));
        b.setDebtAboutAsset(nullptr);
        QCOMPARE(b.getDebtAboutAssetId(), qint64(-1));
    }

    void accounts()
    {
        Asset a, b;
        a.assetId = 3;
        a.name = QStringLiteral("现金");
        b.assetId = 4;
        Bill bill;
        // The second asset has no name, so the description shows "null" in its place.
        bill.setTransfer(a, b);
        QCOMPARE(bill.descinfo, std::optional<QString>(QStringLiteral("现金->null")));
        QCOMPARE(bill.fromid, std::optional<qint64>(3));
        bill.setAsset(&a);
        QCOMPARE(bill.assetid, std::optional<qint64>(3));
        // Passing null detaches the account: assetid returns to -1, and no transfer description is
        // left.
        bill.setAsset(nullptr);
        QCOMPARE(bill.assetid, std::optional<qint64>(-1));
        QVERIFY(!bill.descinfo.has_value());
    }

    void equalityByIdOnly()
    {
        Bill a, b;
        a.id = b.id = 7;
        a.money = 1;
        b.money = 2;
        // Differing money does not matter; two bills with the same id are equal, so this
        // comparison cannot detect an edit.
        QVERIFY(a == b);
        b.id = 8;
        QVERIFY(!(a == b));
    }

    void otherUserBill()
    {
        Bill b;
        b.userid = QStringLiteral("u2");
        // While no user is known, no bill counts as someone else's. The same goes for a bill
        // without a user id and for a null pointer.
        QVERIFY(!Bill::isOtherUserBill(&b));
        session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u1")); });
        QVERIFY(Bill::isOtherUserBill(&b));
        b.userid = QStringLiteral("u1");
        QVERIFY(!Bill::isOtherUserBill(&b));
        b.userid.reset();
        QVERIFY(!Bill::isOtherUserBill(&b));
        QVERIFY(!Bill::isOtherUserBill(nullptr));
        // The source is global, so it is emptied for the slots that follow.
        session_hooks::setUserIdSource({});
    }

    void imageUrls()
    {
        // Keys never choose the host: an address on the image host is kept, any other is refused.
        const QString onHost = image_host::host() + QStringLiteral("y.png");
        // A full address on the host comes back unchanged, without a size suffix, although the
        // small variant is asked for.
        QCOMPARE(Bill::getImageUrls(onHost, true), onHost);
        QCOMPARE(Bill::getImageUrls(QStringLiteral("https://x/y.png"), true), QString());
        // A key with parent steps gives an empty string, while in an accepted key the space is
        // encoded and the slash kept. The flag picks the suffix: true gives the small variant,
        // false the original one.
        QCOMPARE(Bill::getImageUrls(QStringLiteral("../../etc/x"), false), QString());
        QCOMPARE(Bill::getImageUrls(QStringLiteral("a b/c"), false), image_host::host() + QStringLiteral("a%20b/c!webporigin"));
        QVERIFY(Bill::getImageUrls(QStringLiteral("k1"), true).endsWith(QStringLiteral("k1!webpsmall240")));
        QVERIFY(Bill::getImageUrls(QStringLiteral("k1"), false).endsWith(QStringLiteral("k1!webporigin")));
        QVERIFY(Bill::getImageUrls(QStringLiteral("k1"), false).startsWith(QStringLiteral("http")));
    }

    void sorting()
    {
        auto make = [](qint64 id, double money, qint64 time) {
            Bill b;
            b.id = id;
            b.money = money;
            b.time = time;
            return b;
        };
        QList<Bill> list{make(1, 5, 100), make(2, 9, 50), make(3, 5, 300)};
        // Newest first: times 300, 100, 50 give ids 3, 1, 2.
        Bill::sortByTime(list);
        QCOMPARE(list[0].id, std::optional<qint64>(3));
        QCOMPARE(list[2].id, std::optional<qint64>(2));
        // Largest first. Ids 3 and 1 tie at 5, and the newer one is expected ahead, which is also
        // the order the previous sort left.
        Bill::sortByMoney(list);
        QCOMPARE(list[0].id, std::optional<qint64>(2));
        QCOMPARE(list[1].id, std::optional<qint64>(3));
        QCOMPARE(list[2].id, std::optional<qint64>(1));
    }
};

// The moc file has to be included after the class it describes, hence its place at the very end.
KELORA_TEST_MAIN(TestBill)
#include "tst_bill.moc"

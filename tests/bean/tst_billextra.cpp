/*
 * Checks how BillExtra is read from JSON, what its refund, flag and currency members then report,
 * and how it is written back. Cases parse a literal, look at fields or getters, and compare toJson
 * output by key or as dumped text, where key order and number form count too. They share no state,
 * so their order doesn't matter. The last case calls the static parse helpers directly, without
 * building a BillExtra.
 */
#include "common/TestMain.h"

#include "bean/BillExtra.h"

namespace {
// Dereferences the result at once, so it suits only text that yields a BillExtra.
BillExtra extraOf(const char *text) { return *BillExtra::fromJson(Json::parse(text)); }
QString dumpOf(const Json &j) { return QString::fromStdString(j.dump()); }
} // namespace

class TestBillExtra : public QObject {
    Q_OBJECT
private slots:
    void emptyMapDefaults()
    {
        const BillExtra e = extraOf("{}");
        // Parsing an empty map still fills several fields: -1 marks no reimbursed amount and no
        // old refund id, while the money fields and flag become zero.
        QCOMPARE(e.baoxiaov, std::optional<double>(-1.0));
        QCOMPARE(e.transfee, std::optional<double>(0.0));
        QCOMPARE(e.refundBillIdOld, std::optional<qint64>(-1));
        QCOMPARE(e.refundMoneyOld, std::optional<double>(0.0));
        QCOMPARE(e.flag, std::optional<qint64>(0));
        QVERIFY(!e.baoxiaoed && !e.baoxiaotime && !e.refundExtras && !e.refundSrcBillId && !e.currencyExtra);
        // The old refund pair and the zero flag are left out although they hold values, whereas
        // the two unset reimbursement fields are written as null.
        QCOMPARE(dumpOf(e.toJson()), QStringLiteral(R"({"baoxiaoed":null,"baoxiaotime":null,"baoxiaov":-1.0,"transfee":0.0})"));
        // Built in code: reimbursement time 0, no fee.
        QCOMPARE(dumpOf(BillExtra().toJson()),
                 QStringLiteral(R"({"baoxiaoed":null,"baoxiaotime":0,"baoxiaov":-1.0,"transfee":null})"));
    }

    void reimbursedAmountWriting_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // -0.5 is written as -1.0, the same text an absent key gives, while 0 stays 0.0. Comparing
        // dumped text also catches a 0 written without its decimal part.
        QTest::newRow("negative") << R"({"baoxiaov":-0.5})" << "-1.0";
        QTest::newRow("absent") << R"({})" << "-1.0";
        QTest::newRow("zero") << R"({"baoxiaov":0})" << "0.0";
        QTest::newRow("amount") << R"({"baoxiaov":12.5})" << "12.5";
    }
    void reimbursedAmountWriting()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        const BillExtra e = *BillExtra::fromJson(Json::parse(in.toStdString()));
        QCOMPARE(QString::fromStdString(e.toJson()["baoxiaov"].dump()), out);
    }

    void oldRefundFormWins()
    {
        // With both forms present the single refundid/refundv pair wins and the map is dropped:
        // the total is 30, not 10 or 40. The text id comes back as a number.
        const BillExtra e = extraOf(R"({"refundid":"55","refundv":30,"rfds":{"101":10}})");
        QVERIFY(!e.refundExtras.has_value());
        QCOMPARE(e.getRefundCount(), 1);
        QCOMPARE(e.getTotalRefundMoney(), 30.0);
        QCOMPARE(e.getRefundBillIds(), QList<qint64>{55});
        const Json back = e.toJson();
        QCOMPARE(back["refundid"], Json(55));
        QCOMPARE(back["refundv"], Json(30.0));
        QVERIFY(!back.contains("rfds"));
    }

    void oldRefundWithoutMoneyIsNoRefund()
    {
        // A zero refundv cancels the old form, yet the map entry of 10 does not step in, so the
        // count stays 0.
        const BillExtra e = extraOf(R"({"refundid":5,"refundv":0,"rfds":{"101":10}})");
        QVERIFY(!e.hasRefunded());
        QCOMPARE(e.getRefundCount(), 0);
        const Json back = e.toJson();
        QVERIFY(!back.contains("refundid"));
        QVERIFY(!back.contains("refundv"));
    }

    void refundMapKeepsOrder()
    {
        // "0102" parses to 102, an id already taken by the first key, so its 7 is dropped and the
        // total is 2.5 + 10 = 12.5. Ids keep the order of the input, not numeric order.
        const BillExtra e = extraOf(R"({"rfds":{"102":2.5,"101":10,"0102":7}})");
        QCOMPARE(e.getRefundBillIds(), (QList<qint64>{102, 101}));
        QCOMPARE(e.getRefundCount(), 2);
        QCOMPARE(e.getTotalRefundMoney(), 12.5);
        QVERIFY(e.hasRefunded());
        QCOMPARE(dumpOf(e.toJson()["rfds"]), QStringLiteral(R"({"102":2.5,"101":10.0})"));
    }

    void flagsAndSourceId()
    {
        const BillExtra e = extraOf(R"({"flag":3,"refundsid":"123456789012345678"})");
        // Flags combine as bits: 3 is 1 + 2, so both tests hold.
        QVERIFY(e.isHasFlag(1));
        QVERIFY(e.isHasFlag(2));
        // This id is above 2^53, so a detour through double would change its last digits.
        QCOMPARE(e.refundSrcBillId, std::optional<qint64>(123456789012345678LL));
        const Json back = e.toJson();
        QCOMPARE(back["flag"], Json(3));
        QCOMPARE(back["refundsid"], Json(123456789012345678LL));
        QVERIFY(!extraOf(R"({"flag":0})").toJson().contains("flag"));
    }

    void currencyData()
    {
        // Amounts may arrive as text. The missing tv and bv become 0.0, but the missing bs stays
        // unset and is written as null.
        const BillExtra e = extraOf(R"({"curr":{"ss":"USD","sv":"12.5","ts":"CNY"}})");
        QVERIFY(e.currencyExtra.has_value());
        QCOMPARE(*e.currencyExtra->sv, 12.5);
        QCOMPARE(*e.currencyExtra->tv, 0.0);
        QCOMPARE(*e.currencyExtra->bv, 0.0);
        QVERIFY(!e.currencyExtra->bs.has_value());
        QCOMPARE(dumpOf(e.toJson()["curr"]), QStringLiteral(R"({"ss":"USD","sv":12.5,"ts":"CNY","tv":0.0,"bs":null,"bv":0.0})"));
        QVERIFY(!extraOf(R"({"curr":null})").currencyExtra.has_value());
    }

    void wrongKindsFail_data()
    {
        QTest::addColumn<QString>("json");
        // The rows are well-formed JSON; only the kind of a value is wrong. Text is accepted for
        // an amount, as long as it reads as a number.
        QTest::newRow("text baoxiaoed") << R"({"baoxiaoed":"1"})";
        QTest::newRow("refund map not a map") << R"({"rfds":[1]})";
        QTest::newRow("currency not a map") << R"({"curr":"USD"})";
        QTest::newRow("flag not a number") << R"({"flag":"x"})";
        QTest::newRow("amount text not a number") << R"({"curr":{"sv":"abc"}})";
    }
    void wrongKindsFail()
    {
        QFETCH(QString, json);
        bool failed = false;
        try {
            BillExtra::fromJson(Json::parse(json.toStdString()));
        } catch (const std::runtime_error &) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void parseHelpers()
    {
        // The helpers take pointers, hence named values. A JSON null is a value of its own,
        // distinct from the null pointer passed further down, which reads as 0.0.
        const Json text("12"), num(12), dbl(2.5), nul(nullptr);
        QCOMPARE(BillExtra::parseJsonAsInt(&text), std::optional<qint64>(12));
        QCOMPARE(BillExtra::parseJsonAsInt(&num), std::optional<qint64>(12));
        QVERIFY(!BillExtra::parseJsonAsInt(&nul).has_value());
        // A fraction is refused rather than cut to 2.
        QVERIFY_THROWS_EXCEPTION(TypeError, BillExtra::parseJsonAsInt(&dbl));
        QCOMPARE(BillExtra::parseJsonAsDouble(nullptr), 0.0);
        QCOMPARE(BillExtra::parseJsonAsDouble(&text), 12.0);
        QCOMPARE(BillExtra::parseJsonAsDouble(&dbl), 2.5);
        const Json nanText("NaN");
        QVERIFY_THROWS_EXCEPTION(FormatError, BillExtra::parseJsonAsDouble(&nanText));
        QVERIFY(!BillExtra::parseJsonImages(Json::parse("{}")).has_value());
        // The images value may itself be text holding a JSON array. An absent key gives no value,
        // and a map gives an empty list.
        QCOMPARE(*BillExtra::parseJsonImages(Json::parse("{\"images\":\"[\\\"a\\\"]\"}")), QList<QString>{QStringLiteral("a")});
        QVERIFY(BillExtra::parseJsonImages(Json::parse(R"({"images":{}})"))->isEmpty());
        QVERIFY_THROWS_EXCEPTION(TypeError, BillExtra::parseJsonImages(Json::parse(R"({"images":[1]})")));
    }
};

KELORA_TEST_MAIN(TestBillExtra)
#include "tst_billextra.moc"

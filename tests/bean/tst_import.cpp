/*
 * Checks how import packs and sync replies are read from JSON. Literal texts go through
 * Json::parse into the fromJson readers, and the tests compare the resulting fields. They pin
 * where the readers are lenient, where an absent key gets a default, and which of two exception
 * types a bad value raises.
 */
#include "common/TestMain.h"

#include "bean/ImportPack.h"
#include "bean/SyncData.h"

namespace {
Json parse(const char *t) { return Json::parse(t); }
}

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void packs()
    {
        // The id is given as text and must still come out as the number 123, and the numeric
        // remark 2023 must come out as text.
        const ImportPack p = ImportPack::fromJson(parse(R"({"id":"123","name":"微信账单","time":1709990000,"count":2,
            "spend_count":1,"income_count":1,"transfer_count":0,"baoxiao_count":0,
            "new_accounts":["零钱",null,5],"billlist":[{"id":1,"type":0,"money":12,"remark":2023,"catename":"餐饮"},
            {"id":2,"type":1,"remark":null}],"info":{"name":"a.csv"}})"));
        QCOMPARE(p.id, std::optional<qint64>(123));
        // Of the three entries the null is dropped and the number 5 becomes the text "5", so two
        // names remain.
        QCOMPARE(p.newAccounts, (QList<QString>{QStringLiteral("零钱"), QStringLiteral("5")}));
        QVERIFY(p.newSpendCates.isEmpty());
        QCOMPARE(p.billList.size(), 2);
        const ImportBill &b = p.billList[0];
        QCOMPARE(*b.money, 12.0);
        QCOMPARE(*b.remark, QStringLiteral("2023"));
        QCOMPARE(*b.catename, QStringLiteral("餐饮"));
        // An absent assetid or packId reads as -1, while an absent bookId stays empty, so the two
        // cases must not be merged.
        QCOMPARE(b.assetid, std::optional<qint64>(-1));
        QCOMPARE(b.packId, std::optional<qint64>(-1));
        QVERIFY(!b.bookId.has_value());
        QVERIFY(!p.billList[1].remark.has_value());
        QCOMPARE(*p.info->name, QStringLiteral("a.csv"));
        // A preview bill is a bill: equal by id.
        Bill plain;
        plain.id = 1;
        QVERIFY(plain == b);
    }

    void sparsePack()
    {
        const ImportPack p = ImportPack::fromJson(parse(R"({"id":7})"));
        QVERIFY(p.billList.isEmpty());
        QVERIFY(p.newIncomeCates.isEmpty());
        QVERIFY(!p.info.has_value());
    }

    void malformedPacks_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("format");
        QTest::newRow("time as text") << R"({"time":"5"})" << false;
        QTest::newRow("count as text") << R"({"count":"5"})" << false;
        QTest::newRow("bill not a map") << R"({"billlist":[1]})" << false;
        QTest::newRow("baoxiao count as text") << R"({"baoxiao_count":"1"})" << false;
        // Text is allowed for the id, so only its conversion fails and the error is FormatError
        // instead of TypeError.
        QTest::newRow("id text not a number") << R"({"id":"abc"})" << true;
    }
    void malformedPacks()
    {
        QFETCH(QString, json);
        QFETCH(bool, format);
        const Json m = Json::parse(json.toStdString());
        if (format)
            QVERIFY_THROWS_EXCEPTION(FormatError, ImportPack::fromJson(m));
        else
            QVERIFY_THROWS_EXCEPTION(TypeError, ImportPack::fromJson(m));
    }

    void platforms()
    {
        const ImportPlatform p = ImportPlatform::fromJson(parse(R"({"name":"支付宝","icon":"i","id":3})"));
        QCOMPARE(p.id, std::optional<qint64>(3));
        QVERIFY(!ImportPackInfo::fromJson(Json(nullptr)).has_value());
    }

    void syncResults()
    {
        const SyncDataAll flat = SyncDataAll::fromJson(parse(R"({"new_ids":[5]})"));
        // The reply has no "bill" key, so its top-level id lists are read as the bill part.
        QCOMPARE(flat.bill->newIds, (std::optional<QList<qint64>>{{5}}));
        QVERIFY(!flat.bill->updateIds.has_value());
        QVERIFY(!flat.bill->delIds.has_value());

        const SyncDataAll nested = SyncDataAll::fromJson(
            parse(R"({"bill":{"update_ids":[7],"del_ids":[123456789012345678],"has_failed":false}})"));
        QCOMPARE(nested.bill->updateIds, (std::optional<QList<qint64>>{{7}}));
        // This id lies above 2^53, so a reader going through double would lose its last digits.
        QCOMPARE(nested.bill->delIds, (std::optional<QList<qint64>>{{123456789012345678LL}}));
        QVERIFY(!nested.bill->newIds.has_value());

        // A "bill" key holding null leaves the part empty.
        QVERIFY(!SyncDataAll::fromJson(parse(R"({"bill":null})")).bill.has_value());
        QVERIFY_THROWS_EXCEPTION(TypeError, SyncDataAll::fromJson(parse(R"({"has_failed":"no"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, SyncDataAll::fromJson(parse(R"({"new_ids":["5"]})")));
        // A null among the ids is an error, unlike a null in new_accounts, which is skipped.
        QVERIFY_THROWS_EXCEPTION(TypeError, SyncDataAll::fromJson(parse(R"({"new_ids":[5,null]})")));
    }
};

KELORA_TEST_MAIN(TestImport)
#include "tst_import.moc"

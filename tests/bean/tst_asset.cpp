/*
 * Checks how asset records and their smaller companions are read from JSON, written back either as
 * nested JSON or as a database row, and how the asset rules for visibility, debts, repayment and
 * sorting come out. Each slot builds its own records, so the slots share little beyond the
 * key-value store opened in initTestCase and the base currency held by UserApiConfigs. A slot that
 * changes that currency puts it back before it ends. The slot ending in _data fills the table that
 * the slot of the same base name runs through row by row.
 */
#include "common/TestMain.h"

#include "bean/Asset.h"
#include "bean/AssetTypeWrapper.h"
#include "bean/Bank.h"
#include "bean/Card.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"

#include <QDateTime>

namespace {
// Comparing dumped text makes key order and number spelling count, such as 10000.0 against 10000,
// which a comparison of Json values could let pass.
QString dumpOf(const Json &j) { return QString::fromStdString(j.dump()); }
// The id lies above 2^53, so it would lose its last digits if it ever passed through a double.
const char *kAsset = R"({"id":123456789012345678,"userid":"u1","name":"招行","icon":"i","money":-12.5,"incount":1})";
Asset make(qint64 type, qint64 sort, qint64 createtime, qint64 id)
{
    Asset a;
    a.assetId = id;
    a.type = type;
    a.sort = sort;
    a.createtime = createtime;
    return a;
}
} // namespace

class TestAsset : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots; if it fails, Qt Test skips them.
    void initTestCase() { QVERIFY(KV::init()); }

    void requiredKeys()
    {
        Json m = Json::parse(kAsset);
        // Erased as incount, then icon, yet the message must list "icon, incount": the order comes
        // from the reader, not from the removal.
        m.erase("incount");
        m.erase("icon");
        try {
            Asset::fromJson(m);
            QFAIL("a missing key must fail");
        } catch (const TypeError &e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("icon, incount")));
        }
        // A key that is present but null passes the required check and takes its default, here 1
        // for incount. The status, sort and lastPayTime values show the defaults of optional keys
        // that are absent.
        m["icon"] = nullptr;
        m["incount"] = nullptr;
        const Asset a = *Asset::fromJson(m);
        QCOMPARE(a.incount, std::optional<qint64>(1));
        QCOMPARE(a.status, std::optional<qint64>(0));
        QCOMPARE(a.sort, std::optional<qint64>(0));
        QCOMPARE(a.lastPayTime, std::optional<qint64>(-1));
        // An empty object yields no asset at all instead of a TypeError, although the required
        // keys are missing there too.
        QVERIFY(!Asset::fromJson(Json::object()).has_value());
        const Json textId = Json::parse(R"({"id":"1","userid":"u1","name":"n","icon":"i","money":1,"incount":1})");
        QVERIFY_THROWS_EXCEPTION(TypeError, Asset::fromJson(textId));
    }

    void nestedPartsAsMapOrText()
    {
        Json m = Json::parse(kAsset);
        // One nested part comes as JSON text, one as a map and one as the text "null", which must
        // count as no value.
        m["credit"] = R"({"statedate":5,"paydate":20,"limit":10000})";
        m["loan"] = Json::parse(R"({"accountId":9,"startdate":"2024-01-01","money":100})");
        m["extra"] = "null";
        const Asset a = *Asset::fromJson(m);
        QCOMPARE(a.assetId, std::optional<qint64>(123456789012345678LL));
        QCOMPARE(a.creditInfo->statedate, std::optional<qint64>(5));
        QCOMPARE(a.creditInfo->statein, std::optional<qint64>(0));
        QCOMPARE(a.loanInfo->accountId, std::optional<qint64>(9));
        QVERIFY(!a.extra.has_value());

        const Json json = a.toJson();
        QVERIFY(json["credit"].is_object());
        QVERIFY(json["extra"].is_null());
        // The row form stores nested parts as JSON text. The limit is held as a double, so 10000
        // comes back as 10000.0, and the defaulted statein is written out as well. Installments
        // stay out of the row.
        const Json row = a.toDbJson();
        QCOMPARE(row["credit"], Json(R"({"statedate":5,"paydate":20,"limit":10000.0,"statein":0})"));
        QCOMPARE(row["extra"], Json("null"));
        QVERIFY(!row.contains("installs"));
        // The row reads back to the same row.
        QCOMPARE(dumpOf(Asset::fromJson(row)->toDbJson()), dumpOf(row));
        QCOMPARE(dumpOf(Asset::fromJson(json)->toJson()), dumpOf(json));
    }

    void keyOrderAndBaseCurrency()
    {
        Asset a = *Asset::fromJson(Json::parse(kAsset));
        QCOMPARE(dumpOf(a.toJson()),
                 QStringLiteral(R"({"id":123456789012345678,"userid":"u1","name":"招行","icon":"i","color":null,"money":-12.5,)"
                                R"("incount":1,"type":null,"stype":null,"loan":null,"credit":null,"createtime":null,"status":0,)"
                                R"("extra":null,"sort":0,"lastpaytime":-1,"currency":"CNY"})"));
        // The asset has no currency of its own, so toJson looks up the base currency on each call:
        // the same object gives CNY before this line and EUR after it.
        UserApiConfigs::updateBaseCurrency(QStringLiteral("EUR"));
        QCOMPARE(a.toJson()["currency"], Json("EUR"));
        a.setCurrency(QStringLiteral("USD"));
        QCOMPARE(a.currency(), QStringLiteral("USD"));
        // The setting outlives this slot, so later ones would otherwise see EUR.
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
    }

    void installments()
    {
        Json m = Json::parse(kAsset);
        m["money"] = 1000;
        // Only the first entry counts: 100.5 + 4.5 fee = 105, leaving 1000 - 105 = 895. The second
        // drops out through incount 0, the third through status -1. Amounts may be text or
        // numbers.
        m["installs"] = Json::parse(R"([{"id":1,"money":"100.5","fee":"4.5","incount":1,"status":1},
                                        {"id":2,"money":50,"fee":0,"incount":0,"status":1},
                                        {"id":3,"money":70,"fee":0,"incount":1,"status":-1}])");
        const Asset a = *Asset::fromJson(m);
        QCOMPARE(a.installmentList->size(), size_t(3));
        QCOMPARE(a.getInstallMoney(), 105.0);
        QCOMPARE(a.getMoneyWithInstalment(), 895.0);
        // A null list reads as an empty one, while an entry that is not an object is refused.
        m["installs"] = nullptr;
        QVERIFY(Asset::fromJson(m)->installmentList->empty());
        Json bad = m;
        bad["installs"] = Json::parse("[1]");
        QVERIFY_THROWS_EXCEPTION(TypeError, Asset::fromJson(bad));
    }

    void visibilityToggle_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<qint64>("after");
        // For types 1 and 2, status 0 turns into 2, and 1 or 2 turns back into 0. Type 5 is left
        // as it was.
        QTest::newRow("fund shown") << qint64(1) << qint64(0) << qint64(2);
        QTest::newRow("fund finished") << qint64(1) << qint64(1) << qint64(0);
        QTest::newRow("card hidden") << qint64(2) << qint64(2) << qint64(0);
        QTest::newRow("debt") << qint64(5) << qint64(0) << qint64(0);
    }
    void visibilityToggle()
    {
        QFETCH(qint64, type);
        QFETCH(qint64, status);
        Asset a;
        a.type = type;
        a.status = status;
        a.toggleVisible();
        QTEST(*a.status, "after");
    }

    // The sign must fit the stype: 51 yields only negative money and 52 only positive money. The
    // wrong sign, or another stype, gives 0.
    void debtLoanMoney()
    {
        Asset a;
        a.stype = 51;
        a.money = 30;
        QCOMPARE(a.getDebtLoanMoney(), 0.0);
        a.money = -30;
        QCOMPARE(a.getDebtLoanMoney(), -30.0);
        a.stype = 52;
        a.money = -5;
        QCOMPARE(a.getDebtLoanMoney(), 0.0);
        a.money = 5;
        QCOMPARE(a.getDebtLoanMoney(), 5.0);
        a.stype = 1;
        QCOMPARE(a.getDebtLoanMoney(), 0.0);
    }

    void hasPay()
    {
        // Noon local time keeps the calendar day clear of midnight.
        auto at = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)).toSecsSinceEpoch(); };
        QVERIFY(Asset::isHasPay(10, at(2024, 3, 10), 2024, 3));
        QVERIFY(!Asset::isHasPay(10, at(2024, 3, 11), 2024, 3));
        QVERIFY(!Asset::isHasPay(10, at(2024, 4, 5), 2024, 3));
        // A repayment in the same month of another year is not this month's.
        QVERIFY(!Asset::isHasPay(10, at(2023, 3, 5), 2024, 3));
        // In UTC, time 0 is 1 January 1970, so day and month alone would match January 2024; it
        // must still mean unpaid.
        QVERIFY(!Asset::isHasPay(10, 0, 2024, 1));
    }

    void sortsByKind()
    {
        // Type 2 leads, then type 1 by ascending sort (ids 5, 1), then type 5 with the newest
        // createtime first (ids 4, 3).
        QList<Asset> list{make(1, 2, 0, 1), make(2, 0, 0, 2), make(5, 0, 100, 3), make(5, 0, 200, 4), make(1, 1, 0, 5)};
        Asset::sortAssetByType(list);
        QList<qint64> ids;
        for (const Asset &a : list)
            ids << *a.assetId;
        QCOMPARE(ids, (QList<qint64>{2, 5, 1, 4, 3}));

        // With type and sort equal, id 2 goes first: it has the lower stype and the older
        // createtime, so the newest-first order of type 5 does not apply here.
        QList<Asset> same{make(3, 1, 50, 1), make(3, 1, 10, 2), make(4, 0, 0, 3)};
        same[0].stype = 31;
        same[1].stype = 30;
        Asset::sortAssetByType(same);
        QCOMPARE(*same[0].assetId, qint64(2));
        QCOMPARE(*same[2].assetId, qint64(3));
    }

    void smallRecords()
    {
        // Unlike an asset, a card accepts its id as text and writes it back as a number. Text that
        // is not a number raises FormatError, not TypeError.
        const Card card = *Card::fromJson(Json::parse(R"({"id":"15","userid":"u","type":1,"cardno":"6222"})"));
        QCOMPARE(card.id, std::optional<qint64>(15));
        QCOMPARE(card.dbID(), QVariant(qint64(15)));
        QCOMPARE(dumpOf(card.toJson()), QStringLiteral(R"({"id":15,"userid":"u","type":1,"cardno":"6222","bank":null,"owner":null,"remark":null,"createtime":null,"sort":null})"));
        // A fresh card starts with sort 0, whereas the card read above without that key keeps
        // null.
        QCOMPARE(Card().sort, std::optional<qint64>(0));
        QVERIFY_THROWS_EXCEPTION(FormatError, Card::fromJson(Json::parse(R"({"id":"x15"})")));

        const Json typeMap = Json::parse(R"({"icon":"c","name":"招行","type":2,"stype":21,"c":"red"})");
        Json wrapper = Json::object();
        wrapper["name"] = "信用卡";
        // The wrapper holds its type as JSON text in both directions, and a missing type becomes
        // the text "null".
        wrapper["type"] = typeMap.dump();
        const AssetTypeWrapper w = *AssetTypeWrapper::fromJson(wrapper);
        QVERIFY(w.type->needBank());
        QCOMPARE(w.toJson()["type"], Json(R"({"icon":"c","name":"招行","type":2,"stype":21,"c":"red"})"));
        QCOMPARE(AssetTypeWrapper().toJson()["type"], Json("null"));
        QVERIFY(!w.dbID().isValid());

        const Bank bank = *Bank::fromJson(Json::parse(R"({"icon":"b","name":"工商银行","c":"darkred","name2":"工行"})"));
        QCOMPARE(dumpOf(bank.toJson()), QStringLiteral(R"({"icon":"b","name":"工商银行","c":"darkred","name2":"工行","name3":null})"));

        AssetExtra e;
        // An unset bank is left out of the output, while an unset initmoney is still written as
        // null.
        QCOMPARE(dumpOf(e.toJson()), QStringLiteral(R"({"initmoney":null})"));
        e.bank = QStringLiteral("农行");
        e.initmoney = -404;
        QCOMPARE(dumpOf(e.toJson()), QStringLiteral(R"({"initmoney":-404.0,"bank":"农行"})"));

        // Here an empty object does give a record, filled with defaults.
        const CreditInfo c = *CreditInfo::fromJson(Json::object());
        QCOMPARE(dumpOf(c.toJson()), QStringLiteral(R"({"statedate":-1,"paydate":-1,"limit":-1.0,"statein":0})"));
        QCOMPARE(dumpOf(LoanInfo().toJson()),
                 QStringLiteral(R"({"accountId":null,"startdate":null,"enddate":null,"remark":null,"money":null,"totalpay":null})"));
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file; without
// it the program would not link.
KELORA_TEST_MAIN(TestAsset)
#include "tst_asset.moc"

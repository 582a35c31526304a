/*
 * Checks the JSON forms of instalments and repeating tasks. Objects are built by newInstance or
 * fromJson, written by toJson or by toDbJson, and often read back again. In the database form the
 * nested data is one JSON text in a single column, whereas toJson keeps it as a nested value.
 * Several checks compare dumped text, so they fix the key order as well as the values.
 */
#include "common/TestMain.h"

#include "bean/Installment.h"
#include "bean/RepeatTask.h"

namespace {
QString dumpOf(const Json &j) { return QString::fromStdString(j.dump()); }
Json parse(const char *t) { return Json::parse(t); }
} // namespace

class TestPlans : public QObject {
    Q_OBJECT
private slots:
    void newInstallment()
    {
        const Installment i = Installment::newInstance();
        QCOMPARE(i.status, std::optional<qint64>(1));
        QCOMPARE(i.type, std::optional<qint64>(1));
        QCOMPARE(i.inCount, std::optional<qint64>(1));
        QCOMPARE(i.totalMoney, 0.0);
        QCOMPARE(*i.data->feetype, QStringLiteral("ave"));
        QCOMPARE(*i.data->lefttype, QStringLiteral("first"));
        QVERIFY(!i.data->cateid.has_value());
    }

    void installmentReader()
    {
        const Installment i = *Installment::fromJson(parse(R"({"id":123456789012345678,"totalmoney":"1200.5","money":3})"));
        // The reader leaves absent fields empty; the value 1 for type, status and inCount comes
        // from newInstance alone.
        QVERIFY(!i.type.has_value());
        QVERIFY(!i.status.has_value());
        QVERIFY(!i.inCount.has_value());
        // Amounts may come as text or as numbers: "1200.5" reads as 1200.5 and 3 as 3.0, while the
        // absent fee reads as 0.
        QCOMPARE(i.totalMoney, 1200.5);
        QCOMPARE(i.money, 3.0);
        QCOMPARE(i.fee, 0.0);
        QVERIFY(!i.data.has_value());
        QCOMPARE(i.dbID(), QVariant(qint64(123456789012345678LL)));
        // Text is allowed for an amount, so "abc" fails in the conversion. A count must be a
        // number, so even "3" is a type error.
        QVERIFY_THROWS_EXCEPTION(FormatError, Installment::fromJson(parse(R"({"fee":"abc"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, Installment::fromJson(parse(R"({"count":"3"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, Installment::fromJson(parse(R"({"data":"not json"})")));
    }

    void installmentForms()
    {
        Installment i = Installment::newInstance();
        // dataId is what the row carries as its id, as the "id":5 in the text below shows.
        i.dataId = 5;
        i.data.reset();
        const Json json = i.toJson();
        QVERIFY(json["data"].is_null());
        const Json row = i.toDbJson();
        // The column holds the four-letter text "null" here, not a JSON null, because the data is
        // dumped to text even when there is none.
        QCOMPARE(row["data"], Json("null"));
        QCOMPARE(row.size(), size_t(18));
        QCOMPARE(dumpOf(row),
                 QStringLiteral(R"({"id":5,"name":null,"userid":null,"assetid":null,"type":1,"starttime":0,"updatetime":0,)"
                                R"("createtime":0,"totalcount":0,"count":0,"totalmoney":0.0,"totalfee":0.0,"money":0.0,)"
                                R"("fee":0.0,"status":1,"packid":null,"incount":1,"data":"null"})"));
        // The text "null" has to read back as no data, or a stored row would come back with an
        // empty template.
        QVERIFY(!Installment::fromJson(row)->data.has_value());
    }

    void installmentTemplate()
    {
        Installment i = Installment::newInstance();
        i.data->category = Category(QStringLiteral("数码"));
        i.data->category->id = 3;
        i.data->images = QList<QString>{QStringLiteral("a")};
        const Json json = i.toJson();
        // Inside the data the category is itself dumped to text, so the database form nests text
        // within text.
        QVERIFY(json["data"]["category"].is_string());
        QCOMPARE(dumpOf(json["data"]),
                 QStringLiteral(R"({"cateid":null,"remark":null,"images":["a"],"feetype":"ave","lefttype":"first",)")
                     + QStringLiteral(R"("category":)") + dumpOf(Json(i.data->category->toJson().dump()))
                     + QStringLiteral(R"(,"asset":null,"billflag":null})"));
        // Dumping and parsing the row imitates a trip through storage, so both layers of text must
        // be unpacked again.
        const Installment back = *Installment::fromJson(Json::parse(i.toDbJson().dump()));
        QCOMPARE(*back.data->category->name, QStringLiteral("数码"));
        // The flag was written as null and comes back as 0, so this field does not survive the
        // trip unchanged.
        QCOMPARE(back.data->billflag, std::optional<qint64>(0));
        QCOMPARE(*back.data->images, QList<QString>{QStringLiteral("a")});
        // A map category reads as well.
        const InstallmentData d = *InstallmentData::fromJson(parse(R"({"category":{"id":1,"name":"x"},"images":null})"));
        QCOMPARE(*d.category->name, QStringLiteral("x"));
        // A null image list reads as a present but empty list.
        QVERIFY(d.images->isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, d.dbID());
    }

    void repeatTaskForms()
    {
        Json data = parse(R"({"start":"2024-03-05","repeat":{"type":"week","value":[1,"3"]},"cateid":4,"fromid":-1,
                                "money":"12.5","time":"08:30"})");
        // Category and images are put in as JSON text, the form the reader has to unpack.
        data["category"] = parse(R"({"id":4,"name":"n"})").dump();
        data["images"] = parse(R"(["k"])").dump();
        Json task = parse(R"({"id":9,"userid":"u","type":0,"status":1,"packid":77})");
        task["data"] = data;
        const RepeatTask t = RepeatTask::fromJson(task);
        QVERIFY(!t.data->end.has_value());
        QCOMPARE(t.data->money, 12.5);
        QCOMPARE(t.data->fee, 0.0);
        QCOMPARE(t.data->billflag, std::optional<qint64>(0));
        QCOMPARE(*t.data->category->name, QStringLiteral("n"));
        QCOMPARE(*t.data->images, QList<QString>{QStringLiteral("k")});
        QCOMPARE(*t.data->repeat->type, QStringLiteral("week"));

        const Json json = t.toJson();
        QVERIFY(json["data"]["category"].is_object());
        // The mixed list of the number 1 and the text "3" is kept as it came, without turning
        // either into the other's type.
        QCOMPARE(dumpOf(json["data"]["repeat"]), QStringLiteral(R"({"type":"week","value":[1,"3"]})"));
        const Json row = t.toDbJson();
        QCOMPARE(row.size(), size_t(9));
        QVERIFY(row["data"].is_string());
        // Reading a row and writing it again must give the same text, which covers key order too.
        QCOMPARE(dumpOf(RepeatTask::fromJson(row).toDbJson()), dumpOf(row));
        QCOMPARE(QString::fromStdString(row.begin().key()), QStringLiteral("id"));
        RepeatTask none;
        QCOMPARE(none.toDbJson()["data"], Json("null"));
    }

    void repeatTaskFailures()
    {
        QVERIFY_THROWS_EXCEPTION(TypeError, RepeatTask::fromJson(Json(nullptr)));
        // There is no "repeat" here, and the reader requires one.
        QVERIFY_THROWS_EXCEPTION(TypeError, RepeatTaskData::fromJson(parse(R"({"start":"2024-01-01"})")));
        QVERIFY_THROWS_EXCEPTION(TypeError, RepeatTaskData::fromJson(parse(R"({"repeat":{"type":"day"},"end":"x"})")));
        QVERIFY(!RepeatTaskData::fromJson(Json(nullptr)).has_value());
    }

    void repeatEnds()
    {
        const RepeatEnd byDate = *RepeatEnd::fromJson(parse(R"({"date":"2024-12-31","count":-1})"));
        QVERIFY(byDate.byDate());
        // An empty date counts as no date, so this end goes by its count of 3.
        QVERIFY(!RepeatEnd::fromJson(parse(R"({"date":"","count":3})"))->byDate());
        const RepeatEnd none = *RepeatEnd::fromJson(parse(R"({"count":null})"));
        QVERIFY(!none.byDate());
        QCOMPARE(none.count, qint64(0));
        QCOMPARE(dumpOf(byDate.toJson()), QStringLiteral(R"({"date":"2024-12-31","count":-1})"));
        const std::optional<RepeatTaskData> d = RepeatTaskData::fromJson(parse(R"({"repeat":{"type":"day"},"end":{"count":5}})"));
        QVERIFY(d && d->end && d->repeat);
        QCOMPARE(d->end.value().count, qint64(5));
        QVERIFY(!d->repeat.value().value.has_value());
    }
};

KELORA_TEST_MAIN(TestPlans)
#include "tst_plans.moc"

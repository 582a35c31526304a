// Server lists that replace stored rows, stored through the paths their pages take: a list with a
// record that has no readable id, or a row of the user's own list naming another user, changes
// nothing; an entry the list reads as none is passed over; a null optional field takes its default and
// fails no other record; a list naming one id twice keeps the last copy, shown and stored alike;
// rows stored for the user carry the user's id, so the user's next list replaces them.
#include "common/TestMain.h"
#include "core/network/api/AssetAPI.h"
#include "core/network/api/BookAPI.h"
#include "core/network/api/CardAPI.h"
#include "core/network/api/CurrencyAPI.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/TableAccess.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/book/BookListPresenter.h"
#include "ui/card/list/CardManagePresenterImpl.h"
#include "ui/cycle/InstallmentListPage.h"

using json = nlohmann::ordered_json;
using nettest::run;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);
const QString kFailed = QStringLiteral("请求失败，请稍后重试");

// Each list: its table and a good record of it (the id and the field the cases change are
// filled in by record()).
struct ListCase {
    const char *table;
    const char *idKey;
    const char *field;
    json base;
};

const QMap<QString, ListCase> &cases()
{
    static const QMap<QString, ListCase> all = {
        {"asset/list",
         {"user_asset", "id", "name",
          json{{"userid", "10001"}, {"icon", "cash"}, {"money", 10.0}, {"incount", 1}, {"type", 1}, {"stype", 11},
               {"status", 0}, {"createtime", 1700000000}}}},
        {"usercard/mycards", {"user_card", "id", "cardno", json{{"userid", "10001"}, {"bank", "工行"}, {"type", 1}}}},
        {"installment/list",
         {"user_installment", "id", "name",
          json{{"userid", "10001"}, {"assetid", 3}, {"type", 1}, {"totalcount", 3}, {"count", 1}, {"totalmoney", 300.0},
               {"money", 100.0}, {"status", 0}, {"starttime", 1700000000}, {"createtime", 1700000000}}}},
        {"book/list", {"user_book2", "bookid", "name", json{{"userid", "10001"}, {"createtime", 1700000000}}}},
        {"currency/listv2",
         {"currency3", "symbol", "name",
          json{{"sign", "$"}, {"baseprice", "7.1"}, {"pricetime", 1700000000}, {"type", 1}}}},
    };
    return all;
}

json record(const QString &ctrlAct, const json &id, const QString &value)
{
    const ListCase &c = cases()[ctrlAct];
    json r = json::object();
    r[c.idKey] = id;
    for (auto it = c.base.begin(); it != c.base.end(); ++it)
        r[it.key()] = it.value();
    r[c.field] = value.toStdString();
    return r;
}

// Lists that read an empty object as no entry.
bool skipsEmptyEntries(const QString &ctrlAct) { return ctrlAct == "book/list" || ctrlAct == "currency/listv2"; }

json firstId(const QString &ctrlAct) { return ctrlAct == "currency/listv2" ? json("USD") : json(501); }
json secondId(const QString &ctrlAct) { return ctrlAct == "currency/listv2" ? json("EUR") : json(502); }

QByteArray reply(const json &list)
{
    return QByteArray::fromStdString(json{{"ec", 200}, {"em", ""}, {"data", {{"list", list}, {"hasmore", 0}}}}.dump());
}

// Every row of the table, as stored.
QStringList rows(const QString &table)
{
    QStringList out;
    for (const DbRow &row : TableAccess::rawQuery(table, "SELECT * FROM " + table + " ORDER BY rowid", {}))
        out << QString::fromStdString(row.dump());
    return out;
}

// One cell of the row whose key column holds id.
json cell(const QString &ctrlAct, const json &id, const char *column)
{
    const ListCase &c = cases()[ctrlAct];
    const QString table = QString::fromLatin1(c.table);
    const QVariant key = id.is_string() ? QVariant(QString::fromStdString(id.get<std::string>())) : QVariant(id.get<qint64>());
    const DbRows found = TableAccess::rawQuery(
        table, "SELECT * FROM " + table + " WHERE " + QString::fromLatin1(c.idKey) + " = ?", {key});
    return found.size() == 1 ? found.front()[column] : json("no single row");
}

// The plan list page's own hooks, for a presenter the test watches.
struct PlanPage : InstallmentListPage {
    using InstallmentListPage::InstallmentListPage;
    PlanListPresenter<Installment>::Hooks hooks() const { return presenterHooks(); }
};
} // namespace

class TestListStores : public QObject {
    Q_OBJECT
    nettest::Env env;

    // The list asked and stored as its page does; the list the page is given (none after a failure).
    std::optional<json> refresh(const QString &ctrlAct)
    {
        auto shown = [](const auto &list) {
            json out = json::array();
            for (const auto &r : list)
                out.push_back(r.toJson());
            return out;
        };
        if (ctrlAct == "asset/list") {
            const asset_refresh::LocalState asked = asset_refresh::localState(kUid);
            const auto r = run(AssetAPI().list(kUid, 0));
            if (!r.isSuccess() || !r.data)
                return std::nullopt;
            asset_refresh::saveList(kUid, *r.data, 0, asked);
            return shown(*r.data);
        }
        if (ctrlAct == "usercard/mycards") {
            auto presenter = std::make_shared<CardManagePresenterImpl>();
            run(presenter->refreshByUser());
            // A failed answer leaves the presenter without cards, and says so.
            return env.toasts.contains(kFailed) ? std::nullopt : std::optional<json>(shown(presenter->allCards));
        }
        if (ctrlAct == "installment/list") {
            std::optional<json> given;
            PlanListPresenter<Installment> presenter(PlanPage().hooks(), [&](const std::optional<QList<Installment>> &list) {
                given = list ? std::optional<json>(shown(*list)) : std::nullopt;
            });
            run(presenter.loadFromAPI());
            return given;
        }
        if (ctrlAct == "book/list") {
            const auto list = run(BookListPresenterImpl().loadFromAPI(-1));
            return list ? std::optional<json>(shown(*list)) : std::nullopt;
        }
        const auto list = run(CurrencyManagePresenterImpl::loadFromAPI());
        return list ? std::optional<json>(shown(*list)) : std::nullopt;
    }

    // The server's good list of two records, stored as the page stores it.
    void seed(const QString &ctrlAct)
    {
        env.server.setCannedReply(ctrlAct, {200, reply(json::array({record(ctrlAct, firstId(ctrlAct), "一"),
                                                                    record(ctrlAct, secondId(ctrlAct), "二")}))});
        QVERIFY(refresh(ctrlAct));
        QCOMPARE(cell(ctrlAct, secondId(ctrlAct), cases()[ctrlAct].field), json("二"));
        env.toasts.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        QVERIFY(env.sessionLogin(kUid));
    }
    void init()
    {
        env.toasts.clear();
        env.server.clearCannedReplies();
        for (const ListCase &c : cases())
            TableAccess::rawExec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(c.table), {});
    }

    // A record without a readable id fails the reply: the stored rows stay as they were (the
    // default book included), and the person is told. So does an entry that gives no record at
    // all ({}) in a list of the user's own rows.
    void recordWithoutIdChangesNothing_data()
    {
        QTest::addColumn<QString>("ctrlAct");
        QTest::addColumn<QByteArray>("body");
        for (const QString &ctrlAct : cases().keys()) {
            if (!skipsEmptyEntries(ctrlAct)) {
                QTest::addRow("%s, [{}]", qPrintable(ctrlAct)) << ctrlAct << reply(json::array({json::object()}));
                QTest::addRow("%s, a good record and {}", qPrintable(ctrlAct))
                    << ctrlAct << reply(json::array({record(ctrlAct, firstId(ctrlAct), "新"), json::object()}));
            }
            const json noId = record(ctrlAct, nullptr, "无");
            QTest::addRow("%s, id null", qPrintable(ctrlAct)) << ctrlAct << reply(json::array({noId}));
        }
        QTest::newRow("book/list, default book and an id beyond 64 bits")
            << "book/list"
            << reply(json::array({record("book/list", -1, "默认账本"), record("book/list", json(18446744073709551615ULL), "x")}));
        QTest::newRow("asset/list, id beyond 64 bits")
            << "asset/list" << reply(json::array({record("asset/list", json(18446744073709551615ULL), "x")}));
        QTest::newRow("usercard/mycards, id 0") << "usercard/mycards" << reply(json::parse(R"([{"id":0}])"));
        QTest::newRow("currency/listv2, symbol empty") << "currency/listv2" << reply(json::parse(R"([{"symbol":""}])"));
    }
    void recordWithoutIdChangesNothing()
    {
        QFETCH(QString, ctrlAct);
        QFETCH(QByteArray, body);
        seed(ctrlAct);
        const QString table = QString::fromLatin1(cases()[ctrlAct].table);
        const QStringList before = rows(table);
        QCOMPARE(before.size(), 2);
        env.server.setCannedReply(ctrlAct, {200, body});
        QVERIFY(!refresh(ctrlAct));
        QCOMPARE(rows(table), before);
        QCOMPARE(env.toasts, QStringList{kFailed});
    }

    // The book and currency lists read an empty object (and the book list one without "bookid")
    // as no entry: the others are stored and shown, nothing fails.
    void entryWithoutRecordIsSkipped_data()
    {
        QTest::addColumn<QString>("ctrlAct");
        QTest::addColumn<QByteArray>("between"); // the entry between two good records
        QTest::newRow("book/list, {}") << "book/list" << QByteArray("{}");
        QTest::newRow("book/list, no bookid") << "book/list" << QByteArray(R"({"name":"无编号","userid":"10001"})");
        QTest::newRow("currency/listv2, {}") << "currency/listv2" << QByteArray("{}");
    }
    void entryWithoutRecordIsSkipped()
    {
        QFETCH(QString, ctrlAct);
        QFETCH(QByteArray, between);
        env.server.setCannedReply(ctrlAct, {200, reply(json::array({record(ctrlAct, firstId(ctrlAct), "一"),
                                                                    json::parse(between.toStdString()),
                                                                    record(ctrlAct, secondId(ctrlAct), "二")}))});
        const std::optional<json> shown = refresh(ctrlAct);
        QVERIFY(shown);
        QCOMPARE(shown->size(), size_t(2));
        QVERIFY(env.toasts.isEmpty());
        QCOMPARE(rows(QString::fromLatin1(cases()[ctrlAct].table)).size(), 2);
        QCOMPARE(cell(ctrlAct, firstId(ctrlAct), cases()[ctrlAct].field), json("一"));
        QCOMPARE(cell(ctrlAct, secondId(ctrlAct), cases()[ctrlAct].field), json("二"));
    }

    // A row of the user's own list naming another user fails the reply: stored as that user's, it
    // would show when that user logs in here. An account's plans are the account's user's too.
    void rowOfAnotherUserChangesNothing_data()
    {
        QTest::addColumn<QString>("ctrlAct");
        QTest::addColumn<QByteArray>("body");
        for (const char *ctrlAct : {"asset/list", "usercard/mycards", "installment/list"}) {
            json other = record(ctrlAct, 77, "家人的");
            other["userid"] = "10002";
            QTest::addRow("%s", ctrlAct) << QString::fromLatin1(ctrlAct)
                                         << reply(json::array({record(ctrlAct, firstId(ctrlAct), "新"), other}));
        }
        json withPlan = record("asset/list", firstId("asset/list"), "新");
        json plan = record("installment/list", 78, "家人的分期");
        plan["userid"] = "10002";
        withPlan["installs"] = json::array({plan});
        QTest::newRow("asset/list, a plan of another user") << "asset/list" << reply(json::array({withPlan}));
    }
    void rowOfAnotherUserChangesNothing()
    {
        QFETCH(QString, ctrlAct);
        QFETCH(QByteArray, body);
        seed(ctrlAct);
        const QString table = QString::fromLatin1(cases()[ctrlAct].table);
        const QStringList before = rows(table);
        const QStringList plansBefore = rows(QStringLiteral("user_installment"));
        env.server.setCannedReply(ctrlAct, {200, body});
        QVERIFY(!refresh(ctrlAct));
        QCOMPARE(rows(table), before);
        QCOMPARE(rows(QStringLiteral("user_installment")), plansBefore);
        QCOMPARE(env.toasts, QStringList{kFailed});
    }

    // One record with null optional fields (a debt without an icon, a currency without a price
    // time) is stored with their defaults beside the others; nothing fails.
    void nullOptionalFieldsTakeTheirDefaults_data()
    {
        QTest::addColumn<QString>("ctrlAct");
        QTest::addColumn<QByteArray>("column");
        QTest::addColumn<QByteArray>("nulls");  // the fields of the second record made null
        QTest::addColumn<QByteArray>("stored"); // what the column holds then
        QTest::newRow("a debt without an icon")
            << "asset/list" << QByteArray("icon") << QByteArray(R"({"icon":null,"type":5,"stype":51})") << QByteArray(R"("")");
        QTest::newRow("an account without name, money, types")
            << "asset/list" << QByteArray("money") << QByteArray(R"({"name":null,"money":null,"type":null,"stype":null})")
            << QByteArray("0.0");
        QTest::newRow("a currency without a price time")
            << "currency/listv2" << QByteArray("pricetime") << QByteArray(R"({"pricetime":null,"type":null})") << QByteArray("0");
        QTest::newRow("a currency without a price")
            << "currency/listv2" << QByteArray("baseprice") << QByteArray(R"({"baseprice":null,"name":null})") << QByteArray("0.0");
    }
    void nullOptionalFieldsTakeTheirDefaults()
    {
        QFETCH(QString, ctrlAct);
        QFETCH(QByteArray, column);
        QFETCH(QByteArray, nulls);
        QFETCH(QByteArray, stored);
        json second = record(ctrlAct, secondId(ctrlAct), "二");
        const json changed = json::parse(nulls.toStdString());
        for (auto it = changed.begin(); it != changed.end(); ++it)
            second[it.key()] = it.value();
        env.server.setCannedReply(ctrlAct, {200, reply(json::array({record(ctrlAct, firstId(ctrlAct), "一"), second}))});
        QVERIFY(refresh(ctrlAct));
        QVERIFY(env.toasts.isEmpty());
        QCOMPARE(rows(QString::fromLatin1(cases()[ctrlAct].table)).size(), 2);
        QCOMPARE(cell(ctrlAct, secondId(ctrlAct), column.constData()), json::parse(stored.toStdString()));
        QCOMPARE(cell(ctrlAct, firstId(ctrlAct), cases()[ctrlAct].field), json("一"));
    }

    // A list naming one id twice: the page is given the last copy only, and that is what is stored.
    void repeatedIdKeepsTheLastCopy_data()
    {
        QTest::addColumn<QString>("ctrlAct");
        for (const QString &ctrlAct : cases().keys())
            QTest::addRow("%s", qPrintable(ctrlAct)) << ctrlAct;
    }
    void repeatedIdKeepsTheLastCopy()
    {
        QFETCH(QString, ctrlAct);
        const char *field = cases()[ctrlAct].field;
        env.server.setCannedReply(ctrlAct, {200, reply(json::array({record(ctrlAct, firstId(ctrlAct), "旧"),
                                                                    record(ctrlAct, secondId(ctrlAct), "二"),
                                                                    record(ctrlAct, firstId(ctrlAct), "新")}))});
        const std::optional<json> shown = refresh(ctrlAct);
        QVERIFY(shown);
        QStringList values;
        for (const json &r : *shown)
            if (r[cases()[ctrlAct].idKey] == firstId(ctrlAct))
                values << QString::fromStdString(r[field].get<std::string>());
        QCOMPARE(values, QStringList{"新"});
        QCOMPARE(cell(ctrlAct, firstId(ctrlAct), field), json("新"));
        QCOMPARE(rows(QString::fromLatin1(cases()[ctrlAct].table)).size(), 2);
    }

    // A record that names no user is stored as the user's, so the user's next list replaces it.
    void rowsCarryTheUsersId_data()
    {
        QTest::addColumn<QString>("ctrlAct");
        QTest::newRow("asset/list") << "asset/list";
        QTest::newRow("usercard/mycards") << "usercard/mycards";
        QTest::newRow("installment/list") << "installment/list";
    }
    void rowsCarryTheUsersId()
    {
        QFETCH(QString, ctrlAct);
        json mine = record(ctrlAct, firstId(ctrlAct), "一");
        mine["userid"] = nullptr;
        env.server.setCannedReply(ctrlAct, {200, reply(json::array({mine}))});
        QVERIFY(refresh(ctrlAct));
        QCOMPARE(cell(ctrlAct, firstId(ctrlAct), "userid"), json(kUid.toStdString()));
        env.server.setCannedReply(ctrlAct, {200, reply(json::array())});
        QVERIFY(refresh(ctrlAct));
        QCOMPARE(rows(QString::fromLatin1(cases()[ctrlAct].table)), QStringList());
    }
};

KELORA_WIDGET_TEST_MAIN(TestListStores)
#include "tst_liststores.moc"

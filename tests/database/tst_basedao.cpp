/*
 * Checks the generic table layer by writing small records and reading them back through the same
 * DAOs or through plain SQL. A record turns itself into a row with toDbJson and names its key with
 * dbID; its DAO supplies the table, the key column and the way back with parseFromDB. saveAll ties
 * these together: it skips absent entries, inserts rows whose key is new and passes stored ones
 * through beforeUpdate before updating them. Failures surface as DbError and undo the whole call,
 * and Savepoint gives callers the same over several calls. Each test begins with a fresh database,
 * so keys can be reused freely between tests.
 */
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "database/DBProvider.h"
#include "database/DbError.h"
#include "database/BaseDao.h"

#include <QSqlQuery>

using json = nlohmann::ordered_json;

namespace {

// Small records of the test's own over two real tables, so the generic layer is tested
// without the program's records.
struct TypeRec {
    qint64 type = 0;
    QString name;
    std::optional<QString> desc;
    json toDbJson() const
    {
        json j;
        j["type"] = type;
        j["name"] = name.toStdString();
        // An absent description is written as an explicit JSON null, so the column is still part
        // of the row and an update can clear it.
        j["desc"] = desc ? json(desc->toStdString()) : json(nullptr);
        return j;
    }
    // The records return their key in three forms: optional here, a plain integer in AccountRec
    // and a bare nullopt in BankRec. The generic layer has to compile and work with each of them.
    std::optional<qint64> dbID() const { return type; }
};

class TypeDao : public BaseDao<TypeRec> {
public:
    QString getTableName() const override { return QStringLiteral("book_type"); }
    // The key column of this table is not "id", which shows that lookups and deletes take its name
    // from here; the other DAOs keep the inherited name.
    QString getPKName() const override { return QStringLiteral("type"); }
    std::optional<TypeRec> parseFromDB(const DbRow &row) const override
    {
        if (!row.contains("type") || row["name"].is_null())
            return std::nullopt;  // the reader rejects rows without a name
        TypeRec r;
        r.type = row["type"].get<qint64>();
        r.name = QString::fromStdString(row["name"].get<std::string>());
        // A NULL description arrives as a JSON null, and get<std::string>() would throw on it, so
        // the field is left unset instead.
        if (row["desc"].is_string())
            r.desc = QString::fromStdString(row["desc"].get<std::string>());
        return r;
    }
};

// The tests fill this by position, so the field order matters: id, userid, name, money,
// lastpaytime. The two texts are optional so that a test can send NULL to a NOT NULL column.
struct AccountRec {
    qint64 id = 0;
    std::optional<QString> userid = QStringLiteral("u1");
    std::optional<QString> name = QStringLiteral("n");
    double money = 0;
    qint64 lastpaytime = -1;
    json toDbJson() const
    {
        json j;
        j["id"] = id;
        j["userid"] = userid ? json(userid->toStdString()) : json(nullptr);
        j["name"] = name ? json(name->toStdString()) : json(nullptr);
        j["icon"] = "i";
        j["money"] = money;
        j["type"] = 2;
        j["stype"] = 21;
        j["lastpaytime"] = lastpaytime;
        return j;
    }
    qint64 dbID() const { return id; }
};

class AccountDao : public BaseDao<AccountRec> {
public:
    // Records which stored rows beforeUpdate was given, and in what order. It is mutable because
    // the hook is const.
    mutable QList<qint64> storedSeen;
    QString getTableName() const override { return QStringLiteral("user_asset"); }
    // The name is not read back, so a loaded record shows the default "n". A test that cares about
    // the stored name has to query the column itself.
    std::optional<AccountRec> parseFromDB(const DbRow &row) const override
    {
        AccountRec r;
        r.id = row["id"].get<qint64>();
        r.userid = QString::fromStdString(row["userid"].get<std::string>());
        r.money = row["money"].get<double>();
        r.lastpaytime = row["lastpaytime"].get<qint64>();
        return r;
    }
    // Runs with the row in the table and the row about to be written. A positive stored time wins:
    // 1700000000 survives an incoming -1, while a stored -1 gives way to 1800000000. Other columns
    // are left as they came.
    void beforeUpdate(const DbRow &stored, DbRow &row) const override
    {
        storedSeen << stored["lastpaytime"].get<qint64>();
        if (stored["lastpaytime"].get<qint64>() > 0)
            row["lastpaytime"] = stored["lastpaytime"];
    }
};

struct BankRec {
    QString name;
    json toDbJson() const { return json{{"name", name.toStdString()}, {"icon", "x"}, {"c", "C"}}; }
    std::nullopt_t dbID() const { return std::nullopt; }
};

class BankRowDao : public BaseDao<BankRec> {
public:
    QString getTableName() const override { return QStringLiteral("bank"); }
    std::optional<BankRec> parseFromDB(const DbRow &row) const override
    {
        return BankRec{QString::fromStdString(row["name"].get<std::string>())};
    }
};

class BillRowDao : public BaseDao<AccountRec> {
public:
    QString getTableName() const override { return QStringLiteral("user_bill"); }
    std::optional<AccountRec> parseFromDB(const DbRow &) const override { return std::nullopt; }
};

// Folds keys, names and order into one string such as "1:a 3:c", so a single comparison covers all
// three.
QString typeNames(const QList<TypeRec> &list)
{
    QStringList out;
    for (const TypeRec &r : list)
        out << QString::number(r.type) + QLatin1Char(':') + r.name;
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestBaseDao : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and each data row, so no test sees rows written
    // by another.
    void init()
    {
        dbfixtures::freshDatabase();
    }

    void whereText_data()
    {
        QTest::addColumn<QStringList>("wheres");
        QTest::addColumn<bool>("equals");
        QTest::addColumn<QString>("expected");
        // With equals set, "=?" is appended to each entry. That is also why "type!" below turns
        // into "type!=?". Without it the entries are taken as finished conditions.
        QTest::newRow("columns") << QStringList{"userid", "assetid"} << true << " userid=? AND assetid=? ";
        QTest::newRow("conditions") << QStringList{"userid=?", "status!=?"} << false << " userid=? AND status!=? ";
        QTest::newRow("not-equal column") << QStringList{"userid", "type!"} << true << " userid=? AND type!=? ";
        QTest::newRow("empty") << QStringList{} << true << "";
    }
    void whereText()
    {
        QFETCH(QStringList, wheres);
        QFETCH(bool, equals);
        QFETCH(QString, expected);
        QCOMPARE(TableAccess::generateWhereAndSQL(wheres, equals).value(), expected);
    }

    void whereAndOrderAbsent()
    {
        QVERIFY(!TableAccess::generateWhereAndSQL(std::nullopt, true));
        QVERIFY(!TableAccess::_buildOrderSQL(std::nullopt));
        // An empty order list counts as no order at all, whereas an empty condition list gives
        // empty text; an absent list gives no value in both cases.
        QVERIFY(!TableAccess::_buildOrderSQL(QList<OrderByCol>{}));
        QCOMPARE(TableAccess::_buildOrderSQL(QList<OrderByCol>{{"time", false}}).value(), QStringLiteral(" time DESC"));
        QCOMPARE(TableAccess::_buildOrderSQL(QList<OrderByCol>{{"sort", true}, {"createtime", false}}).value(),
                 QStringLiteral(" sort ASC, createtime DESC"));
    }

    void escape_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "午饭 lunch" << "午饭 lunch";
        QTest::newRow("mixed") << "50%_a/b" << "50/%/_a//b";
        // The escape character is itself escaped. Left single, a slash typed by the user would
        // swallow the meaning of the character after it.
        QTest::newRow("all") << "/'%&_()[]" << "///'/%/&/_/(/)/[/]";
    }
    void escape()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, expected);
        QCOMPARE(TableAccess::escapeKeyword(keyword), expected);
    }

    void escapedPatternMatchesLiterally()
    {
        TypeDao dao;
        dao.saveAll(QList<TypeRec>{{1, "50%_off", {}}, {2, "50xxoff", {}}, {3, "it's (new) [x]", {}}});
        auto like = [](const QString &kw) {
            return QStringList{QStringLiteral("name LIKE ? ESCAPE '/'")} << kw;
        };
        for (const QString &kw : {QStringLiteral("50%_"), QStringLiteral("'s (new) [")}) {
            const QString pattern = "%" + TableAccess::escapeKeyword(kw) + "%";
            // Unescaped, "50%_" would also match "50xxoff" and find two rows. The second keyword
            // shows that a slash before a quote or bracket still matches that character itself.
            const QList<TypeRec> found = dao.listAll(QStringList{like(kw).first()}, {pattern}, std::nullopt, false);
            QCOMPARE(found.size(), 1);
        }
    }

    void saveAllEmptyTouchesNothing()
    {
        // With the connection closed beforehand, isOpen() staying false shows that an empty list,
        // a list of absent entries and a null key return before any database work.
        DBProvider::db().closeForTest();
        TypeDao().saveAll(QList<TypeRec>{});
        TypeDao().saveAll(QList<std::optional<TypeRec>>{std::nullopt});
        QVERIFY(!DBProvider::db().isOpen());
        QVERIFY(!TypeDao().findItemById(QVariant()));  // absent key: no query either
        QVERIFY(!DBProvider::db().isOpen());
    }

    void saveAllInsertsUpdatesAndSkips()
    {
        AccountDao dao;
        dao.saveAll(QList<AccountRec>{{1, "u1", "a", 12.0, 1700000000}, {2, "u1", "b", 5.5, -1}});
        QVERIFY(dao.storedSeen.isEmpty());  // both new: inserted
        QList<std::optional<AccountRec>> again{AccountRec{1, "u1", "a", 13, -1}, std::nullopt,
                                               AccountRec{2, "u1", "b", 6, 1800000000}, AccountRec{3, "u2", "c", 1, -1}};
        dao.saveAll(again);
        // Holds the old times of records 1 and 2 in list order. The absent entry and the new
        // record 3 leave no trace, as the hook is not called for them.
        QCOMPARE(dao.storedSeen, (QList<qint64>{1700000000, -1}));
        const QList<AccountRec> all = dao.listAll(std::nullopt, {}, QList<OrderByCol>{{"id", true}});
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].lastpaytime, 1700000000);  // kept by beforeUpdate
        QCOMPARE(all[0].money, 13.0);
        QCOMPARE(all[1].lastpaytime, 1800000000);
    }

    void saveAllIsAllOrNothing()
    {
        AccountDao dao;
        dao.saveAll(QList<AccountRec>{{1, "u1", "a", 1, -1}});
        AccountRec broken{5, std::nullopt, "e", 1, -1};  // userid is NOT NULL and has no default
        // The broken row comes last on purpose: the update of 1 and the insert of 4 have already
        // run and must be undone, so money is back at 1 and one row remains.
        QVERIFY_THROWS_EXCEPTION(DbError, dao.saveAll(QList<AccountRec>{{1, "u1", "a", 99, -1}, {4, "u1", "d", 1, -1}, broken}));
        QCOMPARE(dao.listAll().size(), 1);
        QCOMPARE(dao.findById(1)->money, 1.0);
    }

    // A list replaced in one scope: a failed save leaves the old list, not an empty table.
    void replacedListSurvivesFailedSave()
    {
        AccountDao dao;
        dao.saveAll(QList<AccountRec>{{1, "u1", "a", 1, -1}, {2, "u1", "b", 2, -1}});
        AccountRec broken{5, std::nullopt, "e", 1, -1}; // userid is NOT NULL and has no default
        try {
            // Declared inside the try block so that unwinding destroys it before the handler runs.
            // Without release() its destructor rolls back, which also restores the rows removed by
            // deleteAll.
            Savepoint scope;
            dao.deleteAll();
            dao.saveAll(QList<AccountRec>{{3, "u1", "c", 3, -1}, broken});
            scope.release();
            QFAIL("the broken row was stored");
        } catch (const DbError &) {
        }
        QCOMPARE(dao.listAll().size(), 2);
    }

    // A list's record that leaves a NOT NULL column empty takes the empty text or 0 there and
    // fails no other record; "userid" has no such default (the stores give the owner).
    void listRowsTakeDefaultsForEmptyColumns()
    {
        AccountDao dao;
        // The missing name reaches the layer as an explicit null, so the column's own default
        // would not apply; the empty text must be put in before the row is written.
        dao.saveAll(QList<AccountRec>{{1, "u1", "a", 1, -1}, {2, "u1", std::nullopt, 2, -1}});
        QCOMPARE(dao.listAll().size(), 2);
        const DbRows named = TableAccess::rawQuery("user_asset", "SELECT name FROM user_asset WHERE id = 2", {});
        QCOMPARE(named.front()["name"], json(""));
        QVERIFY_THROWS_EXCEPTION(DbError, dao.saveAll(QList<AccountRec>{{3, std::nullopt, "c", 3, -1}}));
        QCOMPARE(dao.listAll().size(), 2);
    }

    // Scopes nest, also inside a transaction opened by the connection itself.
    void savepointsNest()
    {
        AccountDao dao;
        QSqlDatabase db = DBProvider::db().database();
        QVERIFY(db.transaction());
        {
            // The inner block ends the outer scope before the connection commits. Its release
            // keeps record 1 but does not commit by itself, as the surrounding transaction is
            // still open.
            Savepoint outer;
            dao.saveAll(QList<AccountRec>{{1, "u1", "a", 1, -1}});
            {
                Savepoint inner;
                dao.saveAll(QList<AccountRec>{{2, "u1", "b", 2, -1}});
            } // not released: only the inner write goes
            outer.release();
        }
        QVERIFY(db.commit());
        QCOMPARE(dao.listAll().size(), 1);
        QVERIFY(dao.findById(1));
    }

    void keylessRecordsAreAlwaysInserted()
    {
        BankRowDao dao;
        // Two identical records both become rows: with no key there is nothing to look up, so
        // neither is taken for an update of the other.
        dao.saveAll(QList<BankRec>{{"招商银行"}, {"招商银行"}});
        QCOMPARE(dao.listAll().size(), 2);
        QCOMPARE(dao.deleteAll(), 2);
        QCOMPARE(dao.listAll().size(), 0);
    }

    void listDropsRejectedRowsAndKeepsOrder()
    {
        // TypeRec cannot express a NULL name, so this row is put in with plain SQL.
        QSqlQuery(DBProvider::db().database()).exec("INSERT INTO book_type (type,name) VALUES (9,NULL)");
        TypeDao dao;
        dao.saveAll(QList<TypeRec>{{3, "c", {}}, {1, "a", QStringLiteral("d")}});
        QCOMPARE(typeNames(dao.listAll()), QStringLiteral("1:a 3:c"));
        QCOMPARE(typeNames(dao.listAll(std::nullopt, {}, QList<OrderByCol>{{"type", false}})), QStringLiteral("3:c 1:a"));
        QCOMPARE(typeNames(dao.listAll(QStringList{"name"}, {"c"})), QStringLiteral("3:c"));
        // exist() looks at the key alone, whereas findById() also needs parseFromDB to accept the
        // row. For key 9 they therefore disagree.
        QVERIFY(dao.exist(9));
        QVERIFY(!dao.findById(9));  // a row the reader rejects
        QVERIFY(!dao.findById(42));
    }

    void singleRowWrites()
    {
        TypeDao dao;
        QVERIFY(dao.insert({-1, "local", {}}));  // a negative key is stored and reported as stored
        QCOMPARE(dao.findById(-1)->name, QStringLiteral("local"));
        // A taken key is an error on insert, not a false result; insertOrReplace below overwrites
        // the same row.
        QVERIFY_THROWS_EXCEPTION(DbError, dao.insert({-1, "again", {}}));
        // The cast selects the pointer overload, for which a null record means nothing to write
        // and gives false.
        QVERIFY(!dao.insertOrReplace(static_cast<const TypeRec *>(nullptr)));
        QVERIFY(dao.insertOrReplace(TypeRec{-1, "renamed", QStringLiteral("x")}));
        QVERIFY(dao.insertOrReplace(TypeRec{7, "new", {}}));
        QCOMPARE(typeNames(dao.listAll()), QStringLiteral("-1:renamed 7:new"));
        QVERIFY(dao.updateFields(7, json{{"name", "seven"}}));
        // False reports that no row had the key; the call does not create one.
        QVERIFY(!dao.updateFields(8, json{{"name", "eight"}}));
        QVERIFY(dao.update(TypeRec{7, "SEVEN", {}}));
        QCOMPARE(dao.findById(7)->name, QStringLiteral("SEVEN"));
        QVERIFY(dao.deleteById(7));
        QVERIFY(!dao.deleteById(7));
    }

    void updateFieldsByUsesItsOwnTable()
    {
        AccountDao accounts;
        accounts.saveAll(QList<AccountRec>{{1, "u1", "a", 1, -1}, {2, "u2", "b", 1, -1}});
        QSqlQuery(DBProvider::db().database())
            .exec("INSERT INTO user_bill (id,userid,money,status) VALUES (1,'u1',1,2)");
        // Both tables have userid and money, and both hold a row for "u1" with id 1. A statement
        // aimed at the wrong table would therefore run without error and show up in the bill's
        // amount.
        QCOMPARE(accounts.updateFieldsBy({"userid"}, {"u1"}, json{{"money", 50}}), 1);
        QCOMPARE(accounts.findById(1)->money, 50.0);
        QSqlQuery q(DBProvider::db().database());
        q.exec("SELECT money FROM user_bill WHERE id=1");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 1.0);
    }

    void moneyAndLargeIdsRoundTrip()
    {
        AccountDao dao;
        // Doubles near this size are 32 apart, so a key passed through one would come back
        // changed, and the neighbouring key looked up at the end could match this row by mistake.
        const qint64 big = 170000000000012345LL;  // above 2^53
        dao.saveAll(QList<AccountRec>{{big, "u1", "a", 12.0, -1}});
        const std::optional<DbRow> row = dao.findItemById(big);
        QVERIFY(row);
        QVERIFY((*row)["money"].is_number_float());  // NUMBER stored 12.0 as 12: still read as a double
        QCOMPARE((*row)["id"].get<qint64>(), big);
        QVERIFY(!dao.findItemById(big + 1));
    }
};

KELORA_TEST_MAIN(TestBaseDao)
#include "tst_basedao.moc"

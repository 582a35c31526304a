/*
 * Keeps the database schema as data and derives from it what other code needs: creation
 * statements, the columns holding fractional numbers, and the empty values for required columns.
 * The table list is built once, on the first call of tables(), and the lookups by table name are
 * computed from it once and then kept. They return references or pointers into static data, which
 * stay valid while the program runs. The index statements form a separate list, to be run after
 * the tables exist and repeatable on a file that already has them.
 */
#include "database/DbSchema.h"

#include <QHash>

namespace db_schema {

QString Column::definition() const
{
    // The rest is appended as it stands: id, INTEGER and PRIMARY KEY give "id INTEGER PRIMARY
    // KEY", while an empty rest gives "userid TEXT" without a trailing blank.
    QString d = name + QLatin1Char(' ') + type;
    if (!rest.isEmpty())
        d += QLatin1Char(' ') + rest;
    return d;
}

QString Table::createSql() const
{
    // A table with a literal is created from that text alone; its column list then serves only the
    // lookups below. A change to such a table has to be made in both places.
    if (!literal.isEmpty())
        return literal;
    QStringList defs;
    for (const Column &c : columns)
        defs << c.definition();
    // IF NOT EXISTS leaves a table that is already there untouched, so a column added to the list
    // reaches older files only through an ALTER in the upgrade ladder.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + name + QStringLiteral(" (") + defs.join(QLatin1Char(','))
        + (withSemicolon ? QStringLiteral(");") : QStringLiteral(")"));
}

namespace {

Column c(const char *name, const char *type, const char *rest = "")
{
    return Column{QString::fromLatin1(name), QString::fromLatin1(type), QString::fromLatin1(rest)};
}

// The two optional values after the columns are withSemicolon and literal, in that order.
QList<Table> buildTables()
{
    QList<Table> t;
    // SQLite has no type called NUMBER and gives such a column numeric affinity, so 12.0 is stored
    // as the integer 12. That it is meant as a fraction can be told only from the declared type,
    // which doubleColumns() reads.
    t << Table{QStringLiteral("user_bill"),
               {c("id", "INTEGER", "PRIMARY KEY"), c("userid", "TEXT"), c("type", "INTEGER", "DEFAULT 0"),
                c("remark", "TEXT"), c("money", "NUMBER", "NOT NULL"), c("status", "INTEGER"),
                c("cateid", "INTEGER"), c("time", "INTEGER"), c("createtime", "INTEGER"),
                c("updatetime", "INTEGER"), c("assetid", "INTEGER"), c("fromid", "INTEGER"),
                c("targetid", "INTEGER"), c("descinfo", "TEXT"), c("extra", "TEXT"), c("fromact", "TEXT"),
                c("targetact", "TEXT"),
                // two blanks before DEFAULT: that is how these two were always written
                c("packid", "INTEGER", " DEFAULT -1"), c("bookid", "INTEGER", " DEFAULT -1"),
                c("images", "TEXT"), c("platform", "INTEGER", "DEFAULT 0"), c("username", "TEXT"),
                c("bookname", "TEXT")}};
    t << Table{QStringLiteral("category"),
               {c("id", "INTEGER", "PRIMARY KEY"), c("name", "TEXT"), c("type", "INTEGER", "DEFAULT 0"),
                c("sort", "INTEGER", "DEFAULT 0"), c("icon", "TEXT"), c("userid", "TEXT"),
                c("parentid", "INTEGER", "DEFAULT -1"), c("level", "INTEGER", "DEFAULT 1"),
                c("editable", "INTEGER", "DEFAULT 1"), c("bookid", "INTEGER", " DEFAULT -1")}};
    // With AUTOINCREMENT, ids the engine assigns are not reused after rows are deleted, so they
    // keep rising when the catalogue is replaced.
    t << Table{QStringLiteral("category_icon"),
               {c("id", "INTEGER", "NOT NULL PRIMARY KEY AUTOINCREMENT"), c("groupname", "TEXT"), c("name", "TEXT"),
                c("icon", "TEXT")}};
    t << Table{QStringLiteral("asset_type"), {c("name", "TEXT"), c("type", "TEXT")}, true,
               QStringLiteral("CREATE TABLE IF NOT EXISTS asset_type (name TEXT, type TEXT);")};
    t << Table{QStringLiteral("user_asset"),
               {c("id", "INTEGER", "NOT NULL PRIMARY KEY"), c("userid", "TEXT", "NOT NULL"),
                c("name", "TEXT", "NOT NULL"), c("icon", "TEXT", "NOT NULL"), c("color", "TEXT"),
                c("money", "NUMBER", "NOT NULL"), c("incount", "INTEGER", "DEFAULT 1"),
                c("type", "INTEGER", "NOT NULL"), c("stype", "INTEGER", "NOT NULL"), c("credit", "TEXT"),
                c("createtime", "INTEGER"), c("status", "INTEGER", "DEFAULT 0"), c("extra", "TEXT", "DEFAULT NULL"),
                c("loan", "TEXT", "DEFAULT NULL"), c("sort", "INTEGER", "DEFAULT 0"),
                c("lastpaytime", "INTEGER", "DEFAULT -1"), c("currency", "TEXT", "DEFAULT NULL")},
               false};
    // The literal repeats the columns above, including name2 and name3, which older files get from
    // step 313 of the upgrade ladder.
    t << Table{QStringLiteral("bank"),
               {c("name", "TEXT"), c("icon", "TEXT"), c("c", "TEXT"), c("name2", "TEXT", "DEFAULT NULL"),
                c("name3", "TEXT", "DEFAULT NULL")},
               true,
               QStringLiteral("CREATE TABLE IF NOT EXISTS bank (name TEXT, icon TEXT, c TEXT, name2 TEXT DEFAULT NULL, "
                              "name3 TEXT DEFAULT NULL);")};
    t << Table{QStringLiteral("user_card"),
               {c("id", "INTEGER", "PRIMARY KEY"), c("userid", "TEXT"), c("type", "INTEGER", "DEFAULT 0"),
                c("cardno", "TEXT"), c("bank", "TEXT"), c("owner", "TEXT"), c("remark", "TEXT"),
                c("createtime", "INTEGER"), c("sort", "INTEGER", "DEFAULT 0")}};
    t << Table{QStringLiteral("user_book2"),
               {c("bookid", "INTEGER", "PRIMARY KEY"), c("userid", "TEXT"), c("name", "TEXT"), c("cover", "TEXT"),
                c("createtime", "INTEGER", "DEFAULT 0"), c("status", "INTEGER", "DEFAULT 0"),
                c("sort", "INTEGER", "DEFAULT 0"), c("type", "INTEGER", "DEFAULT 0"),
                c("visible", "INTEGER", "DEFAULT 1"), c("membercount", "INTEGER", "DEFAULT 1"),
                c("typename", "TEXT"), c("memberid", "TEXT"), c("config", "TEXT")}};
    t << Table{QStringLiteral("book_type"), {c("type", "INTEGER", "PRIMARY KEY"), c("name", "TEXT"), c("desc", "TEXT")}};
    t << Table{QStringLiteral("key_value"), {c("key", "TEXT"), c("value", "TEXT")}, true,
               QStringLiteral("CREATE TABLE IF NOT EXISTS key_value (key TEXT, value TEXT);")};
    t << Table{QStringLiteral("user_budget"),
               {c("budgetid", "INTEGER", "PRIMARY KEY"), c("userid", "TEXT", "NOT NULL"),
                c("bookid", "INTEGER", "NOT NULL"), c("type", "INTEGER", "NOT NULL"),
                c("typeinfo", "TEXT", "NOT NULL"), c("flag", "INTEGER", "NOT NULL"), c("cateid", "INTEGER"),
                c("money", "NUMBER", "NOT NULL"), c("createtime", "INTEGER", "DEFAULT 0"),
                c("sort", "INTEGER", "DEFAULT 0")}};
    t << Table{QStringLiteral("user_installment"),
               {c("id", "INTEGER", "PRIMARY KEY"), c("name", "TEXT"), c("userid", "TEXT"), c("assetid", "INTEGER"),
                c("type", "INTEGER"), c("starttime", "INTEGER"), c("updatetime", "INTEGER"),
                c("createtime", "INTEGER"), c("totalcount", "INTEGER"), c("count", "INTEGER"),
                c("totalmoney", "NUMBER", "NOT NULL"), c("totalfee", "NUMBER", "NOT NULL"),
                c("money", "NUMBER", "NOT NULL"), c("fee", "NUMBER", "NOT NULL"), c("status", "INTEGER"),
                c("packid", "INTEGER"), c("incount", "INTEGER"), c("data", "TEXT", "NOT NULL")}};
    t << Table{QStringLiteral("user_repeattask"),
               {c("id", "INTEGER", "PRIMARY KEY"), c("userid", "TEXT"), c("updatetime", "INTEGER"),
                c("createtime", "INTEGER"), c("type", "INTEGER"), c("count", "INTEGER"), c("status", "INTEGER"),
                c("packid", "INTEGER"), c("data", "TEXT", "NOT NULL")}};
    // pkey alone is unique here; the same id may stand in several rows, for example with different
    // values of bookid.
    t << Table{QStringLiteral("book_member"),
               {c("pkey", "TEXT", "PRIMARY KEY"), c("id", "TEXT"), c("name", "TEXT"), c("avatar", "TEXT"),
                c("bookid", "INTEGER")}};
    // The key is the text symbol, not a number, so CurrencyDao names it as its primary key and
    // looks rows up by it.
    t << Table{QStringLiteral("currency3"),
               {c("symbol", "TEXT", "NOT NULL PRIMARY KEY"), c("name", "TEXT"), c("sign", "TEXT"),
                c("iscommon", "INTEGER", "NOT NULL DEFAULT 0"), c("type", "NTEGER", "NOT NULL"),
                c("baseprice", "REAL", "NOT NULL"), c("pricetime", "INTEGER", "NOT NULL"), c("logo", "TEXT")}};
    return t;
}

} // namespace

const QList<Table> &tables()
{
    // Built on first use, and C++ makes that safe when several threads arrive at once. The list is
    // const and never changes afterwards, so the pointers table() gives out stay valid.
    static const QList<Table> all = buildTables();
    return all;
}

// Returns null for an unknown name; the comparison is case-sensitive.
const Table *table(const QString &name)
{
    for (const Table &t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

// The statements run in this order after a creation or an upgrade and again at each opening of a
// current file, so every one must be harmless to repeat. IF NOT EXISTS compares names only: a
// changed definition under an old name would never reach files that have that index. It needs a
// new name and a DROP of the old one, as done for the account indexes.
QStringList indexStatements()
{
    // SQLite uses an index with a WHERE only for statements whose own conditions imply it: a
    // search by fromid = ? implies IS NOT NULL, but a search for pending bills has to state status
    // != 1. A bill whose status is NULL does not satisfy that condition and is not in the pending
    // index. The leading columns are those compared for equality, with time after them for ranges
    // and order.
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_user_bill_book_time ON user_bill (bookid, time);"),
        // The keyword search: a book's bills by time with every column its conditions read, so a
        // search walks this index alone and reads the rows of its matches only.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_user_bill_search ON user_bill "
                       "(bookid, time, status, userid, type, money, cateid, remark);"),
        // The statistics of a range: every column their figures read, so that summing a year of
        // bills walks this index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_user_bill_stat ON user_bill "
                       "(bookid, time, status, userid, type, cateid, money, username, extra);"),
        // The bills of a category (budgets, the last account used with a category).
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_user_bill_cate_time ON user_bill (cateid, time);"),
        // Bills waiting for sync are few; the synchroniser and the balance refresh read only them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_user_bill_pending ON user_bill (time) WHERE status != 1;"),
        // Reimbursement bills of a book.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_user_bill_baoxiao ON user_bill (bookid, time) WHERE type = 5;"),
        // The bills of an account: as the account, or as either side of a transfer. Each in time
        // order, so an account's statement merges the three newest first without sorting them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_user_bill_asset_time ON user_bill (assetid, time);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_user_bill_from_time ON user_bill (fromid, time) "
                       "WHERE fromid IS NOT NULL;"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_user_bill_target_time ON user_bill (targetid, time) "
                       "WHERE targetid IS NOT NULL;"),
        // Their forms without the time, which files of earlier runs have: the ones above serve
        // every statement these did.
        QStringLiteral("DROP INDEX IF EXISTS idx_user_bill_asset;"),
        QStringLiteral("DROP INDEX IF EXISTS idx_user_bill_from;"),
        QStringLiteral("DROP INDEX IF EXISTS idx_user_bill_target;"),
        // The bills of an import or of a repeated or instalment plan; the other bills have no pack.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_user_bill_pack ON user_bill (packid, time) WHERE packid > 0;"),
    };
}

const QSet<QString> &doubleColumns(const QString &tableName)
{
    // Gives {money} for user_budget, {baseprice} for currency3 and an empty set for book_type.
    static const QHash<QString, QSet<QString>> byTable = [] {
        QHash<QString, QSet<QString>> h;
        for (const Table &t : tables()) {
            QSet<QString> s;
            for (const Column &col : t.columns)
                if (col.type == QLatin1String("NUMBER") || col.type == QLatin1String("REAL"))
                    s.insert(col.name);
            h.insert(t.name, s);
        }
        return h;
    }();
    // An unknown table gets this shared empty set; being static, it can be returned by reference
    // like the kept ones.
    static const QSet<QString> none;
    auto it = byTable.constFind(tableName);
    return it == byTable.constEnd() ? none : *it;
}

// The columns that refuse NULL, each with an empty value of its own kind. For user_budget these
// are bookid 0, type 0, typeinfo "", flag 0 and money 0.0.
const std::vector<Fillable> &fillableColumns(const QString &tableName)
{
    static const QHash<QString, std::vector<Fillable>> byTable = [] {
        QHash<QString, std::vector<Fillable>> h;
        for (const Table &t : tables()) {
            const QSet<QString> &doubles = doubleColumns(t.name);
            std::vector<Fillable> cols;
            for (const Column &col : t.columns) {
                // Keys and userid are left out, as an empty value there would give a row a false
                // identity or owner. A column with both NOT NULL and a default, such as iscommon,
                // stays in: a default does not help when NULL is written explicitly.
                if (!col.rest.contains(QLatin1String("NOT NULL")) || col.rest.contains(QLatin1String("PRIMARY KEY"))
                    || col.name == QLatin1String("userid"))
                    continue;
                // The types are spelled out because the JSON value takes its kind from them: 0.0
                // makes a floating-point number, qint64(0) an integer and std::string() an empty
                // text. A default-built value would be null, which NOT NULL refuses.
                nlohmann::ordered_json empty = col.type == QLatin1String("TEXT") ? nlohmann::ordered_json(std::string())
                    : doubles.contains(col.name)                           ? nlohmann::ordered_json(0.0)
                                                                           : nlohmann::ordered_json(qint64(0));
                cols.push_back({col.name.toStdString(), std::move(empty)});
            }
            h.insert(t.name, std::move(cols));
        }
        return h;
    }();
    // Stands in for a table that is not in the schema, so callers can loop over the result without
    // a check.
    static const std::vector<Fillable> none;
    auto it = byTable.constFind(tableName);
    return it == byTable.constEnd() ? none : *it;
}

} // namespace db_schema

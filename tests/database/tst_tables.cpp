/*
 * Checks the database's table classes against real storage: beans built from JSON or by
 * constructor are written through a DAO, and the answers of its queries are compared with the rows
 * that should come back. Id lists are compared in order, so they pin down the sort as well as the
 * filter. Several tests write a second list over a first one, to fix which stored rows and values
 * must survive the incoming data. One helper goes round the DAOs and reads a column with plain
 * SQL.
 */
#include "bean/Asset.h"
#include "bean/Book.h"
#include "bean/Category.h"
#include "bean/Currency.h"
#include "bean/Installment.h"
#include "bean/RepeatTask.h"
#include "bean/User.h"
#include "common/TestMain.h"
#include "common/database/DbFixtures.h"
#include "database/DBProvider.h"
#include "database/DbError.h"
#include "database/AssetDao.h"
#include "database/AssetTypeDao.h"
#include "database/BankDao.h"
#include "database/BookDao.h"
#include "database/BookMemberDao.h"
#include "database/BookTypeDao.h"
#include "database/CardDao.h"
#include "database/CategoryDao.h"
#include "database/CategoryIconDao.h"
#include "database/CurrencyDao.h"
#include "database/InstallmentDao.h"
#include "database/KVDao.h"
#include "database/RepeatTaskDao.h"

#include <QSqlQuery>

namespace {

// The defaults put a row into book -1, owned by u1, with type 0. The parse result is dereferenced
// at once, so the JSON must keep every field that Category::fromJson insists on.
Category category(qint64 id, qint64 level, qint64 parent, qint64 sort, qint64 bookId = -1,
                  const QString &user = QStringLiteral("u1"), qint64 type = 0)
{
    return *Category::fromJson(Json{{"id", id},          {"name", "c" + std::to_string(id)}, {"type", type},
                                    {"sort", sort},      {"icon", "i"},   {"userid", user.toStdString()},
                                    {"parentid", parent}, {"level", level}, {"editable", 1}, {"bookid", bookId}});
}

// The defaults give an asset of u1 with status 0 and stype 11; tests spell out only the leading
// arguments they care about.
Asset asset(qint64 id, qint64 type, qint64 status = 0, qint64 lastPay = -1, qint64 stype = 11, qint64 sort = 0,
            qint64 createtime = 0, const QString &user = QStringLiteral("u1"))
{
    Asset a = *Asset::fromJson(Json{{"id", id},       {"userid", user.toStdString()}, {"name", "a"}, {"icon", "i"},
                                    {"money", 100.0}, {"incount", 1},  {"type", type}, {"stype", stype},
                                    {"status", status}, {"sort", sort}, {"createtime", createtime}});
    // Set on the bean after parsing, because the JSON above does not carry it.
    a.lastPayTime = lastPay;
    return a;
}

// Keeps the order of the list. A missing id shows up as 0, which no test row uses, so the
// comparison fails instead of reading an empty optional.
QList<qint64> assetIds(const QList<Asset> &list)
{
    QList<qint64> out;
    for (const Asset &a : list)
        out << a.assetId.value_or(0);
    return out;
}

QList<qint64> categoryIds(const QList<Category> &list)
{
    QList<qint64> out;
    for (const Category &c : list)
        out << c.id.value_or(0);
    return out;
}

// Reads the column itself rather than a bean, so the result is what the table holds. A missing row
// gives -99, which cannot be mistaken for the -1 that tests store as a real value.
qint64 storedLastPay(qint64 id)
{
    QSqlQuery q(DBProvider::db().database());
    q.exec(QStringLiteral("SELECT lastpaytime FROM user_asset WHERE id=%1").arg(id));
    return q.next() ? q.value(0).toLongLong() : -99;
}

// Name, sign and logo are the same for every currency, so a search for letters such as "JP" can
// only hit the symbol.
Currency currency(const QString &symbol, qint64 iscommon)
{
    return *Currency::fromJson(Json{{"symbol", symbol.toStdString()}, {"name", "n"}, {"sign", "$"},
                                    {"iscommon", iscommon}, {"type", 1}, {"baseprice", 1.5}, {"pricetime", 1},
                                    {"logo", nullptr}});
}

} // namespace

class TestTables : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function, which lets the tests reuse small ids without
    // seeing each other's rows.
    void init()
    {
        dbfixtures::freshDatabase();
    }

    void categoryTree()
    {
        CategoryDao dao;
        // Rows 6 to 9 must stay out of the tree: 6 is in book 101, 7 and 8 name each other as
        // parent, and 9 belongs to u2. Row 8 has level 1 but parent 7, so the level alone does not
        // make it a root.
        dao.saveAll(QList<Category>{category(1, 1, -1, 2), category(2, 1, -1, 1), category(3, 2, 1, 0),
                                    category(4, 2, 2, 5), category(5, 2, 2, 1), category(6, 2, 9, 0, 101),
                                    category(7, 2, 8, 0), category(8, 1, 7, 0), category(9, 1, -1, 0, -1, "u2")});
        // Roots come by ascending sort: 2 has sort 1 and 1 has sort 2. The children follow the
        // same rule, so under 2 comes 5 (sort 1) before 4 (sort 5).
        const QList<Category> tree = dao.getListByType("u1", -1, 0);
        QCOMPARE(categoryIds(tree), (QList<qint64>{2, 1}));
        QCOMPARE(categoryIds(QList<Category>(tree[0].subList->begin(), tree[0].subList->end())), (QList<qint64>{5, 4}));
        QCOMPARE(categoryIds(QList<Category>(tree[1].subList->begin(), tree[1].subList->end())), QList<qint64>{3});
        QCOMPARE(categoryIds(dao.getSubList("u1", 2)), (QList<qint64>{5, 4}));
        QCOMPARE(dao.getSubListIds("u1", 2), (QList<qint64>{5, 4}));
        // Row 3 exists but has no children, and parent 2 has children that are not u2's; both
        // cases give an empty list.
        QVERIFY(dao.getSubListIds("u1", 3).isEmpty());
        QVERIFY(dao.getSubListIds("u2", 2).isEmpty());
    }

    void sharedBookCategoriesOfEveryUser()
    {
        CategoryDao dao;
        dao.saveAll(QList<Category>{category(1, 1, -1, 0, 101, "u1"), category(2, 1, -1, 1, 101, "u2"),
                                    category(3, 1, -1, 0, 102, "u1")});
        // u9 owns none of these rows, yet gets those of u1 and u2, because book 101 selects by
        // book and not by owner. Row 3 is left out as it belongs to book 102.
        QCOMPARE(categoryIds(dao.getListByType("u9", 101, 0)), (QList<qint64>{1, 2}));
        // The children of a parent too, in a shared book; in the default book only the owner's.
        dao.saveAll(QList<Category>{category(11, 2, 1, 1, 101, "u1"), category(12, 2, 1, 0, 101, "u2"),
                                    category(21, 2, 20, 0, -1, "u1"), category(22, 2, 20, 1, -1, "u2")});
        QCOMPARE(categoryIds(dao.getSubListOfBook("u9", 101, 1)), (QList<qint64>{12, 11}));
        QCOMPARE(categoryIds(dao.getSubListOfBook("u1", -1, 20)), QList<qint64>{21});
    }

    void categorySaveNewList()
    {
        CategoryDao dao;
        // One row for each side of the replacement: 50 matches the user and type saved below, 51
        // differs by type and 52 by user.
        dao.saveAll(QList<Category>{category(50, 1, -1, 0), category(51, 1, -1, 0, -1, "u1", 1),
                                    category(52, 1, -1, 0, -1, "u2")});
        Category parent = category(1, 1, -1, 0);
        QVERIFY(parent.addSubCategory(category(2, 2, 1, 0)));
        QVERIFY(parent.addSubCategory(category(3, 2, 1, 1)));
        QVERIFY(parent.addSubCategory(category(4, 2, 1, 2)));
        // The parent goes in with its three nested children, which become rows of their own. Only
        // 50 gives way, so 1 to 4 join 51 and 52.
        dao.saveNewList("u1", {parent}, 0, true);
        QCOMPARE(categoryIds(dao.listAll(std::nullopt, {}, QList<OrderByCol>{{"id", true}})),
                 (QList<qint64>{1, 2, 3, 4, 51, 52}));
        // An empty list is refused with an exception instead of wiping the user's categories, and
        // the six rows are still there afterwards.
        QVERIFY_THROWS_EXCEPTION(DbError, dao.saveNewList("u1", {}, 0, true));
        QCOMPARE(dao.listAll().size(), 6);
    }

    void categoryIcons()
    {
        CategoryIconDao dao;
        const CategoryIcon a = *CategoryIcon::fromJson(Json{{"groupname", "g"}, {"name", "a"}, {"icon", "a.png"}});
        const CategoryIcon b = *CategoryIcon::fromJson(Json{{"groupname", nullptr}, {"name", "b"}, {"icon", "b.png"}});
        dao.saveNewList({a, b});
        // Saving the same two icons again must leave two rows and not four, since the new list
        // replaces the old one. This also covers icon b, whose group name is null.
        dao.saveNewList({a, b});
        QCOMPARE(dao.getAll().size(), 2);
        // Unlike the category list, an empty icon list is accepted and clears the table.
        dao.saveNewList({});
        QVERIFY(dao.getAll().isEmpty());
    }

    void assetPreviewListKeepsRepaymentTimes()
    {
        AssetDao dao;
        // Assets 1 and 2 have type 2 and 3 has type 1, to compare how their repayment times are
        // treated. Assets 4 and 5 differ from 6 by their status.
        dao.saveAll(QList<Asset>{asset(1, 2, 0, 1700000000), asset(2, 2, 0, -1), asset(3, 1, 0, 1600000000),
                                 asset(4, 1, 2), asset(5, 1, 1), asset(6, 1, 0)});
        Asset newCard = asset(7, 2, 0, 1650000000);
        Installment plan = *Installment::fromJson(Json{{"id", 70}, {"userid", "u1"}, {"assetid", 7}, {"totalmoney", 1.0},
                                                       {"totalfee", 0.0}, {"money", 1.0}, {"fee", 0.0}});
        newCard.installmentList = std::vector<Installment>{plan};
        // For the stored type 2 assets the saved time wins: 1 keeps 1700000000 against an incoming
        // -1, and 2 keeps -1 against 1800000000. Asset 3, of type 1, takes the incoming 5, and 7
        // has no stored row, so its own time goes in.
        dao.savePreviewList("u1", {asset(1, 2, 0, -1), asset(2, 2, 0, 1800000000), asset(3, 1, 0, 5), newCard}, 0);
        QCOMPARE(storedLastPay(1), 1700000000);
        QCOMPARE(storedLastPay(2), -1);
        QCOMPARE(storedLastPay(3), 5);
        QCOMPARE(storedLastPay(7), 1650000000);
        // Asset 6 is dropped because it has status 0 and is not in the list. Assets 4 and 5 are
        // not in it either, but survive with status 2 and 1.
        QCOMPARE(assetIds(dao.listAll(std::nullopt, {}, QList<OrderByCol>{{"id", true}})),
                 (QList<qint64>{1, 2, 3, 4, 5, 7}));
        // The installment plan set on the new card must come back with it when the asset is read
        // again.
        const std::optional<Asset> card = dao.findById(7);
        QVERIFY(card->installmentList && card->installmentList->size() == 1);
    }

    void assetListsAndOrder()
    {
        AssetDao dao;
        dao.saveAll(QList<Asset>{asset(1, 5, 0, -1, 51, 2, 10), asset(2, 5, 0, -1, 51, 1, 10),
                                 asset(3, 5, 0, -1, 51, 1, 20), asset(4, 5, 1, -1, 51), asset(5, 5, 0, -1, 52),
                                 asset(6, 1, 0), asset(7, 2, 0, 1700000000), asset(8, 1, 2), asset(9, 1, 0, -1, 11, 0, 0, "u2")});
        // Sort comes first and, where it ties, the newer createtime: 2 and 3 both have sort 1, so
        // 3 (created at 20) precedes 2 (at 10), and 1 with sort 2 is last. Asset 5 is left out for
        // its stype 52.
        QCOMPARE(assetIds(dao.listDebtLoan("u1", true, false)), (QList<qint64>{3, 2, 1}));
        // With the last argument true the list holds the status 1 asset instead of the status 0
        // ones, not both.
        QCOMPARE(assetIds(dao.listDebtLoan("u1", true, true)), QList<qint64>{4});
        QCOMPARE(assetIds(dao.listAllAssets("u1", false)), (QList<qint64>{6, 7}));
        // The flag adds the type 5 assets 1, 2, 3 and 5 to 6 and 7, and puts them behind. Assets 4
        // (status 1) and 8 (status 2) stay out either way.
        QCOMPARE(dao.listAllAssets("u1", true).size(), 6);
        QCOMPARE(dao.listAllAssets("u1", true).last().type, std::optional<qint64>(5));
        // This query does not look at the status, so asset 4 counts too.
        QCOMPARE(dao.listBySType("u1", 51).size(), 4);
        // The position in the list becomes the sort: 7 gets 0, 6 gets 1, 1 gets 2. The bean for 7
        // carries a repayment time of -1, which must not overwrite the stored one.
        dao.reOrder({asset(7, 2, 0, -1), asset(6, 1, 0), asset(1, 5, 0, -1, 51)});
        QCOMPARE(dao.findById(7)->sort, std::optional<qint64>(0));
        QCOMPARE(dao.findById(1)->sort, std::optional<qint64>(2));
        QCOMPARE(storedLastPay(7), 1700000000);
    }

    void cardsAndBanks()
    {
        CardDao cards;
        QList<Card> list;
        for (qint64 id : {3, 1, 2})
            list << *Card::fromJson(Json{{"id", id}, {"userid", "u1"}, {"type", 0}, {"cardno", "62"}, {"sort", 9}});
        // The cards were not saved before, so reOrder has to write the rows as well as number
        // them. Their sort of 9 gives way to the position: 3 gets 0, 1 gets 1 and 2 gets 2.
        cards.reOrder(list);
        QCOMPARE(cards.findById(3)->sort, std::optional<qint64>(0));
        QCOMPARE(cards.findById(2)->sort, std::optional<qint64>(2));

        BankDao banks;
        banks.saveAll(QList<Bank>{*Bank::fromJson(Json{{"name", "招商银行"}, {"icon", "i"}, {"c", "CMB"}, {"name2", "招行"}}),
                                  *Bank::fromJson(Json{{"name", "工商银行"}, {"icon", "i"}, {"c", "ICBC"}, {"name3", "工行"}})});
        // The short names are not contained in the full ones, so these hits come from name2 and
        // name3.
        QCOMPARE(banks.search("招行").size(), 1);
        QCOMPARE(banks.search("工行").first().c, std::optional<QString>("ICBC"));
        // An empty search text matches every bank.
        QCOMPARE(banks.search("").size(), 2);
        // The quote has to be taken as plain search text: nothing matches, and the table still
        // holds both banks.
        QCOMPARE(banks.search("'; DROP TABLE bank; --").size(), 0);
        QCOMPARE(banks.listAll().size(), 2);
    }

    void booksAndMembers()
    {
        BookDao books;
        auto book = [](qint64 id, const QString &owner, const QString &member, qint64 visible) {
            return *Book::fromJson(Json{{"bookid", id}, {"userid", owner.toStdString()}, {"name", "b"},
                                        {"memberid", member.toStdString()}, {"visible", visible}});
        };
        QVERIFY(books.insert(book(-1, "u1", "", 1)));
        books.saveAll(QList<Book>{book(101, "u1", "", 0), book(102, "u2", "u1", 1), book(103, "u2", "u3", 1)});
        // u1 counts as owner of -1 and 101 and as member of 102, while 103 has neither. A visible
        // argument of -1 means no filter; with 1, book 101 drops out.
        QCOMPARE(books.totalCount("u1", -1), 3);
        QCOMPARE(books.totalCount("u1", 1), 2);
        QVERIFY(books.findByUserAndId(102, "u1"));
        QVERIFY(!books.findByUserAndId(103, "u1"));

        BookMemberDao members;
        members.saveAll({BookMember(QStringLiteral("u1"), QStringLiteral("我"), {}, 102),
                         BookMember(QStringLiteral("u2"), QStringLiteral("你"), {}, 102),
                         BookMember(QStringLiteral("u3"), QStringLiteral("他"), {}, 103)});
        // With a book id the list replaces that book's members: u1 goes, u2 gets the new name, and
        // book 103 keeps its own.
        members.saveAll({BookMember(QStringLiteral("u2"), QStringLiteral("你2"), {}, 102)}, 102);
        QCOMPARE(members.listByBook(102).size(), 1);
        QCOMPARE(members.listByBook(102).first().name, std::optional<QString>("你2"));
        QCOMPARE(members.listByBook(103).size(), 1);
        QVERIFY(members.listByBook(std::nullopt).isEmpty());
    }

    void currenciesKeepTheUsersChoice()
    {
        CurrencyDao dao;
        // Named through the base class to get round CurrencyDao's own saveAll, which merges; this
        // start state has to be stored exactly as given.
        dao.BaseDao<Currency>::saveAll(QList<Currency>{currency("USD", -1), currency("EUR", 0), currency("JPY", 1),
                                                       currency("GBP", 1)});
        // A stored iscommon other than 0 is kept, so USD stays -1 and JPY stays 1, while EUR goes
        // from 0 to the incoming 1. GBP is not in the new list and is removed.
        dao.saveAll({currency("USD", 1), currency("EUR", 1), currency("JPY", 0)});
        QCOMPARE(dao.findById(QString("USD"))->iscommon, std::optional<qint64>(-1));
        QCOMPARE(dao.findById(QString("EUR"))->iscommon, std::optional<qint64>(1));
        QCOMPARE(dao.findById(QString("JPY"))->iscommon, std::optional<qint64>(1));
        QVERIFY(!dao.findById(QString("GBP")));
        QCOMPARE(dao.listSelected().size(), 2);
        QCOMPARE(dao.search("U").size(), 2);  // USD and EUR
        QCOMPARE(dao.search("JP").size(), 1);
    }

    void smallCaches()
    {
        KVDao kv;
        QVERIFY(kv.insertOrReplace(KeyValue(DBKVKeys::KEY_BOOK_COVERS, QStringLiteral("[\"a\"]"))));
        // The same key again replaces the value, so one row is left.
        QVERIFY(kv.insertOrReplace(KeyValue(DBKVKeys::KEY_BOOK_COVERS, QStringLiteral("[\"a\",\"b\"]"))));
        QCOMPARE(kv.findById(DBKVKeys::KEY_BOOK_COVERS)->value, std::optional<QString>("[\"a\",\"b\"]"));
        QCOMPARE(kv.listAll().size(), 1);

        BookTypeDao types;
        types.saveAll(QList<BookType>{*BookType::fromJson(Json{{"type", 1}, {"name", "日常"}, {"desc", "d"}})});
        QCOMPARE(types.findById(1)->desc, std::optional<QString>("d"));

        InstallmentDao plans;
        plans.saveAll(QList<Installment>{
            *Installment::fromJson(Json{{"id", 1}, {"userid", "u1"}, {"assetid", 7}, {"totalmoney", 1200},
                                        {"totalfee", 0}, {"money", 100}, {"fee", 0}}),
            *Installment::fromJson(Json{{"id", 2}, {"userid", "u2"}, {"assetid", 7}, {"totalmoney", 1},
                                        {"totalfee", 0}, {"money", 1}, {"fee", 0}})});
        // Both plans are for asset 7, but the one of u2 must not appear.
        QCOMPARE(plans.listByAsset("u1", 7).size(), 1);
        QCOMPARE(plans.listByAsset("u1", 7).first().totalMoney, 1200.0);

        RepeatTaskDao tasks;
        const RepeatTask task = RepeatTask::fromJson(Json{{"id", 5}, {"userid", "u1"}, {"createtime", 1}, {"updatetime", 2},
                                                         {"type", 1}, {"count", 0}, {"status", 1}, {"packid", 5},
                                                         {"data", nullptr}});
        QVERIFY(tasks.insertOrReplace(task));
        // Filters by column name with a matching list of values; false asks for descending order.
        QCOMPARE(tasks.listAll(QStringList{"userid"}, {"u1"}, QList<OrderByCol>{{"createtime", false}}).size(), 1);
        QVERIFY(tasks.deleteById(5));
    }
};

// The moc file must be included below because the Q_OBJECT class is defined in this source file
// and not in a header.
KELORA_TEST_MAIN(TestTables)
#include "tst_tables.moc"

/*
 * Checks the JSON forms of categories, icons, users, login records and key-value pairs, together
 * with small rules worked out from their fields. For categories, users and key-value pairs, a
 * missing key field gives no object and a value of the wrong type throws. Day counts and the
 * current-login check also depend on process-wide clock and device id sources, which are emptied
 * after each test.
 */
#include "common/TestMain.h"

#include "bean/Category.h"
#include "bean/CategoryIcon.h"
#include "bean/User.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"

namespace {
QString dumpOf(const Json &j) { return QString::fromStdString(j.dump()); }
// The category gets no id, and the parent is optional so that a test can also leave it out.
Category cate(qint64 level, std::optional<qint64> parent)
{
    Category c(QStringLiteral("c"));
    c.level = level;
    c.parentid = parent;
    return c;
}
} // namespace

class TestCategory : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        kclock::setSource({});
        session_hooks::setDeviceIdSource({});
    }

    void readsParentsAndChildren()
    {
        // Missing keys get defaults here: no parent (-1), level 1, book -1 and editable 1.
        const Category p = *Category::fromJson(Json::parse(R"({"id":1,"name":"餐饮","type":0})"));
        QCOMPARE(p.parentid, std::optional<qint64>(-1));
        QCOMPARE(p.level, std::optional<qint64>(1));
        QCOMPARE(p.bookId, std::optional<qint64>(-1));
        QCOMPARE(p.editable, std::optional<qint64>(1));
        QVERIFY(p.isParent());
        QCOMPARE(p.getSubListCount(), 0);

        // A bookid may arrive as text, so "12" is read as 12. The id gets no such leniency: as
        // text it throws, as checked at the end of this test.
        const Category c = *Category::fromJson(Json::parse(R"({"id":2,"parentid":5,"level":2,"bookid":"12","editable":0})"));
        QVERIFY(!c.isParent());
        QCOMPARE(c.bookId, std::optional<qint64>(12));
        QCOMPARE(c.editable, std::optional<qint64>(0));

        // An explicit null is not the same as a missing key: it leaves the field empty instead of
        // giving it the default.
        const Category nulls = *Category::fromJson(Json::parse(R"({"id":3,"parentid":null,"level":null})"));
        QVERIFY(!nulls.parentid.has_value());
        QVERIFY(!nulls.level.has_value());

        QVERIFY(!Category::fromJson(Json::parse(R"({"name":"x"})")).has_value());
        QVERIFY(!Category::fromJson(Json::object()).has_value());
        QVERIFY_THROWS_EXCEPTION(TypeError, Category::fromJson(Json::parse(R"({"id":"1"})")));
    }

    void subLists()
    {
        // The entry without an id is dropped, which leaves one child. Children are not written
        // back, and a null sublist is read as an empty list.
        const Category p = *Category::fromJson(
            Json::parse(R"({"id":1,"sublist":[{"id":11,"parentid":1,"level":2},{"name":"no id"}]})"));
        QCOMPARE(p.getSubListCount(), 1);
        QVERIFY(!p.toJson().contains("sublist"));
        QVERIFY(Category::fromJson(Json::parse(R"({"id":1,"sublist":null})"))->subList->empty());

        // A child is refused with parentid 0, or with level 1 even if it names a parent. The
        // accepted one names parent 99, so the parentid is not matched against this parent. A
        // category that is itself a child takes no children, which keeps the tree at two levels.
        Category parent = cate(1, Category::NON_PARENT_ID);
        QVERIFY(!parent.addSubCategory(cate(2, 0)));
        QVERIFY(!parent.addSubCategory(cate(1, 5)));
        QVERIFY(parent.addSubCategory(cate(2, 99)));
        QCOMPARE(parent.getSubListCount(), 1);
        Category child = cate(2, 5);
        QVERIFY(!child.addSubCategory(cate(2, 5)));
        QCOMPARE(child.getSubListCount(), 0);
    }

    // The input keys are deliberately out of order, so the fixed order of the output cannot come
    // from the input.
    void writesInKeyOrder()
    {
        const Category c = *Category::fromJson(Json::parse(R"({"level":2,"id":7,"name":"早餐","parentid":1,"sort":3})"));
        QCOMPARE(dumpOf(c.toJson()),
                 QStringLiteral(R"({"id":7,"name":"早餐","type":null,"sort":3,"icon":null,"userid":null,"parentid":1,)"
                                R"("editable":1,"level":2,"bookid":-1})"));
        QCOMPARE(c.toString(), QStringLiteral("id=7;name=早餐;level=2;parent_id=1;sort=3;bookid=-1;type=null"));
        QCOMPARE(c.dbID(), QVariant(qint64(7)));
    }

    void icons()
    {
        // When both keys are present, group wins over groupname, and the result is written under
        // groupname. Empty fields are left out of the output, whereas a category writes them as
        // null.
        const CategoryIcon both = *CategoryIcon::fromJson(Json::parse(R"({"group":"A","groupname":"B","icon":"i"})"));
        QCOMPARE(*both.groupname, QStringLiteral("A"));
        QVERIFY(both.isGroup());
        QCOMPARE(dumpOf(both.toJson()), QStringLiteral(R"({"icon":"i","groupname":"A"})"));
        const CategoryIcon plain = *CategoryIcon::fromJson(Json::parse(R"({"group":null,"icon":"i","name":"n"})"));
        QVERIFY(!plain.isGroup());
        QCOMPARE(dumpOf(plain.toJson()), QStringLiteral(R"({"icon":"i","name":"n"})"));
    }

    // Whole days of 24 hours are counted, with a minimum of 1: 36 hours give 1 and 49 hours give
    // 2. A time in the future also gives 1, and a user without a set time reads as having started
    // now.
    void userDayCount()
    {
        const qint64 now = 1710000000;
        kclock::setSource([now] { return now * 1000; });
        User u;
        QCOMPARE(u.dayCount(), qint64(1));
        QCOMPARE(u.time, std::optional<qint64>(now));
        u.time = now - 36 * 3600;
        QCOMPARE(u.dayCount(), qint64(1));
        u.time = now - 49 * 3600;
        QCOMPARE(u.dayCount(), qint64(2));
        u.time = now + 3600;
        QCOMPARE(u.dayCount(), qint64(1));
    }

    void userAccount_data()
    {
        QTest::addColumn<qint64>("platform");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("account");
        QTest::newRow("phone") << qint64(2) << QString() << QStringLiteral("13800000000");
        QTest::newRow("weibo") << qint64(3) << QString() << QStringLiteral("微博");
        QTest::newRow("qq") << qint64(5) << QString() << QStringLiteral("QQ");
        QTest::newRow("email") << qint64(6) << QStringLiteral("a@b.c") << QStringLiteral("a@b.c");
        QTest::newRow("email missing") << qint64(6) << QString() << QStringLiteral("--");
        QTest::newRow("wechat") << qint64(7) << QString() << QStringLiteral("微信");
        QTest::newRow("apple") << qint64(10) << QString() << QStringLiteral("AppleID");
        QTest::newRow("other") << qint64(99) << QString() << QStringLiteral("--");
    }
    void userAccount()
    {
        QFETCH(qint64, platform);
        QFETCH(QString, email);
        User u;
        u.platform = platform;
        // The phone number is set for every row, so the other platforms also show that it is not
        // used as a fallback.
        u.phone = QStringLiteral("13800000000");
        // An empty column leaves the email unset, which is the case where the account shows as --.
        if (!email.isEmpty())
            u.email = email;
        QTEST(u.getAccount(), "account");
    }

    void userJson()
    {
        QVERIFY(!User::fromJson(Json::parse(R"({"name":"x"})")).has_value());
        const User u = *User::fromJson(Json::parse(R"({"id":"10086","name":"n","time":5,"platform":2})"));
        QCOMPARE(dumpOf(u.toJson()),
                 QStringLiteral(R"({"id":"10086","name":"n","avatar":null,"phone":null,"email":null,"headerimg":null,)"
                                R"("time":5,"platform":2,"weixinid":null})"));
        QVERIFY_THROWS_EXCEPTION(TypeError, User::fromJson(Json::parse(R"({"id":10086})")));
    }

    // Either sign is enough: a deviceid equal to this device's id, even with iscurrent 0, or
    // iscurrent 1 with no device id known.
    void loginRecords()
    {
        const LoginRecord other = *LoginRecord::fromJson(Json::parse(R"({"id":1,"deviceid":"dev-a","iscurrent":0})"));
        QVERIFY(!other.isCurrentLogin());
        session_hooks::setDeviceIdSource([] { return std::optional<QString>(QStringLiteral("dev-a")); });
        QVERIFY(other.isCurrentLogin());
        session_hooks::setDeviceIdSource({});
        QVERIFY(LoginRecord::fromJson(Json::parse(R"({"iscurrent":1})"))->isCurrentLogin());
        QVERIFY(!LoginRecord::fromJson(Json(nullptr)).has_value());
    }

    void keyValues()
    {
        // The key is also the database id, so a pair without it gives no object; a value that is
        // not text throws.
        QVERIFY(!KeyValue::fromJson(Json::parse(R"({"value":"v"})")).has_value());
        const KeyValue kv = *KeyValue::fromJson(Json::parse(R"({"key":"k","value":"v"})"));
        QCOMPARE(kv.dbID(), QVariant(QStringLiteral("k")));
        QCOMPARE(dumpOf(kv.toJson()), QStringLiteral(R"({"key":"k","value":"v"})"));
        QVERIFY_THROWS_EXCEPTION(TypeError, KeyValue::fromJson(Json::parse(R"({"key":"k","value":1})")));
    }
};

KELORA_TEST_MAIN(TestCategory)
#include "tst_category.moc"

/*
 * Checks how books, their members, types and billing periods are read from JSON, written back and
 * queried. The period tests follow one path: a range text such as m10 gives a BookConfig its start
 * day, and that day with a year and month gives the first and last second of a period. Results
 * also depend on process-wide sources for time, user id and window size. The clock is fixed once
 * for the whole class, since period labels depend on the current year, while the user id source is
 * emptied after each test.
 */
#include "common/TestMain.h"

#include "bean/Book.h"
#include "bean/User.h"
#include "bean/filter/DateFilter.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "utils/DeviceUtils.h"

namespace {
QString dumpOf(const Json &j) { return QString::fromStdString(j.dump()); }
qint64 localSec(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}
// Day 1 would give a config without a range, because buildRangeValue returns nothing for it; that
// is still different from passing no config.
std::optional<BookConfig> startingOn(qint64 day) { return BookConfig(BookConfig::buildRangeValue(day)); }
} // namespace

class TestBook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        // 15 June 2024, noon, Shanghai.
        kclock::setSource([] { return localSec(2024, 6, 15, 12) * 1000; });
    }
    void cleanupTestCase() { kclock::setSource({}); }
    // Runs after a test even when a failed check has returned early, so the login set in
    // ownersAndMembers cannot reach later tests.
    void cleanup() { session_hooks::setUserIdSource({}); }

    void readsAndWritesBooks()
    {
        QVERIFY(!Book::fromJson(Json::parse(R"({"name":"x"})")).has_value());
        QVERIFY(!Book::fromJson(Json::object()).has_value());
        // The id has 18 digits, more than a double can hold exactly, so it would change if it
        // passed through floating point on the way in or out.
        const Book bare = *Book::fromJson(Json::parse(R"({"bookid":123456789012345678})"));
        QCOMPARE(bare.visible, std::optional<qint64>(1));
        QCOMPARE(bare.membercount, std::optional<qint64>(1));
        QCOMPARE(bare.createtimeInSec, std::optional<qint64>(0));
        QVERIFY(!bare.config.has_value());
        QVERIFY(!bare.sort.has_value());
        // Missing values are written as null. The config is itself JSON text inside a string, so a
        // missing one becomes the string "null" and not a bare null.
        QCOMPARE(dumpOf(bare.toJson()),
                 QStringLiteral(R"({"bookid":123456789012345678,"userid":null,"name":null,"cover":null,"createtime":0,)"
                                R"("sort":null,"type":null,"visible":1,"membercount":1,"typename":null,"memberid":null,"config":"null"})"));

        // The second member is an empty object and is dropped, which leaves one. The pkey joins
        // bookid and id: 7 and u2 give 7u2.
        Json m = Json::parse(R"({"bookid":7,"name":"旅行","members":[{"bookid":7,"id":"u2","name":"B"},{}]})");
        m["config"] = Json::parse(R"({"range":"m10"})").dump();
        const Book b = *Book::fromJson(m);
        QCOMPARE(b.config->startDay, qint64(10));
        QCOMPARE(b.members->size(), size_t(1));
        QCOMPARE(b.members->front().pkey, QStringLiteral("7u2"));
        const Json back = b.toJson();
        QCOMPARE(back["config"], Json(R"({"range":"m10"})"));
        // Members are read but not written, so the round trip is compared from the written form
        // onwards.
        QVERIFY(!back.contains("members"));
        QCOMPARE(dumpOf(Book::fromJson(back)->toJson()), dumpOf(back));

        // An explicit null gives an empty list, not an absent one. Below, a text where a number
        // belongs throws instead of being converted.
        m["members"] = nullptr;
        QVERIFY(Book::fromJson(m)->members->empty());
        m["visible"] = "1";
        QVERIFY_THROWS_EXCEPTION(TypeError, Book::fromJson(m));
    }

    // Rows are applied to a config that starts as m5, so a kept day (5) can be told from a reset
    // one (1). Absent or empty text resets to 1, y and an unknown form such as w3 give -1, and m1
    // or mab leave day 5 in force.
    void rangeValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<qint64>("startDay");
        QTest::addColumn<QString>("range");
        QTest::newRow("absent") << QString() << true << qint64(1) << QString();
        QTest::newRow("empty") << QString() << false << qint64(1) << QString();
        QTest::newRow("year") << QStringLiteral("y") << false << qint64(-1) << QStringLiteral("y");
        QTest::newRow("day 15") << QStringLiteral("m15") << false << qint64(15) << QStringLiteral("m15");
        QTest::newRow("day 1 keeps") << QStringLiteral("m1") << false << qint64(5) << QStringLiteral("m5");
        QTest::newRow("letters keep") << QStringLiteral("mab") << false << qint64(5) << QStringLiteral("m5");
        QTest::newRow("other") << QStringLiteral("w3") << false << qint64(-1) << QString();
    }
    void rangeValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, absent);
        BookConfig c(QStringLiteral("m5"));
        c.setRangeValue(absent ? std::nullopt : std::optional<QString>(text));
        QTEST(c.startDay, "startDay");
        QFETCH(QString, range);
        QCOMPARE(c.range.value_or(QString()), range);
    }

    void buildRangeValue()
    {
        // Day 1 is the plain calendar month and needs no stored range, whereas 15 becomes m15.
        QVERIFY(!BookConfig::buildRangeValue(1).has_value());
        QCOMPARE(*BookConfig::buildRangeValue(15), QStringLiteral("m15"));
        QVERIFY(!BookConfig::fromJson(Json::object()).has_value());
        QVERIFY(!BookConfig().toJson().has_value());
        QVERIFY(BookConfig(QStringLiteral("m10")).isCustomMonth());
        QVERIFY(!BookConfig(QStringLiteral("y")).isCustomMonth());
    }

    // Ends are inclusive, one second before the next period starts. With m10, December 2024 runs
    // from 10 December to 9 January 2025 at 23:59:59.
    void monthRanges_data()
    {
        QTest::addColumn<qint64>("year");
        QTest::addColumn<qint64>("month");
        QTest::addColumn<QString>("range");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::newRow("calendar") << qint64(2024) << qint64(2) << QString() << localSec(2024, 2, 1)
                                  << localSec(2024, 2, 29, 23, 59, 59);
        QTest::newRow("day 5") << qint64(2024) << qint64(3) << QStringLiteral("m5") << localSec(2024, 3, 5)
                               << localSec(2024, 4, 4, 23, 59, 59);
        QTest::newRow("december") << qint64(2024) << qint64(12) << QStringLiteral("m10") << localSec(2024, 12, 10)
                                  << localSec(2025, 1, 9, 23, 59, 59);
        // February 2024 has 29 days, so day 31 runs over by two and the period starts on 2 March.
        // The next would start on 31 March, which puts this end on 30 March.
        QTest::newRow("31 february") << qint64(2024) << qint64(2) << QStringLiteral("m31") << localSec(2024, 3, 2)
                                     << localSec(2024, 3, 30, 23, 59, 59);
        QTest::newRow("by year: calendar month") << qint64(2024) << qint64(3) << QStringLiteral("y")
                                                 << localSec(2024, 3, 1) << localSec(2024, 3, 31, 23, 59, 59);
    }
    void monthRanges()
    {
        QFETCH(qint64, year);
        QFETCH(qint64, month);
        QFETCH(QString, range);
        std::optional<BookConfig> config;
        if (!range.isEmpty())
            config = BookConfig(range);
        const QList<qint64> r = BookConfig::getTimeRangeInSec(year, month, config);
        QTEST(r.at(0), "start");
        QTEST(r.at(1), "end");
    }

    // The start day shifts a month filter but not a year filter, which keeps 1 January to 31
    // December. Passing false changes the filter without sending its changed signal.
    void rangeByDateFilter()
    {
        DateFilter f;
        f.setMonthFilter(2024, 3, false);
        QCOMPARE(BookConfig::getTimeRangeByDateFilter(f, startingOn(5)).at(0), localSec(2024, 3, 5));
        f.setYearFilter(2023, false);
        const QList<qint64> y = BookConfig::getTimeRangeByDateFilter(f, startingOn(5));
        QCOMPARE(y.at(0), localSec(2023, 1, 1));
        QCOMPARE(y.at(1), localSec(2023, 12, 31, 23, 59, 59));
    }

    // The year is left out when the requested year is the clock's year, 2024. The end date does
    // not matter: December 2024 runs into January 2025 and still shows no year.
    void rangeDisplay()
    {
        QCOMPARE(*BookConfig::getRangDisplay(startingOn(10), 2024, 3), QStringLiteral("03-10~04-09"));
        QCOMPARE(*BookConfig::getRangDisplay(startingOn(10), 2023, 3), QStringLiteral("2023-03-10~2023-04-09"));
        QCOMPARE(*BookConfig::getRangDisplay(startingOn(10), 2024, 12), QStringLiteral("12-10~01-09"));
        QVERIFY(!BookConfig::getRangDisplay(std::nullopt, 2024, 3).has_value());
        QVERIFY(!BookConfig::getRangDisplay(BookConfig(QStringLiteral("y")), 2024, 3).has_value());
    }

    void ownersAndMembers()
    {
        Book b(5);
        b.userid = QStringLiteral("u1");
        b.memberId = QStringLiteral("u1");
        QVERIFY(!b.isOwner());
        Book anonymous(6);
        anonymous.userid = QString();
        QVERIFY(!anonymous.isOwner());  // nobody logged in is nobody's owner
        // With u1 logged in, the same book now has its owner present. isMember stays false
        // although memberId matches too, because an owner is not counted as a member; it turns
        // true once userid becomes u9.
        session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u1")); });
        QVERIFY(b.isOwner());
        QVERIFY(!b.isMember());
        b.userid = QStringLiteral("u9");
        QVERIFY(b.isMember());
        QVERIFY(b.canUser(QStringLiteral("u9")));
        QVERIFY(b.canUser(QStringLiteral("u1")));
        QVERIFY(!b.canUser(QStringLiteral("u3")));
        QVERIFY(b.isBookOwner(QStringLiteral("u9")));
    }

    // A user carries no book, so the member gets bookid -1, which also goes into the key: -1 and
    // u7 give -1u7.
    void memberFromUser()
    {
        User u;
        u.id = QStringLiteral("u7");
        u.name = QStringLiteral("七");
        const BookMember m = *BookMember::fromUser(&u);
        QCOMPARE(m.bookid, std::optional<qint64>(-1));
        QCOMPARE(m.pkey, QStringLiteral("-1u7"));
        QCOMPARE(m.dbID(), QVariant(QStringLiteral("-1u7")));
        QCOMPARE(dumpOf(m.toJson()), QStringLiteral(R"({"pkey":"-1u7","bookid":-1,"id":"u7","name":"七","avatar":null})"));
        QVERIFY(!BookMember::fromUser(nullptr).has_value());
        QVERIFY(!BookMember::fromJson(Json::object()).has_value());
    }

    void defaultAndDemoBooks()
    {
        Book d = Book::newDefaultBook();
        QCOMPARE(d.bookid, std::optional<qint64>(-1));
        QCOMPARE(*d.name, QStringLiteral("默认账本"));
        QCOMPARE(*d.userid, QString());
        QVERIFY(!d.typeName.has_value());
        QCOMPARE(d.getCover(), Book::defaultCoverUrl());
        QObject context;
        QCOMPARE(*Book::newDefaultBook(&context).typeName, QStringLiteral("日常账本"));
        UserApiConfigs::_save(QStringLiteral("headerimg"), "mycover");
        QCOMPARE(*Book::newDefaultBook().cover, QStringLiteral("mycover"));
        // Puts the setting back to null, because a saved cover would be picked up by default books
        // created later.
        UserApiConfigs::_save(QStringLiteral("headerimg"), nullptr);

        const QList<Book> demos = Book::buildDemoList(&context);
        QCOMPARE(demos.size(), 3);
        QCOMPARE(*demos[0].name, QStringLiteral("泰国国庆游"));
        QCOMPARE(*demos[2].typeName, QStringLiteral("装修账本"));
        for (const Book &b : demos) {
            // The demo books share the id -404, so the id cannot tell them apart; their position
            // in the list does.
            QCOMPARE(b.bookid, std::optional<qint64>(-404));
            QVERIFY(b.cover->startsWith(QStringLiteral("http")));
        }
    }

    void covers()
    {
        Book b(1);
        b.cover = QStringLiteral("--");
        QVERIFY(b.isPureCover());
        b.cover = QString();
        QVERIFY(!b.isPureCover());
        QVERIFY(Book::buildCoverImageUrl(QStringLiteral("k")).endsWith(QStringLiteral("k!headimages")));
    }

    void bookRatio()
    {
        QCOMPARE(Book::getBookRatio(nullptr, 2), 2.0);
        // The source ignores the object it is given, so a null context is enough here. It has to
        // be emptied at the end of this test, because cleanup() resets the user id source and
        // nothing else.
        DeviceUtils::setWindowSizeSource([](QObject *) { return QSizeF(1200, 700); });
        QCOMPARE(Book::getBookRatio(nullptr, 1), 4.0);
        QCOMPARE(Book::getBookRatio(nullptr, 3), 2.0);
        DeviceUtils::setWindowSizeSource([](QObject *) { return QSizeF(700, 700); });
        QCOMPARE(Book::getBookRatio(nullptr, 1), 2.4785714285714286);
        DeviceUtils::setWindowSizeSource({});
    }

    void bookTypes()
    {
        QVERIFY(!BookType::fromJson(Json::parse(R"({"name":"x"})")).has_value());
        const BookType t = *BookType::fromJson(Json::parse(R"({"type":3,"name":"旅行账本","desc":"d"})"));
        QCOMPARE(t.dbID(), QVariant(qint64(3)));
        QCOMPARE(dumpOf(t.toJson()), QStringLiteral(R"({"type":3,"name":"旅行账本","desc":"d"})"));
    }
};

KELORA_TEST_MAIN(TestBook)
#include "tst_book.moc"

/*
 * Checks the date, book, member, asset, type, amount and sort filters, which turn a selection into
 * a key and a value text that buildFilterParams joins into one JSON object. The date, book and
 * member filters announce changes through a changed signal, which the tests count with QSignalSpy.
 * Titles and terms such as last month are worked out from the clock, so it is set to 15 June 2024
 * before each test, and a test that moves it affects itself alone. How duplicates and null are
 * treated differs from class to class.
 */
#include "common/TestMain.h"

#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/AssetsFilter.h"
#include "bean/filter/BookMemberFilter.h"
#include "bean/filter/MoneyFilter.h"
#include "bean/filter/SortFilter.h"
#include "bean/filter/TypesFilter.h"
#include "utils/Clock.h"

#include <QSignalSpy>

namespace {
qint64 localSec(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::LocalTime).toSecsSinceEpoch();
}
// The time is captured by value because the source is called long after this function has
// returned. The clock counts milliseconds, hence the factor of 1000.
void setToday(int y, int m, int d)
{
    const qint64 ms = localSec(y, m, d, 10) * 1000;
    kclock::setSource([ms] { return ms; });
}
// Without a range the book has no config at all, which getBookConfig treats differently from a
// config with a start day.
Book book(qint64 id, std::optional<QString> range = std::nullopt)
{
    Book b(id);
    if (range)
        b.config = BookConfig(range);
    return b;
}
BookMember member(const QString &id) { return BookMember(id, id, std::nullopt, 1); }
} // namespace

class TestFilters : public QObject {
    Q_OBJECT
private slots:
    void init() { setToday(2024, 6, 15); }
    void cleanupTestCase() { kclock::setSource({}); }

    void filterParamsKeepKeyOrder()
    {
        DateFilter month;
        month.setMonthFilter(2024, 3);
        BookFilter books(book(12));
        books.addBook(book(15));
        TypesFilter types;
        types.add(0);
        // The null entry is skipped, and the keys come out in the order in which the filters are
        // listed.
        QCOMPARE(BaseFilter::buildFilterParams({&month, &books, nullptr, &types}),
                 QStringLiteral(R"({"month":"2024,3","books":"12,15","types":"0"})"));

        // A later filter with a used key replaces the value in place.
        DateFilter year;
        year.setYearFilter(2023);
        DateFilter otherMonth;
        otherMonth.setMonthFilter(2025, 12);
        SortFilter sort(3, true);
        // The second month filter changes the value to 2025,12 but keeps the first position, ahead
        // of sort.
        QCOMPARE(BaseFilter::buildFilterParams({&month, &sort, &otherMonth, &year}),
                 QStringLiteral(R"({"month":"2025,12","sort":"3,1","year":"2023"})"));
        QCOMPARE(BaseFilter::buildFilterParams({}), QStringLiteral("{}"));
    }

    void allTime()
    {
        DateFilter f;
        QVERIFY(f.isAll());
        QCOMPARE(f.getKey(), QStringLiteral("date"));
        QCOMPARE(*f.getValue(), QStringLiteral("-1"));
        QCOMPARE(DateFilter::getTitle(nullptr, f), QStringLiteral("全部"));
        QCOMPARE(DateFilter::getTitleForStat(nullptr, f), QStringLiteral("统计报表"));
        QCOMPARE(f.getStartDayInSec(), qint64(0));
        QCOMPARE(f.getEndDayInSec(), kclock::nowMs() / 100 - 1);
        // A range with an open end is neither all time nor a valid range. Its value is still -1,
        // so the value text alone does not tell it from all time; isAll() and the title do.
        f.setTimeRangeFilter(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), std::nullopt);
        QVERIFY(!f.isAll());
        QVERIFY(!f.isRange());
        QCOMPARE(*f.getValue(), QStringLiteral("-1"));
        QCOMPARE(DateFilter::getTitle(nullptr, f), QStringLiteral("ErrorDate"));
    }

    // Bounds are inclusive and end at 23:59:59. December has to close in its own year, and
    // February 2024 has to end on the 29th.
    void yearAndMonthBounds()
    {
        DateFilter f;
        f.setYearFilter(2023);
        QCOMPARE(f.getKey(), QStringLiteral("year"));
        QCOMPARE(*f.getValue(), QStringLiteral("2023"));
        QCOMPARE(f.getStartDayInSec(), localSec(2023, 1, 1));
        QCOMPARE(f.getEndDayInSec(), localSec(2023, 12, 31, 23, 59, 59));
        f.setMonthFilter(2023, 12);
        QCOMPARE(*f.getValue(), QStringLiteral("2023,12"));
        QCOMPARE(f.getStartDayInSec(), localSec(2023, 12, 1));
        QCOMPARE(f.getEndDayInSec(), localSec(2023, 12, 31, 23, 59, 59));
        f.setMonthFilter(2024, 2);
        QCOMPARE(f.getEndDayInSec(), localSec(2024, 2, 29, 23, 59, 59));
    }

    void singleDay()
    {
        DateFilter f;
        QSignalSpy spy(&f, &DateFilter::changed);
        // The time of day is dropped: 15:20 on 5 March widens to the whole day. The filter then
        // holds a range, so its value is the first and last second joined by a comma.
        f.setSingleDayFilter(localSec(2024, 3, 5, 15, 20));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.getStartDayInSec(), localSec(2024, 3, 5));
        QCOMPARE(f.getEndDayInSec(), localSec(2024, 3, 5, 23, 59, 59));
        QCOMPARE(*f.getValue(), QString::number(localSec(2024, 3, 5)) + QLatin1Char(',')
                                    + QString::number(localSec(2024, 3, 5, 23, 59, 59)));
        QCOMPARE(DateFilter::getTitle(nullptr, f), QStringLiteral("自定义日期"));
        QCOMPARE(DateFilter::getTitleForStat(nullptr, f), QStringLiteral("2024-03-05 ~ 2024-03-05"));
    }

    // These are whole calendar years, the previous and the current one, so the end lies after the
    // clock's date of 15 June 2024.
    void lastTwoYears()
    {
        DateFilter f;
        f.convertLast2Year();
        QVERIFY(f.isLast2Year());
        QCOMPARE(DateFilter::getTitle(nullptr, f), QStringLiteral("2023-2024"));
        QCOMPARE(f.getStartDayInSec(), localSec(2023, 1, 1));
        QCOMPARE(f.getEndDayInSec(), localSec(2024, 12, 31, 23, 59, 59));
    }

    void lastMonthAcrossBoundaries()
    {
        // February has no 31st, so stepping back a month from 31 March must not overflow into
        // March again. The January case below has to step back into the previous year.
        setToday(2024, 3, 31);
        // The factory returns a raw pointer that the caller owns. The clock has to be set first,
        // since both the factory and isLastMonth() depend on it.
        std::unique_ptr<DateFilter> f(DateFilter::newLastMonthFilter());
        QCOMPARE(f->year, qint64(2024));
        QCOMPARE(f->month, qint64(2));
        QVERIFY(f->isLastMonth());
        QCOMPARE(DateFilter::getTitle(nullptr, *f), QStringLiteral("上月"));
        setToday(2024, 1, 10);
        f.reset(DateFilter::newLastMonthFilter());
        QCOMPARE(f->year, qint64(2023));
        QCOMPARE(f->month, qint64(12));
        QVERIFY(f->isLastMonth());
        std::unique_ptr<DateFilter> now(DateFilter::newMonthFilter());
        QVERIFY(now->isThisMonth());
        QVERIFY(!now->isLastMonth());
    }

    // A month of -1 marks a year row. List titles are relative to June 2024, so May 2024 has a
    // name of its own while March 2023 is shown as 2023-03; the report titles in these rows spell
    // out the period.
    void titles_data()
    {
        QTest::addColumn<qint64>("year");
        QTest::addColumn<qint64>("month");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("statTitle");
        QTest::newRow("this year") << qint64(2024) << qint64(-1) << "今年" << "2024全年";
        QTest::newRow("last year") << qint64(2023) << qint64(-1) << "去年" << "2023全年";
        QTest::newRow("other year") << qint64(2020) << qint64(-1) << "2020 年" << "2020全年";
        QTest::newRow("this month") << qint64(2024) << qint64(6) << "本月" << "2024年06月";
        QTest::newRow("last month") << qint64(2024) << qint64(5) << "上月" << "2024年05月";
        QTest::newRow("other month") << qint64(2023) << qint64(3) << "2023-03" << "2023年03月";
    }
    void titles()
    {
        QFETCH(qint64, year);
        QFETCH(qint64, month);
        DateFilter f;
        if (month > 0)
            f.setMonthFilter(year, month);
        else
            f.setYearFilter(year);
        QTEST(DateFilter::getTitle(nullptr, f), "title");
        QTEST(DateFilter::getTitleForStat(nullptr, f), "statTitle");
    }

    // The current period counts up to today, 15 days for June and 6 months for 2024. Past ones
    // count in full: 29 days for February 2024 and 12 months for 2022.
    void countsOfDays()
    {
        DateFilter f;
        f.setMonthFilter(2024, 6);
        QCOMPARE(f.getDayCountOfMonthFilter(), 15);
        f.setMonthFilter(2024, 2);
        QCOMPARE(f.getDayCountOfMonthFilter(), 29);
        f.setYearFilter(2024);
        QCOMPARE(f.getMonthCountOfYearFilter(), 6);
        f.setYearFilter(2022);
        QCOMPARE(f.getMonthCountOfYearFilter(), 12);
    }

    void notificationsAndCopy()
    {
        DateFilter f;
        QSignalSpy spy(&f, &DateFilter::changed);
        // Passing false changes the filter silently, so the spy still reads 0 afterwards.
        f.setMonthFilter(2024, 1, false);
        f.setYearFilter(2024, false);
        QCOMPARE(spy.count(), 0);
        f.setMonthFilter(2024, 2);
        QCOMPARE(spy.count(), 1);

        DateFilter all;
        // Copying from an all-time filter or from null changes nothing and sends no signal, so the
        // month stays at 2. A range is copied and announced once, and the year copy is silent
        // because of its false argument.
        f.copy(&all);
        QCOMPARE(f.month, qint64(2));
        QCOMPARE(spy.count(), 1);
        f.copy(nullptr);
        DateFilter range;
        range.setSingleDayFilter(localSec(2024, 3, 5));
        f.copy(&range);
        QVERIFY(f.isRange());
        QCOMPARE(spy.count(), 2);
        DateFilter year;
        year.setYearFilter(2021);
        f.copy(&year, false);
        QVERIFY(f.isYearFilter());
        QCOMPARE(spy.count(), 2);
    }

    void types()
    {
        TypesFilter t;
        QVERIFY(t.isAll());
        QCOMPARE(t.getKey(), QStringLiteral("types"));
        t.add(0);
        t.add(1);
        QCOMPARE(t.types, (std::set<qint64>{0, 1}));
        QCOMPARE(*t.getValue(), QStringLiteral("0,1"));
        // The value -1 stands for all types and excludes the others: adding it drops 0 and 1, and
        // adding 2 afterwards drops -1.
        t.add(-1);
        QCOMPARE(t.types, (std::set<qint64>{-1}));
        t.add(2);
        QCOMPARE(t.types, (std::set<qint64>{2}));
        // In single mode the key is type instead of types, and a new value replaces the old one,
        // so 5 remains.
        TypesFilter single(true);
        QCOMPARE(single.getKey(), QStringLiteral("type"));
        single.add(0);
        single.add(5);
        QCOMPARE(single.types, (std::set<qint64>{5}));
        QVERIFY(single.contains(5));
        t.copy(&single);
        QCOMPARE(t.types, (std::set<qint64>{5}));
        // Copying from null empties this filter, whereas DateFilter ignores a null source.
        t.copy(nullptr);
        QVERIFY(t.types.empty());
    }

    void moneyAndSort()
    {
        MoneyFilter m;
        m.min = 12.5;
        m.max = 100;
        // Amounts are written with a decimal part even when whole, so 100 becomes 100.0. Clearing
        // sets both limits to -1.
        QCOMPARE(*m.getValue(), QStringLiteral("12.5,100.0"));
        m.clear();
        QCOMPARE(*m.getValue(), QStringLiteral("-1.0,-1.0"));
        QCOMPARE(m.getKey(), QStringLiteral("moneyrange"));

        // The text holds the column and then 1 for ascending or 0 for descending. Text that cannot
        // be read gives the default 0,0 instead of an error.
        SortFilter s = SortFilter::parse(QStringLiteral("3,1"));
        QCOMPARE(s.column, qint64(3));
        QVERIFY(s.ascSort);
        QCOMPARE(*s.getValue(), QStringLiteral("3,1"));
        QCOMPARE(*SortFilter::parse(QStringLiteral("2,0")).getValue(), QStringLiteral("2,0"));
        QCOMPARE(*SortFilter().getValue(), QStringLiteral("0,0"));
        QCOMPARE(*SortFilter::parse(QStringLiteral("junk")).getValue(), QStringLiteral("0,0"));
    }

    void books()
    {
        BookFilter f(book(1, QStringLiteral("m5")));
        QSignalSpy spy(&f, &BookFilter::changed);
        // Books are compared by id, so book 1 counts as present even though this copy has no
        // config. Neither refused call sends a signal, which is why the spy reads 1 after the
        // third.
        QVERIFY(!f.addBook(book(1)));
        QVERIFY(!f.addBook(std::nullopt));
        QVERIFY(f.addBook(book(2, QStringLiteral("m5"))));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.getBookConfig()->startDay, qint64(5));
        // Book 2 is already in the selection, so this returns false and leaves both books selected
        // instead of narrowing to one.
        QVERIFY(!f.singleSelect(book(2)));
        QCOMPARE(f.books.size(), 2);
        // A shared config is returned while the selected books agree. Books 1 and 2 both use m5
        // and give day 5; adding book 3, which has no config, leaves no common one.
        f.toggle(book(3));
        QVERIFY(!f.getBookConfig().has_value());
        f.toggle(book(3));
        QVERIFY(!f.contains(3));
        QVERIFY(f.singleSelect(book(9)));
        QCOMPARE(*f.getValue(), QStringLiteral("9"));
        QVERIFY(!f.getBookConfig().has_value());
        BookFilter empty;
        QCOMPARE(*empty.getValue(), QString());
        QVERIFY(!empty.getBookConfig().has_value());
        empty.copy(f, false);
        QVERIFY(empty.contains(9));
    }

    void members()
    {
        BookMemberFilter f(member(QStringLiteral("u1")));
        QSignalSpy spy(&f, &BookMemberFilter::changed);
        // Adding a member who is already listed keeps the list at one entry but still sends the
        // signal, unlike BookFilter. Adding nothing sends none.
        f.addMember(member(QStringLiteral("u1")));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.members.size(), 1);
        f.addMember(std::nullopt);
        QCOMPARE(spy.count(), 1);
        f.toggle(member(QStringLiteral("u2")));
        QCOMPARE(*f.getValue(), QStringLiteral("u1,u2"));
        QVERIFY(f.contains(QStringLiteral("u2")));
        QVERIFY(f.contains2(member(QStringLiteral("u1"))));
        QCOMPARE(f.asSet(), (QSet<QString>{QStringLiteral("u1"), QStringLiteral("u2")}));
        // Toggling a listed member removes it, so u2 is left; toggling an unlisted one adds it at
        // the end.
        f.toggle(member(QStringLiteral("u1")));
        QCOMPARE(*f.getValue(), QStringLiteral("u2"));
        QCOMPARE(f.getKey(), QStringLiteral("members"));
    }

    void assets()
    {
        AssetsFilter f;
        QVERIFY(f.isAll());
        Asset a, b;
        a.assetId = 3;
        b.assetId = 4;
        QVERIFY(f.add(a));
        QVERIFY(!f.add(a));
        // By default the filter holds one asset, so adding 4 replaces 3. Adding the same asset
        // again, or nothing, returns false.
        QVERIFY(f.add(b));
        QCOMPARE(*f.getValue(), QStringLiteral("4"));
        QVERIFY(!f.add(std::nullopt));
        // With no asset chosen the value is an empty text, not an absent one.
        QCOMPARE(AssetsFilter().getValue(), std::optional<QString>(QString()));
    }
};

KELORA_TEST_MAIN(TestFilters)
#include "tst_filters.moc"

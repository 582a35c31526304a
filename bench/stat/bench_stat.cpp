// Times the local statistics of one year (all types, categories, members, day rows) on a
// generated ledger of 100,000 bills over ten years in three books, one in ten bills with extras
// (fees, coupons, flags, reimbursements, refunds, a second currency), against a bare SQL pass
// that sums the same rows by category and day. Usage: bench_stat [rounds]
#include "bean/Book.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "utils/SessionHooks.h"
#include "database/DBProvider.h"
#include "database/SqliteAdapter.h"
#include "core/stat/LocalStatHelper.h"
#include "utils/LocalZone.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBills = 100000;
constexpr qint64 kIdBase = 170000000000000000LL;
const QList<qint64> kBooks = {-1, 101, 102};
const QString kUser = QStringLiteral("u1");
double g_sink = 0;

void must(bool ok, const QSqlQuery &q)
{
    if (!ok) {
        std::fprintf(stderr, "bench statement failed: %s\n", qPrintable(q.lastError().text()));
        std::exit(2);
    }
}

QString extraFor(int r)
{
    switch (r % 8) {
    case 0: return QStringLiteral("{\"transfee\":2.5}");
    case 1: return QStringLiteral("{\"transfee\":-3.0}");
    case 2: return QStringLiteral("{\"flag\":1}");
    case 3: return QStringLiteral("{\"baoxiaoed\":1,\"baoxiaov\":50.0}");
    case 4: return QStringLiteral("{\"rfds\":{\"1\":20.0}}");
    case 5: return QStringLiteral("{\"curr\":{\"ss\":\"USD\",\"sv\":10.0,\"ts\":\"USD\",\"tv\":10.0,\"bs\":\"CNY\",\"bv\":71.0}}");
    case 6: return QStringLiteral("{\"baoxiaoed\":null,\"baoxiaotime\":0,\"baoxiaov\":-1.0,\"transfee\":null}");
    default: return QStringLiteral("{\"flag\":2}");
    }
}

void generateLedger()
{
    QSqlDatabase db = DBProvider::db().database();
    QSqlQuery q(db);
    db.transaction();
    must(q.prepare("INSERT INTO category (id,name,type,sort,icon,userid,parentid,level,editable,bookid) "
                   "VALUES (?,?,?,?,?,?,?,?,1,?)"),
         q);
    for (int c = 1; c <= 40; ++c) {
        const qint64 book = kBooks[c % 3];
        const bool child = c > 30;
        q.addBindValue(qint64(c));
        q.addBindValue(QStringLiteral("分类%1").arg(c));
        q.addBindValue(qint64(c % 5 == 0 ? 1 : 0));
        q.addBindValue(qint64(c));
        q.addBindValue(QStringLiteral("i"));
        q.addBindValue(kUser);
        q.addBindValue(child ? qint64(c - 30) : qint64(-1));
        q.addBindValue(child ? qint64(2) : qint64(1));
        q.addBindValue(book);
        must(q.exec(), q);
    }
    must(q.prepare("INSERT INTO user_bill (id,userid,type,remark,money,status,cateid,time,createtime,updatetime,"
                   "assetid,extra,packid,bookid,username) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
         q);
    QRandomGenerator rng(20261214);
    const qint64 t0 = QDateTime(QDate(2016, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    const qint64 span = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)).toSecsSinceEpoch() - t0;
    for (int i = 0; i < kBills; ++i) {
        const qint64 book = kBooks[i % 3];
        const qint64 time = t0 + qint64(rng.bounded(quint32(span)));
        const int r = int(rng.bounded(1000));
        const qint64 type = r % 10 == 0 ? 1 : (r % 17 == 0 ? 5 : (r % 23 == 0 ? 2 : (r % 29 == 0 ? 3 : (r % 31 == 0 ? 20 : 0))));
        const QString user = book == -1 ? kUser : QStringLiteral("u%1").arg(1 + rng.bounded(3));
        q.addBindValue(kIdBase + i);
        q.addBindValue(user);
        q.addBindValue(type);
        q.addBindValue(QStringLiteral("r"));
        q.addBindValue((rng.bounded(50000) + 1) / 100.0);
        q.addBindValue(qint64(r < 10 ? 2 : (r < 13 ? 0 : 1)));
        q.addBindValue(qint64(1 + rng.bounded(40)));
        q.addBindValue(time);
        q.addBindValue(time);
        q.addBindValue(time);
        q.addBindValue(qint64(1 + rng.bounded(20)));
        q.addBindValue(i % 10 == 0 ? QVariant(extraFor(i / 10)) : QVariant());
        q.addBindValue(qint64(-1));
        q.addBindValue(book);
        q.addBindValue(QStringLiteral("成员") + user);
        must(q.exec(), q);
    }
    db.commit();
}

// The bare pass: the same rows summed by category and local day.
qint64 bareGroupBy(qint64 start, qint64 end)
{
    QSqlQuery q(DBProvider::db().database());
    q.setForwardOnly(true);
    must(q.prepare("SELECT cateid, strftime('%Y-%m-%d', time, 'unixepoch', 'localtime') AS d, SUM(money), COUNT(*) "
                   "FROM user_bill WHERE ((userid=? AND bookid=-1) OR bookid IN (101, 102)) AND time>=? AND time<=? "
                   "AND status!=0 GROUP BY cateid, d"),
         q);
    q.addBindValue(kUser);
    q.addBindValue(start);
    q.addBindValue(end);
    must(q.exec(), q);
    qint64 n = 0;
    while (q.next()) {
        g_sink += q.value(2).toDouble();
        ++n;
    }
    return n;
}

double best(int rounds, const std::function<void()> &f)
{
    double b = 1e18;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, t.nsecsElapsed() / 1e6);
    }
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    local_zone::pinZoneFile();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelora"));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    SqliteAdapter::initDB();
    session_hooks::setUserIdSource([] { return std::optional<QString>(kUser); });
    QElapsedTimer gen;
    gen.start();
    generateLedger();
    std::printf("ledger: %d bills over ten years in 3 books, generated in %lld ms\n", kBills, gen.elapsed());

    DateFilter year;
    year.setYearFilter(2024, false);
    DateFilter month;
    month.setMonthFilter(2024, 5, false);
    BookFilter books;
    books.books = {Book(-1), Book(101), Book(102)};
    const QList<qint64> range = {year.getStartDayInSec(), year.getEndDayInSec()};

    qint64 groups = 0;
    const double bare = best(rounds, [&] { groups = bareGroupBy(range[0], range[1]); });
    TimeRangeStatistics s;
    const double engine = best(rounds, [&] { s = LocalStatHelper().statNow(&year, &books, nullptr); });
    const double engineMonth = best(rounds, [&] { s = LocalStatHelper().statNow(&month, &books, nullptr); });
    // 365 days as a custom range: the same year with day rows.
    DateFilter days;
    days.setTimeRangeFilter(QDateTime(QDate(2024, 1, 1), QTime()), QDateTime(QDate(2024, 12, 30), QTime()), false);
    const double engineDays = best(rounds, [&] { s = LocalStatHelper().statNow(&days, &books, nullptr); });
    const int dayRows = s.getDayStatCount();
    s = LocalStatHelper().statNow(&year, &books, nullptr);
    std::printf("year 2024: %lld spend + %lld income bills counted, %zu spend categories, %zu members, %d month rows\n",
                s.spendcount.value_or(0), s.incomecount.value_or(0), s.catebills.size(),
                s.memberdata ? s.memberdata->size() : size_t(0), s.getMonthStatCount());
    std::printf("bare SQL GROUP BY category, day (year): %8.2f ms (%lld groups)\n", bare, groups);
    std::printf("statistics of the year:                  %8.2f ms  ratio %.2fx (goal within 3x)\n", engine,
                engine / bare);
    std::printf("statistics of 365 days (%d day rows):    %8.2f ms  ratio %.2fx\n", dayRows, engineDays, engineDays / bare);
    std::printf("statistics of one month (day rows):      %8.2f ms\n", engineMonth);
    return g_sink < 0 ? 1 : 0;
}

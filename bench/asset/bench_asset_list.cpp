// Stores the server's list of a user's accounts the way the asset page does (the stored accounts
// read as the server is asked, then the answer stored) for 1,000 accounts beside 20,000 synchronised
// bills, against the bare statements that read the stored accounts once and replace them, in
// interleaved rounds. Then the statements one answer runs, at 100 and at 1,000 accounts.
//
//   build/bench/asset/bench_asset_list [rounds]
#include "BareSql.h"
#include "BenchSupport.h"
#include "StatementCount.h"
#include "bean/Asset.h"
#include "bean/Bill.h"
#include "database/BillDao.h"
#include "database/DBProvider.h"
#include "database/TableAccess.h"
#include "ui/asset/AssetRefresh.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kAccounts = 1000;
constexpr int kFewAccounts = 100;
constexpr int kBills = 20000;
const QString kUser = QStringLiteral("u1");
const QString kFewUser = QStringLiteral("u2");  // the smaller list, for the statement count

qint64 g_sink = 0;

void must(bool ok, const QSqlQuery &q)
{
    if (!ok) {
        std::fprintf(stderr, "bench statement failed: %s\n", qPrintable(q.lastError().text()));
        std::exit(2);
    }
}

// The server's list of `count` accounts of `user` (one in ten a credit card), its balances
// moved by `round` so each answer changes every stored row.
QList<Asset> serverList(const QString &user, qint64 firstId, int count, int round)
{
    QList<Asset> list;
    for (int i = 0; i < count; ++i) {
        const bool card = i % 10 == 0;
        Json m;
        m["id"] = firstId + i;
        m["userid"] = user.toStdString();
        m["name"] = QStringLiteral("账户%1").arg(i).toStdString();
        m["icon"] = "icon";
        m["money"] = 1000.0 + i + round * 0.5;
        m["incount"] = 1;
        m["type"] = card ? 2 : 1;
        m["stype"] = card ? 21 : 11;
        m["status"] = 0;
        m["createtime"] = 1700000000 + i;
        m["sort"] = i;
        m["currency"] = "CNY";
        list << *Asset::fromJson(m);
    }
    return list;
}

void seedBills()
{
    QList<Bill> bills;
    for (int i = 0; i < kBills; ++i) {
        const qint64 time = 1735689600 + 600LL * i;
        Json m;
        m["id"] = 100000000000000000LL + i;
        m["userid"] = kUser.toStdString();
        m["bookid"] = -1;
        m["type"] = 0;
        m["money"] = 12.5;
        m["status"] = 1;
        m["cateid"] = 3;
        m["time"] = time;
        m["createtime"] = time;
        m["updatetime"] = time;
        m["assetid"] = 1 + i % kAccounts;
        bills << *Bill::fromJson(m);
    }
    BillDao().saveAll(bills);
}

// The program's way: what is stored read as the server is asked, then its answer stored.
void storeAnswer(const QString &user, const QList<Asset> &answer)
{
    const asset_refresh::LocalState asked = asset_refresh::localState(user);
    if (!asset_refresh::saveList(user, answer, 0, asked)) {
        std::fprintf(stderr, "the list was not stored\n");
        std::exit(2);
    }
}

// The bare counterpart: the stored accounts read once, then the status's rows replaced, in one
// transaction.
struct BareList {
    QStringList columns;
    QList<QVariantList> rows;
};

BareList bareRows(const QList<Asset> &answer)
{
    BareList bare;
    for (const Asset &a : answer) {
        const Json row = a.toDbJson();
        QVariantList values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (bare.rows.isEmpty())
                bare.columns << QString::fromStdString(it.key());
            values << TableAccess::toVariant(it.value());
        }
        bare.rows << values;
    }
    return bare;
}

void storeBare(const BareList &bare)
{
    QSqlDatabase db = DBProvider::db().database();
    db.transaction();
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        must(q.prepare(QStringLiteral("SELECT * FROM user_asset WHERE userid=?")), q);
        q.addBindValue(kUser);
        must(q.exec(), q);
        const int cols = q.record().count();
        while (q.next())
            for (int c = 0; c < cols; ++c)
                g_sink += q.value(c).isNull() ? 0 : 1;
    }
    {
        QSqlQuery q(db);
        must(q.prepare(QStringLiteral("DELETE FROM user_asset WHERE userid=? AND status=?")), q);
        q.addBindValue(kUser);
        q.addBindValue(qint64(0));
        must(q.exec(), q);
        QStringList marks;
        for (int c = 0; c < bare.columns.size(); ++c)
            marks << QStringLiteral("?");
        must(q.prepare(QStringLiteral("INSERT INTO user_asset (") + bare.columns.join(',') + QStringLiteral(") VALUES (") +
                       marks.join(',') + QStringLiteral(")")),
             q);
        for (const QVariantList &values : bare.rows) {
            for (int c = 0; c < values.size(); ++c)
                q.bindValue(c, values[c]);
            must(q.exec(), q);
        }
    }
    db.commit();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const auto folders = bench_support::prepareProcess();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 31;
    bench_support::startLocalSession();
    DBProvider::db().database();
    seedBills();
    storeAnswer(kUser, serverList(kUser, 1, kAccounts, 0));
    storeAnswer(kFewUser, serverList(kFewUser, 100001, kFewAccounts, 0));
    std::printf("stored: %d accounts of %s, %d of %s, %d bills\n", kAccounts, qPrintable(kUser), kFewAccounts,
                qPrintable(kFewUser), kBills);

    // Wall time and the thread's processor time (the fairer measure on a loaded machine).
    QList<double> dao, bare, daoCpu, bareCpu;
    for (int r = 1; r <= rounds; ++r) {
        // Each round's answer is built before the clock starts: the server's reply is parsed already.
        const QList<Asset> answer = serverList(kUser, 1, kAccounts, r);
        const BareList rows = bareRows(serverList(kUser, 1, kAccounts, -r));
        QElapsedTimer t;
        t.start();
        double cpu = bare_sql::threadCpuMs();
        storeAnswer(kUser, answer);
        dao << t.nsecsElapsed() / 1e6;
        daoCpu << bare_sql::threadCpuMs() - cpu;
        t.restart();
        cpu = bare_sql::threadCpuMs();
        storeBare(rows);
        bare << t.nsecsElapsed() / 1e6;
        bareCpu << bare_sql::threadCpuMs() - cpu;
    }
    const double d = median(dao), b = median(bare), dc = median(daoCpu), bc = median(bareCpu);
    std::printf("%-40s ours %8.3f ms  bare %8.3f ms  ratio %4.2f   (processor: %8.3f / %8.3f ms, ratio %4.2f)\n",
                "store a server list of 1,000 accounts", d, b, d / b, dc, bc, dc / bc);

    // The statements of one answer: which of them grow with the list.
    QMap<QString, int> few, many;
    {
        const QList<Asset> answer = serverList(kFewUser, 100001, kFewAccounts, rounds + 1);
        statement_count::Counter count;
        storeAnswer(kFewUser, answer);
        few = count.byText();
    }
    {
        const QList<Asset> answer = serverList(kUser, 1, kAccounts, rounds + 1);
        statement_count::Counter count;
        storeAnswer(kUser, answer);
        many = count.byText();
    }
    statement_count::print("one list stored", "100 accounts", few, "1,000 accounts", many);
    std::printf("\n(medians of %d interleaved rounds)\n", rounds);
    DBProvider::db().closeForTest();
    return g_sink == -1 ? 1 : 0;
}

// Writes N bills (100,000 by default) to a CSV file with the exporter, and the same fields with
// a bare loop that joins them by "," and CR LF with no quoting or formula rules; reports both
// times (best of 5) and their ratio.
//
//   build-bench/bench/export/bench_csv [bills]
#include "bean/Bill.h"
#include "core/export/CsvExporter.h"
#include "utils/LocalZone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// The generator has the fixed seed 7, so each run with the same count gets the same bills and its
// times can be compared with an earlier run's.
QList<Bill> makeBills(int n)
{
    QRandomGenerator rng(7);
    // Among these are the cases the quoting and formula rules act on: a comma, quotes, a leading
    // "=", a line break and outer spaces. The draw below is bounded(8), so a text added here needs
    // that bound raised too.
    const char *remarks[] = {"", "lunch", "taxi, airport", "say \"hi\"", "=1+2", "two\nlines", "  padded  ", "咖啡和面包"};
    const char *cats[] = {"餐饮", "交通", "购物", "工资"};
    QList<Bill> bills;
    bills.reserve(n);
    for (int i = 0; i < n; ++i) {
        Json j;
        j["id"] = qint64(170000000000000000) + i;
        j["type"] = qint64(rng.bounded(12));
        j["time"] = qint64(1700000000) + i * 37;
        j["money"] = double(rng.bounded(100000)) / 100.0;
        j["category"] = Json{{"name", cats[rng.bounded(4)]}};
        j["remark"] = remarks[rng.bounded(8)];
        j["fromact"] = "招商银行";
        if (i % 3 == 0)
            j["targetact"] = "支付宝";
        j["username"] = "Ann";
        Json extra = Json::object();
        // Bills 0, 10 and 20 get a fee of 2.5, bills 5 and 15 get -1.0, the others have no such
        // key. The steps 3, 5, 7, 11 and 13 share no factor, so the optional fields meet in many
        // combinations.
        if (i % 5 == 0)
            extra["transfee"] = i % 10 == 0 ? 2.5 : -1.0;
        if (i % 7 == 0)
            extra["flag"] = 3;
        if (i % 11 == 0)
            extra["curr"] = Json{{"ss", "USD"}, {"sv", 1.0}};
        j["extra"] = extra;
        if (i % 13 == 0)
            j["images"] = Json::array({"k/a.jpg", "https://x.test/b.png"});
        bills << *Bill::fromJson(j);
    }
    return bills;
}

// The same cells joined with no rules at all.
void bareWrite(const CsvExporter &e, const QList<Bill> &bills, const QString &path)
{
    QByteArray out;
    out.reserve(qsizetype(200) * (bills.size() + 1));
    out += CsvExporter::getCsvTitle().join(QLatin1Char(',')).toUtf8();
    for (const Bill &b : bills) {
        // The break goes before each bill, so the title needs none of its own and the file ends
        // without a trailing CR LF.
        out += "\r\n";
        const QStringList cells = e.parseData(b);
        for (int i = 0; i < cells.size(); ++i) {
            if (i)
                out += ',';
            out += cells.at(i).toUtf8();
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        std::fprintf(stderr, "bare write failed\n");
}

template<typename F>
double bestOf(int runs, F f)
{
    // The smallest time is kept because other work on the machine can only lengthen a run.
    double best = 1e18;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
} // namespace

int main(int argc, char *argv[])
{
    local_zone::pinZoneFile();
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0, and makeBills then returns an empty list.
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QList<Bill> bills = makeBills(n);
    const QString csvPath = dir.filePath(QStringLiteral("export.csv"));
    const QString barePath = dir.filePath(QStringLiteral("bare.csv"));
    const CsvExporter exporter(csvPath, QStringLiteral("CNY"));

    const double bare = bestOf(5, [&] { bareWrite(exporter, bills, barePath); });
    // Building and saving are timed together, as bareWrite also both joins its bytes and writes
    // them.
    const double csv = bestOf(5, [&] { exporter.save2File(exporter.buildCsv(bills)); });
    std::printf("bills: %d\n", n);
    std::printf("exporter (quoting, formula guard, CR LF, saved file): %.1f ms\n", csv);
    std::printf("bare loop (same fields, no rules): %.1f ms\n", bare);
    std::printf("ratio: %.2fx (goal: within 2x)\n", csv / bare);
    // The size has to be read while dir is alive, since QTemporaryDir removes its files when it is
    // destroyed.
    std::printf("file size: %lld bytes\n", qlonglong(QFile(csvPath).size()));
    return 0;
}

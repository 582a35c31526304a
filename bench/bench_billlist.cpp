// Groups 100,000 bills into day groups with all totals, and compares that with a plain loop
// that only sums the amounts. Prints bills per second of both and their ratio.
#include "bean/billlist/RangeBillListDay.h"
#include "core/kv/KV.h"
#include "utils/LocalZone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Builds the bills from a fixed seed, so each run of the program groups the same data.
QList<BillPtr> makeBills(int count)
{
    QRandomGenerator rnd(20240615);
    const qint64 start = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    // 2024 is a leap year, so the times cover all its 366 days and stop before 1 January 2025.
    const qint64 span = 366LL * 86400;
    // The repeated zeros are weights: four bills in ten get type 0, and each other type one in
    // ten.
    static const qint64 types[] = {0, 0, 0, 0, 1, 2, 3, 5, 10, 20};
    QList<BillPtr> bills;
    bills.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto b = std::make_shared<Bill>();
        b->id = 171000000000000000LL + i;
        b->type = types[rnd.bounded(10)];
        b->money = double(rnd.bounded(100000)) / 100.0;
        b->time = start + qint64(rnd.bounded(quint64(span)));
        b->assetid = rnd.bounded(5);
        b->fromid = rnd.bounded(5);
        b->targetid = rnd.bounded(5);
        b->cateid = rnd.bounded(30);
        // Only types 0 and 1 carry a category object, and its id must agree with cateid.
        if (*b->type == 0 || *b->type == 1) {
            b->category = Category(QStringLiteral("c"));
            b->category->id = b->cateid;
        }
        // Every seventh bill gets a value whose sign follows the parity of i: 1.5 for bill 7, -2.0
        // for bill 14.
        if (i % 7 == 0)
            b->setFeeOrCoupon(i % 2 ? 1.5 : -2.0);
        if (*b->type == 5 && i % 2)
            b->markBaoxiao(nullptr, std::nullopt, *b->money * 0.8);
        bills.append(b);
    }
    return bills;
}

// Sorts its own copy, so the caller's order stays. Needs at least one value; of seven it takes the
// fourth smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

// The config folder is redirected before KV::init so that the run works on empty preferences.
int main(int argc, char *argv[])
{
    local_zone::pinZoneFile();
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    KV::init();

    constexpr int kBills = 100000;
    constexpr int kRuns = 7;
    const QList<BillPtr> bills = makeBills(kBills);
    Asset account;
    account.assetId = 2;

    std::vector<double> groupMs, sumMs;
    // Volatile, and read again for the exit code, so the compiler cannot drop the sums as unused.
    volatile double sink = 0;
    qsizetype rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Shuffling happens before the clock starts and is seeded by the run number, so run 3 sees
        // the same order each time. Both measurements then walk the same shuffled pointers.
        QList<BillPtr> shuffled = bills;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(unsigned(run)));

        QElapsedTimer t;
        t.start();
        RangeBillListDay list(account);
        list.refresh(shuffled);
        groupMs.push_back(double(t.nsecsElapsed()) / 1e6);
        rows = list.itemList.size();
        sink = sink + list.statSet.totalSpend();

        t.restart();
        double total = 0;
        for (const BillPtr &b : std::as_const(shuffled))
            total += b->money.value_or(0);
        sumMs.push_back(double(t.nsecsElapsed()) / 1e6);
        sink = sink + total;
    }

    const double g = median(groupMs), s = median(sumMs);
    std::printf("bills: %d, rows: %lld, runs: %d (median)\n", kBills, static_cast<long long>(rows), kRuns);
    // Milliseconds become seconds first: 50 ms for 100,000 bills gives 2,000,000 bills per second.
    std::printf("day grouping with totals: %.1f ms, %.0f bills/s\n", g, kBills / (g / 1000.0));
    std::printf("plain sum loop:           %.3f ms, %.0f bills/s\n", s, kBills / (s / 1000.0));
    std::printf("grouping / plain sum time ratio: %.0fx\n", g / s);
    return sink == -1 ? 1 : 0;
}

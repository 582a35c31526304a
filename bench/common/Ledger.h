#pragma once
// A large generated ledger that the speed benchmarks grow in place: 100,000 bills first, then
// the same ledger grown to 1,000,000, generated once per run.
#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace bench_ledger {
// The logged-in user and the shown month: the clock stands in it, its 1,000 bills are the
// user's own, waiting for sync; the other bills lie in the ten years before it.
inline const QString kUser = QStringLiteral("u1");
constexpr int kYear = 2025;
constexpr int kMonth = 5;
constexpr int kInMonth = 1000;
// A shared book beside the user's own (-1) with three members.
constexpr qint64 kSharedBook = 101;

// Milliseconds since the epoch of noon on the 20th of the shown month.
qint64 nowMs();
qint64 at(int y, int m, int d, int hh = 0, int mm = 0);

// Grows the ledger in the program's database file (created by it beforehand) to `total` bills:
// the first call writes the categories and the shown month; every bill goes in through one
// prepared statement in one transaction per call. Returns the milliseconds it took.
double growTo(qint64 total);
qint64 size();

// The ledger sizes named on the command line from argv[first] on; 100,000 and 1,000,000 when
// none is named.
QList<qint64> sizesFromArgs(int argc, char **argv, int first);
} // namespace bench_ledger

#pragma once
// Set-up the page benchmarks share.
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

namespace bench_support {
// Pins the zone file, gives the run empty data and config folders (removed with the returned
// folder) and paints offscreen unless a platform is set. Call before the application object.
std::unique_ptr<QTemporaryDir> prepareProcess();
// The program's name, its preferences and Chinese texts, and user "u1" in the local book.
void startLocalSession();
// Runs the statement `rounds` times, reading every column of every row as the bare cost of a
// page's query: mean milliseconds per round; the rows of one round in *rows.
double readAllRows(const QString &sql, const QVariantList &binds, int rounds, int *rows = nullptr);
} // namespace bench_support

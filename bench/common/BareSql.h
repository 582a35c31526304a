#pragma once
// The bare counterpart of a figure: the same statement through the sqlite3 C API on a
// connection of its own to the program's database file, every column of every row read.
#include <QString>
#include <QVariantList>

namespace bare_sql {
// Best of `rounds` runs in milliseconds; the rows of one run in *rows; the best run's processor
// time of the calling thread in *cpuMs (the fair measure on a loaded machine).
double bestMs(const QString &sql, const QVariantList &binds, int rounds, qint64 *rows = nullptr,
              double *cpuMs = nullptr);
// The processor time the calling thread has used, in milliseconds.
double threadCpuMs();
} // namespace bare_sql

/*
 * Times one SQL text through the sqlite3 C API, apart from the program's own database layer.
 * bestMs opens a read-only connection, so the database file must exist already, and each round
 * prepares, binds, steps and finalizes the statement anew. The values read are added to a shared
 * sink, which gives the reading a visible use. A failure to open, prepare or step prints the
 * statement and ends the process with code 2.
 */
#include "BareSql.h"

#include "database/DBProvider.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>

namespace bare_sql {

namespace {
double g_sink = 0;

void fail(sqlite3 *db, const QString &sql)
{
    std::fprintf(stderr, "bare statement failed: %s -> %s\n", qPrintable(sql), sqlite3_errmsg(db));
    std::exit(2);
}
} // namespace

// Time spent sleeping or in other threads is not counted, so only the difference of two calls is
// useful.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double bestMs(const QString &sql, const QVariantList &binds, int rounds, qint64 *rows, double *cpuMs)
{
    sqlite3 *db = nullptr;
    const QByteArray path = DBProvider::databasePath().toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(db, sql);
    // The program's connection keeps up to 16 MB of pages; so does this one.
    sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
    const QByteArray text = sql.toUtf8();
    double best = 1e18;
    double bestCpu = 1e18;
    // Runs at least once even for a count of zero or less, so the results are always set.
    for (int r = 0; r < std::max(1, rounds); ++r) {
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
            fail(db, sql);
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &v = binds[i];
            // Doubles and strings keep their type and everything else is bound as a 64-bit
            // integer. SQLite numbers its placeholders from 1, hence i + 1.
            if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(stmt, i + 1, v.toDouble());
            } else if (v.typeId() == QMetaType::QString) {
                const QByteArray s = v.toString().toUtf8();
                // SQLite must take its own copy, because s is gone before the statement is
                // stepped.
                sqlite3_bind_text(stmt, i + 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            }
        }
        qint64 n = 0;
        const int cols = sqlite3_column_count(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: g_sink += double(sqlite3_column_int64(stmt, c)); break;
                case SQLITE_FLOAT: g_sink += sqlite3_column_double(stmt, c); break;
                case SQLITE_TEXT:
                case SQLITE_BLOB: g_sink += sqlite3_column_bytes(stmt, c); break;
                default: break;
                }
            }
            ++n;
        }
        // The loop also ends on an error, and only SQLITE_DONE means that all rows were read.
        if (rc != SQLITE_DONE)
            fail(db, sql);
        sqlite3_finalize(stmt);
        best = std::min(best, t.nsecsElapsed() / 1e6);
        // The two minima are kept apart, so they may come from different rounds.
        bestCpu = std::min(bestCpu, threadCpuMs() - cpu0);
        if (rows)
            *rows = n;
    }
    sqlite3_close(db);
    if (cpuMs)
        *cpuMs = bestCpu;
    return best;
}

} // namespace bare_sql

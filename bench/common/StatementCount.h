#pragma once
// Counts the SQL statements the calling thread's connection runs, for the figures that must
// show how many statements an operation takes and which of them grow with its input.
#include <QMap>
#include <QString>

struct sqlite3;

namespace statement_count {

// Counts while alive: each run of a statement once (a prepared statement run again counts
// again; the statements inside triggers do not), by its text (an IN list of bound values
// written "IN (:list)", whatever its length).
class Counter {
public:
    Counter();
    ~Counter();
    Counter(const Counter &) = delete;
    Counter &operator=(const Counter &) = delete;

    int total() const;
    const QMap<QString, int> &byText() const { return m_runs; }
    void add(const char *sql);

private:
    sqlite3 *m_db = nullptr;
    QMap<QString, int> m_runs;
};

// Prints each statement text with its runs in the two counts, marking those that grow with the
// input, and the totals.
void print(const char *title, const char *smallLabel, const QMap<QString, int> &small, const char *largeLabel,
           const QMap<QString, int> &large);

} // namespace statement_count

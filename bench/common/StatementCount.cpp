/*
 * Counts the statements of one SQLite connection through SQLite's trace hook. While a Counter
 * lives, SQLite calls onTrace as a statement starts, which drops trigger steps and hands the text
 * to add(), where it becomes a key of the run map. print() then sets two such maps side by side,
 * so both must come from the same operation at two input sizes.
 */
#include "StatementCount.h"

#include "database/DBProvider.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSet>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace statement_count {

namespace {

int onTrace(unsigned type, void *context, void *stmt, void *text)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    // A trigger's statements come with a comment in place of the text.
    const char *unexpanded = static_cast<const char *>(text);
    if (unexpanded && unexpanded[0] == '-' && unexpanded[1] == '-')
        return 0;
    // sqlite3_sql gives the text with its placeholders, not the bound values, so runs with
    // different values share one key.
    static_cast<Counter *>(context)->add(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt)));
    return 0;
}

// One line per statement: repeated spaces folded and long texts cut.
QString shown(const QString &sql)
{
    QString s = sql.simplified();
    // A text of 97 characters becomes 93 plus three dots, 96 in all; one of 96 stays whole.
    if (s.size() > 96)
        s = s.left(93) + QStringLiteral("...");
    return s;
}

} // namespace

Counter::Counter()
{
    const QSqlDatabase db = DBProvider::db().database();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The pointer is read out of the variant untyped below, so the type name must match first.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        std::fprintf(stderr, "statement count: the connection is not an SQLite database\n");
        std::exit(2);
    }
    m_db = *static_cast<sqlite3 *const *>(handle.constData());
    // SQLite keeps one trace hook per connection and holds this address, so a second Counter on
    // the connection would replace the first.
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, onTrace, this);
}

Counter::~Counter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }

void Counter::add(const char *sql)
{
    // An IN list bound one parameter each is one statement whatever its length.
    static const QRegularExpression idList(QStringLiteral("\\bIN \\(:\\d+(,\\s*:\\d+)*\\)"));
    QString text = QString::fromUtf8(sql ? sql : "");
    // Both "IN (:3)" and "IN (:3, :4)" become "IN (:list)".
    text.replace(idList, QStringLiteral("IN (:list)"));
    ++m_runs[text];
}

int Counter::total() const
{
    int n = 0;
    for (int runs : m_runs)
        n += runs;
    return n;
}

void print(const char *title, const char *smallLabel, const QMap<QString, int> &small, const char *largeLabel,
           const QMap<QString, int> &large)
{
    QSet<QString> texts;
    for (auto it = small.cbegin(); it != small.cend(); ++it)
        texts.insert(it.key());
    for (auto it = large.cbegin(); it != large.cend(); ++it)
        texts.insert(it.key());
    QStringList sorted(texts.cbegin(), texts.cend());
    sorted.sort();
    int smallTotal = 0, largeTotal = 0, growing = 0;
    std::printf("%s: statements run (%s / %s)\n", title, smallLabel, largeLabel);
    for (const QString &sql : sorted) {
        // value() gives 0 for a text found in only one of the maps.
        const int s = small.value(sql), l = large.value(sql);
        smallTotal += s;
        largeTotal += l;
        if (l != s)
            ++growing;
        std::printf("  %6d %6d %s %s\n", s, l, l != s ? "grows" : "     ", qPrintable(shown(sql)));
    }
    std::printf("  %6d %6d total, %d of %d statements grow with the input\n", smallTotal, largeTotal, growing,
                int(sorted.size()));
    std::fflush(stdout);
}

} // namespace statement_count

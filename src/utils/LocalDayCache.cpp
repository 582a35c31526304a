#include "utils/LocalDayCache.h"

#include <QDateTime>
#include <QTime>

namespace date_utils {

QDate localDateOf(qint64 sec)
{
    // The span [from, to) of the last day asked for, in seconds since the epoch.
    static thread_local qint64 from = 1;
    static thread_local qint64 to = 0;
    static thread_local QDate day;
    if (sec >= from && sec < to)
        return day;
    const QDate d = QDateTime::fromSecsSinceEpoch(sec, Qt::LocalTime).date();
    const qint64 start = QDateTime(d, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    const qint64 end = QDateTime(d.addDays(1), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    // Where a clock change skips midnight the span is taken as it converts; a moment outside it
    // is simply converted again.
    if (start <= sec && sec < end) {
        from = start;
        to = end;
        day = d;
    }
    return d;
}

} // namespace date_utils

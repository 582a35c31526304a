#pragma once
#include "bean/Bill.h"
#include "bean/TimeRangeStatistics.h"

#include <QCoroTask>
#include <QList>
#include <functional>

class BaseFilter;
class BookFilter;
class BookMemberFilter;
class DateFilter;

// Statistics of a time range computed from the local bills, in exactly the form of the server's
// "stat"/"full2" answer, so that one can stand in for the other. Holds no state: every call
// builds its figures afresh.
//
// `stat` reads the database itself: bills without extras (no fee, flag, refund, reimbursement or
// foreign currency) are summed by SQL per day, category, member and type; only the others are
// read one by one and split with BillStatItem::fromBill. `processStat` works on a list the caller
// already holds and gives the same figures.
//
// `stat` reads on a worker thread with a read connection of its own (a year of a large ledger
// takes longer than a frame); `statNow` reads on the calling thread. Both take what they need of
// the session, the clock and the filters on the calling thread before reading.
class LocalStatHelper {
public:
    // The last DateFilter, BookFilter and BookMemberFilter of the list are used. Without a date
    // or book filter, or without a chosen book: zero totals and no lists. The filters may be
    // gone before the task completes.
    QCoro::Task<TimeRangeStatistics> stat(const QList<const BaseFilter *> &filters);
    TimeRangeStatistics statNow(const DateFilter *date, const BookFilter *books, const BookMemberFilter *members);

    // Called on the thread that reads, with its connection open, before `stat` reads; an empty
    // function removes it. Tests use it to see where the reading runs and to hold it there.
    static void setBeforeReadForTest(std::function<void()> hook);

    // bills: newest first (any order gives the same figures).
    QCoro::Task<TimeRangeStatistics> processStat(const DateFilter &date, const BookFilter &books,
                                                 const QList<Bill> &bills);
    TimeRangeStatistics processStatNow(const DateFilter &date, const BookFilter &books, const QList<Bill> &bills);
    TimeRangeStatistics processStatNow(const DateFilter &date, const BookFilter &books, const QList<BillPtr> &bills);
    // Whom the figures name as the user, taken on the GUI thread: with it processStatNow reads
    // nothing of the session and may run on a worker (parent categories are read through the
    // calling thread's connection).
    struct Viewer {
        std::optional<QString> userId;
        std::optional<QString> name;
    };
    static Viewer viewerNow();
    TimeRangeStatistics processStatNow(const DateFilter &date, const BookFilter &books, const QList<BillPtr> &bills,
                                       const Viewer &viewer);

    // The spend and income bill counts of the figures of `bills`. Reads nothing of the session,
    // so it may run on a worker.
    static std::pair<qint64, qint64> billCounts(const DateFilter &date, const BookFilter &books,
                                                const QList<BillPtr> &bills);

    // The statistics record with every total, count and average 0 and no lists.
    static TimeRangeStatistics zero();
    // The placeholder of a parent category missing locally: named by its id; type 1 for income
    // bills (1, 11), 0 otherwise.
    static Category _buildEmptyParentCategory(qint64 id, qint64 billType);
    // Local calendar days from the day of `start` to the day of `end`, both included (0 when
    // end lies before start); days with a daylight-saving change count once.
    static qint64 calendarDays(qint64 startSec, qint64 endSec);
};

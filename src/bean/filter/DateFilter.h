/*
 * Declares a time span whose kind is not stored but derived from four fields. A positive year
 * means a month or a year filter, depending on the month; otherwise the two bounds decide between
 * a range and all time. Change the fields through the setters, which keep them consistent and send
 * `changed`.
 */
#pragma once
#include "bean/filter/BaseFilter.h"

#include <QDateTime>
#include <QObject>

// A month, a year, a custom range of local calendar days, or all time. Notifies `changed`
// when set (unless asked not to).
class DateFilter : public QObject, public BaseFilter {
    Q_OBJECT
public:
    explicit DateFilter(QObject *parent = nullptr);

    // Values below 1 mean unset, for the month as well.
    qint64 year = -1;
    qint64 month = -1;
    // Only the calendar day of each bound counts when seconds are computed.
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;

    // The caller owns the returned object unless a parent is given.
    static DateFilter *newMonthFilter(QObject *parent = nullptr);
    static DateFilter *newLastMonthFilter(QObject *parent = nullptr);
    static DateFilter *newYearFilter(qint64 year, QObject *parent = nullptr);

    DateFilter &setMonthFilter(qint64 year, qint64 month, bool notify = true);
    DateFilter &setYearFilter(qint64 year, bool notify = true);
    DateFilter &setTimeRangeFilter(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
                                   bool notify = true);
    DateFilter &setSingleDayFilter(qint64 timeInSec);
    DateFilter &convertLast2Year();
    DateFilter &copy(const DateFilter *other, bool notify = true);

    bool isMonthFilter() const { return year > 0 && month > 0; }
    bool isYearFilter() const { return year > 0 && month < 1; }
    // Both bounds are needed; with just one, neither isRange nor isAll holds.
    bool isRange() const { return year < 1 && start && end; }
    bool isAll() const { return year < 1 && !start && !end; }
    bool isThisMonth() const;
    bool isLastMonth() const;
    bool isThisYear() const;
    bool isLastYear() const;
    bool isLast2Year() const;

    // Meant for a month filter, as the next one is for a year filter; neither checks the kind.
    int getDayCountOfMonthFilter() const;
    int getMonthCountOfYearFilter() const;
    qint64 getStartDayInSec() const;
    qint64 getEndDayInSec() const;

    static QString getTitle(const QObject *context, const DateFilter &filter);
    static QString getTitleForStat(const QObject *context, const DateFilter &filter);

    QString getKey() const override;
    std::optional<QString> getValue() const override;

signals:
    void changed();

private:
    void notifyIf(bool notify);
};

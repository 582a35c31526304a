#pragma once
#include "bean/BookConfig.h"
#include "bean/TimeRangeStatistics.h"
#include "bean/filter/DateFilter.h"

#include <QChartView>
#include <QColor>
#include <QList>
#include <functional>
#include <optional>

// Chart types of the statistics: 0 spend, 1 income, -1 spend and income side by side, -2 balance.
// Charts are Qt Charts views themed from the current Theme; an empty period or empty data shows
// the empty state instead of a chart, and no share or axis step ever divides by zero.
namespace stat_charts {

// The category palettes; a slice or row takes the colour at index modulo the length.
QColor incomePalette(int index);
QColor spendPalette(int index);
// Income palette for kind 1, spend palette otherwise.
QColor paletteColor(int kind, int index);

// A chart view that keeps a width : height ratio.
class AspectChartView : public QChartView {
    Q_OBJECT
public:
    AspectChartView(QChart *chart, double ratio, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    double ratio() const { return m_ratio; }

private:
    double m_ratio;
};

struct Axis {
    double top = 0;
    double bottom = 0;
    qint64 offset = 0;
    std::optional<double> interval;  // absent when the span is 0
};

// One slot per calendar day of the period (a book month follows its start day); slotList of days
// without a record are zero. Empty when the period's first second lies after its last.
struct DaySlot {
    QDate day;
    qint64 dayStart = 0;
    double spend = 0;
    double income = 0;
};
QList<DaySlot> daySlots(const DateFilter &date, const std::optional<BookConfig> &config,
                        const std::vector<std::shared_ptr<DayStat>> &days);
// Bar axis of a daily chart: top = the largest shown value + top/40, bottom 0, interval span / 5.
Axis dailyBarAxis(const QList<DaySlot> &slotList, int type);
// Axis of a monthly bar chart; the balance chart spans the smallest to the largest balance.
Axis monthBarAxis(const std::vector<std::shared_ptr<MonthStat>> &months, int type);
// Bottom label of a daily slot: every day for a month filter, first and last day of a custom
// range, nothing otherwise.
QString dayLabel(const DateFilter &date, const QList<DaySlot> &slotList, int index);

// The daily chart (bar: mode 1, line otherwise). ratio <= 0: the window's chart ratio.
QWidget *buildDailyChart(QWidget *context, const DateFilter &date, const std::optional<BookConfig> &config,
                         const std::vector<std::shared_ptr<DayStat>> &days, int type, bool bar, double ratio = 0);
// Other figures in a view made by buildDailyChart with the same type and bar, keeping the view and
// its chart; false, with the view unchanged, when they need the empty state or the view shows it.
bool refillDailyChart(QWidget *view, QWidget *context, const DateFilter &date, const std::optional<BookConfig> &config,
                      const std::vector<std::shared_ptr<DayStat>> &days, int type, bool bar);
// The monthly chart of a year (bar or line); an empty list gives an empty box.
QWidget *buildMonthChart(QWidget *context, const DateFilter &date, const std::vector<std::shared_ptr<MonthStat>> &months,
                         int type, bool bar);
// Category bars of one category: days of a month or the twelve months of a year, at the
// window's chart ratio.
// values: day of month (1..31) or month (1..12) -> amount.
QWidget *buildCategoryBars(QWidget *context, const QMap<int, double> &values, int slotList, int categoryType,
                           bool byMonth, int year, int month);

// Grouped bars: one group per label, one bar per series (in series order, 2 px apart). Hovering
// a group draws it in the series' touched colours, shows tooltip(group) and sets the view's
// "touchedGroup" property (-1 when the pointer leaves every group). maxHeight <= 0: unbounded.
struct BarSeriesSpec {
    QColor color;
    QColor touched;
    QList<double> values;
};
QWidget *buildGroupedBars(QWidget *context, const QStringList &labels, const QList<BarSeriesSpec> &series,
                          const Axis &axis, std::function<QString(int)> tooltip, double ratio, int maxHeight = 0);

// The category pie: one slice per stat in list order; shares of `total` (0 when total is 0);
// an empty list is a full grey ring. withTotal: the total in the middle.
QWidget *buildCategoryPieChart(QWidget *context, const std::vector<std::shared_ptr<CategoryStat>> &stats,
                               double total, int kind, double chartRatio = 0, bool showValueLabel = false,
                               bool withTotal = false);
// Other figures in a view made by buildCategoryPieChart with the same withTotal, keeping the view
// and its chart; false, with the view unchanged, for another view.
bool refillCategoryPieChart(QWidget *view, QWidget *context, const std::vector<std::shared_ptr<CategoryStat>> &stats,
                            double total, int kind, bool showValueLabel = false, bool withTotal = false);
// The member pie: members whose value of the kind is above 0.
QWidget *buildMemberPieChart(QWidget *context, const std::vector<std::shared_ptr<MemberStat>> &members, double total,
                             int kind);

// The points of a smooth curve through the given points (x increasing): a monotone cubic between
// each two neighbours, sampled `steps` times, so the curve never leaves the range of its two end
// points (no dip below a day of 0, no peak above the largest day). Fewer than three points are
// returned as they are.
QList<QPointF> monotoneCurve(const QList<QPointF> &points, int steps = 8);

// "名称 35.20%": the share of value in total with two decimals; 0.00% when total is not above 0.
QString shareLabel(const QString &name, double value, double total);

} // namespace stat_charts

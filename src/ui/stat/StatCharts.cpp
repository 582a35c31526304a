#include "ui/stat/StatCharts.h"

#include "core/stat/LocalStatHelper.h"
#include "currency/CurrencyHelper.h"
#include "responsive/Responsive.h"
#include "ui/common/Decorations.h"
#include "ui/stat/LargeValueFormatter.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitAnimations.h"
#include "utils/date_utils.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QCursor>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPointer>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>
#include <cmath>

namespace stat_charts {

namespace {

const quint32 kIncome[] = {0xFF00C853, 0xFF0091EA, 0xFF00BFA5, 0xFFFF7043, 0xFFFFAB00, 0xFF00B0FF, 0xFF00BFA5,
                           0xFF42A5F5, 0xFF5C6BC0, 0xFF7E57C2, 0xFFFF80AB, 0xFF8C9EFF, 0xFF607D8B};
const quint32 kSpend[] = {0xFFFD663F, 0xFFFDA93D, 0xFF28C384, 0xFF92D66B, 0xFF448AFF, 0xFF03A9F4,
                          0xFF00BFA5, 0xFF80CBC4, 0xFF8C9EFF, 0xFFB388FF, 0xFFFC65D5};
const QColor kTooltipBox = argb(0xFF21263F);

double spendOf(const BaseStat &s) { return s.spendWithFee(); }
double incomeOf(const BaseStat &s) { return s.incomeWithBaoxiao(); }

// Labels of category axes must differ from each other; a blank label is made unique by
// zero-width spaces.
QString blank(int i) { return QString(i + 1, QChar(0x200B)); }
QString withoutMarks(QString s)
{
    return s.remove(QChar(0x200B));
}

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// The chart's layers: the grid lines lie at 2, the series at 4; 1.5 is under the grid.
constexpr qreal kUnderGridZ = 1.5;

// Marks the items a chart draws over its series as its figures' own: they go with the series when
// the chart is given other figures.
constexpr int kFiguresItem = 0x4b46;
QGraphicsSimpleTextItem *figuresText(const QString &text, QChart *chart)
{
    auto *item = new QGraphicsSimpleTextItem(text, chart);
    item->setData(kFiguresItem, true);
    return item;
}

// One line of a line chart: the smoothed stroke, the area under it at 20 % and a dot on every
// point that is not 0. Returned unattached, for the caller's axes; hovered reports on the line
// and the dots. The chart stands on a card.
QList<QAbstractSeries *> addSmoothLine(QChart *chart, const QList<QPointF> &points, const QColor &c, qreal width,
                                       const std::function<void(const QPointF &, bool)> &hovered)
{
    const QList<QPointF> curve = monotoneCurve(points);
    auto *area = new QAreaSeries;
    auto *upper = new QLineSeries(area);
    upper->append(curve);
    area->setUpperSeries(upper);
    area->setPen(Qt::NoPen);
    // The area's 20 % already laid over the card, opaque: the painter fills a translucent area
    // of a year's chart several times slower, in every paint of the chart. Beneath the grid,
    // whose lines showed through the translucent area.
    area->setBrush(blendOver(alpha(c, 0.2), AppTheme::current().cardColor));
    const QList<QGraphicsItem *> layers = chart->childItems();
    chart->addSeries(area);
    for (QGraphicsItem *item : chart->childItems())
        if (!layers.contains(item))
            item->setZValue(kUnderGridZ);
    auto *line = new QLineSeries;
    QPen pen(c);
    pen.setWidthF(width);
    line->setPen(pen);
    line->append(curve);
    chart->addSeries(line);
    auto *dots = new QScatterSeries;
    dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    dots->setMarkerSize(2 * (width + 1));
    dots->setColor(c);
    dots->setBorderColor(Qt::transparent);
    for (const QPointF &pt : points)
        if (pt.y() != 0)
            dots->append(pt);
    chart->addSeries(dots);
    for (QXYSeries *xy : {static_cast<QXYSeries *>(line), static_cast<QXYSeries *>(dots)})
        QObject::connect(xy, &QXYSeries::hovered, xy, hovered);
    return {area, line, dots};
}

QChart *newChart()
{
    auto *c = new QChart;
    c->legend()->hide();
    c->setBackgroundVisible(false);
    c->setPlotAreaBackgroundVisible(false);
    c->setMargins(QMargins(2, 8, 8, 2));
    c->layout()->setContentsMargins(0, 0, 0, 0);
    c->setBackgroundRoundness(0);
    if (kit_anim::enabled()) {
        c->setAnimationOptions(QChart::SeriesAnimations);
        c->setAnimationDuration(150);
        c->setAnimationEasingCurve(QEasingCurve::Linear);
    } else {
        c->setAnimationOptions(QChart::NoAnimation);
    }
    return c;
}

void styleAxis(QAbstractAxis *axis, bool grid, int labelSize = 10)
{
    const Theme &t = AppTheme::current();
    axis->setLabelsColor(t.hintColor);
    QFont f = pixelFont(labelSize);
    axis->setLabelsFont(f);
    QPen line(alpha(t.hintColor, 0.6));
    line.setWidthF(0.5);
    axis->setLinePen(line);
    axis->setGridLineVisible(grid);
    QPen gridPen(alpha(t.hintColor, 0.4));
    gridPen.setWidthF(0.4);
    axis->setGridLinePen(gridPen);
    axis->setMinorGridLineVisible(false);
}

// The left axis: a label at the bottom and at every interval step, written short ("1.2k"),
// empty for 0; with no interval the chart chooses its spacing and shows no label text.
QAbstractAxis *leftAxis(const Axis &a)
{
    if (!a.interval || *a.interval <= 0) {
        auto *v = new QValueAxis;
        v->setRange(a.bottom, a.top > a.bottom ? a.top : a.bottom + 1);
        v->setLabelsVisible(false);
        styleAxis(v, true);
        return v;
    }
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(a.bottom);
    int n = 0;
    for (double v = a.bottom + *a.interval; v <= a.top + *a.interval * 0.001; v += *a.interval, ++n) {
        const double shown = std::round(v);
        QString text = shown == 0 ? blank(n) : date_utils::formatChartValue(shown, 1, true, true);
        axis->append(text + QString(n, QChar(0x200B)), v);
    }
    axis->setRange(a.bottom, a.top);
    styleAxis(axis, true);
    return axis;
}

// The chart view's own number text: one decimal, "K", "M" and "B" for thousands, millions and
// billions, and no trailing ".0".
QString compactNumber(double v)
{
    const double a = std::fabs(v);
    QString suffix;
    if (a >= 1e9) {
        v /= 1e9;
        suffix = QStringLiteral("B");
    } else if (a >= 1e6) {
        v /= 1e6;
        suffix = QStringLiteral("M");
    } else if (a >= 1e3) {
        v /= 1e3;
        suffix = QStringLiteral("K");
    }
    QString text = QString::number(v, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text + suffix;
}

// A left axis labelled at every interval from the bottom up, 0 included, in the chart view's own
// number text.
QCategoryAxis *compactLeftAxis(const Axis &a, int labelSize)
{
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(a.bottom);
    const double step = a.interval && *a.interval > 0 ? *a.interval : std::max(1.0, a.top - a.bottom);
    int n = 0;
    for (double v = a.bottom; v <= a.top + step * 0.001; v += step, ++n)
        // Labels must differ, also where two round to the same text.
        axis->append(compactNumber(v) + QString(n, QChar(0x200B)), v);
    axis->setRange(a.bottom, a.top);
    styleAxis(axis, true, labelSize);
    return axis;
}

// Value labels above the bars of a one-set series, each with its own text (the series' own
// labels share one number pattern); an empty text draws nothing. They follow the plot area and
// stay inside the chart where a long text at the first or last bar would pass its edge.
void addBarValueLabels(QChart *chart, QBarSeries *series, const QList<double> &values,
                       const QStringList &texts, const QColor &color)
{
    QList<QPair<int, QGraphicsSimpleTextItem *>> items;
    for (int i = 0; i < texts.size() && i < values.size(); ++i) {
        if (texts[i].isEmpty())
            continue;
        auto *item = figuresText(texts[i], chart);
        item->setBrush(color);
        item->setFont(pixelFont(10));
        item->setZValue(100);
        items << qMakePair(i, item);
    }
    const auto place = [chart, series, items, values] {
        for (const auto &[i, item] : items) {
            const QPointF top = chart->mapToPosition(QPointF(i, values[i]), series);
            const QRectF r = item->boundingRect();
            const qreal left =
                std::clamp(top.x() - r.width() / 2, 0.0, std::max(0.0, chart->size().width() - r.width()));
            item->setPos(left, top.y() - 2 - r.height());
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, series, place);
    place();
}

// Labels under the plot area, centred on their x values and kept inside the chart. The axis' own
// labels are cut to "..." once they are wider than an even share of the axis, which 12 px bold
// month names are on a phone; these keep their text and, where neighbours would touch, only
// every second (third...) one shows.
void addBottomLabels(QChart *chart, QAbstractSeries *series, const QList<double> &xs,
                     const QStringList &texts, const QFont &font, const QColor &color)
{
    QList<QGraphicsSimpleTextItem *> items;
    for (const QString &text : texts) {
        auto *item = figuresText(text, chart);
        item->setBrush(color);
        item->setFont(font);
        item->setZValue(100);
        items << item;
    }
    const auto place = [chart, series, items, xs] {
        const QRectF plot = chart->plotArea();
        qreal widest = 0;
        for (QGraphicsSimpleTextItem *item : items)
            widest = std::max(widest, item->boundingRect().width());
        const qreal spacing = xs.size() > 1 ? std::abs(chart->mapToPosition(QPointF(xs[1], 0), series).x() -
                                                       chart->mapToPosition(QPointF(xs[0], 0), series).x())
                                            : plot.width();
        const int step = spacing > 0 ? std::max(1, int(std::ceil((widest + 4) / spacing))) : 1;
        for (int i = 0; i < items.size() && i < xs.size(); ++i) {
            QGraphicsSimpleTextItem *item = items[i];
            const QRectF r = item->boundingRect();
            const qreal centre = chart->mapToPosition(QPointF(xs[i], 0), series).x();
            const qreal left =
                std::clamp(centre - r.width() / 2, 0.0, std::max(0.0, chart->size().width() - r.width()));
            item->setPos(left, plot.bottom() + 4);
            item->setVisible(i % step == 0);
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, series, place);
    place();
}

// The bottom axis of a bar chart with one bar per index: a label under every `step`-th bar and
// the last one (blank labels are left out), so narrow charts never squeeze or cut them.
QCategoryAxis *indexAxis(const QStringList &labels, int step, int labelSize = 10)
{
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const int n = int(labels.size());
    QSet<QString> used;
    for (int i = 0; i < n; ++i) {
        QString l = labels[i];
        while (l.endsWith(QChar(0x200B)))
            l.chop(1);
        if (l.trimmed().isEmpty())
            continue;
        if (i % step != 0 && i != n - 1)
            continue;
        // Labels must differ; a repeated one gets invisible marks.
        while (used.contains(l))
            l += QChar(0x200B);
        used.insert(l);
        axis->append(l, i);
    }
    axis->setRange(-0.5, n - 0.5);
    styleAxis(axis, false, labelSize);
    return axis;
}

// Every label where the chart is wide enough, else every fifth.
int labelStep(QWidget *context, int count)
{
    const double width = context ? Responsive::windowSize(context).width() : 1280;
    return count > 16 && width < 700 ? 5 : 1;
}

void tooltipOnHover(QAbstractBarSeries *series, std::function<QString(int)> text)
{
    QObject::connect(series, &QAbstractBarSeries::hovered, series, [text](bool on, int index, QBarSet *) {
        if (on)
            QToolTip::showText(QCursor::pos(), text(index));
        else
            QToolTip::hideText();
    });
}

QWidget *emptyChart(QWidget *context, double ratio)
{
    auto *c = newChart();
    auto *view = new AspectChartView(c, ratio > 0 ? ratio : base::getChartRatio(context));
    auto *label = new QLabel(QStringLiteral("暂无数据"), view);
    label->setObjectName(QStringLiteral("emptyChartText"));
    label->setAlignment(Qt::AlignCenter);
    AppTheme::follow(label, [label](const Theme &t) {
        label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(t.hintColor.name()));
    });
    // Spread over the view by hand: a layout on the view would answer for its height and drop
    // the ratio, leaving a strip where the chart stands.
    QObject::connect(c, &QChart::plotAreaChanged, label, [view, label] { label->setGeometry(view->rect()); });
    view->setObjectName(QStringLiteral("emptyChart"));
    return view;
}

QString money(double v) { return date_utils::formatMoney(v, -1, QString()); }

QString monthTitle(qint64 year, int month)
{
    return QString::number(year) + QStringLiteral("年") + date_utils::twoDigits(month) + QStringLiteral("月");
}

} // namespace

QColor incomePalette(int index) { return argb(kIncome[index % 13]); }
QColor spendPalette(int index) { return argb(kSpend[index % 11]); }
QColor paletteColor(int kind, int index) { return kind == 1 ? incomePalette(index) : spendPalette(index); }

AspectChartView::AspectChartView(QChart *chart, double ratio, QWidget *parent)
    : QChartView(chart, parent)
    , m_ratio(ratio > 0 ? ratio : 1.7)
{
    setRenderHint(QPainter::Antialiasing);
    setStyleSheet(QStringLiteral("background:transparent;"));
    setFrameShape(QFrame::NoFrame);
    QSizePolicy p(QSizePolicy::Expanding, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
    setMinimumHeight(120);
}

int AspectChartView::heightForWidth(int w) const { return std::max(120, int(w / m_ratio)); }
QSize AspectChartView::sizeHint() const { return {400, heightForWidth(400)}; }

QList<QPointF> monotoneCurve(const QList<QPointF> &points, int steps)
{
    const qsizetype n = points.size();
    if (n < 3 || steps < 1)
        return points;
    // Secant slopes, then tangents limited so that every piece stays monotone (Fritsch-Carlson).
    QList<double> d(n - 1), m(n);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x() - points[i].x();
        d[i] = dx > 0 ? (points[i + 1].y() - points[i].y()) / dx : 0;
    }
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (qsizetype i = 1; i + 1 < n; ++i)
        m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (d[i] == 0) {
            m[i] = 0;
            m[i + 1] = 0;
            continue;
        }
        const double a = m[i] / d[i], b = m[i + 1] / d[i];
        const double s = a * a + b * b;
        if (s > 9) {
            const double t = 3 / std::sqrt(s);
            m[i] = t * a * d[i];
            m[i + 1] = t * b * d[i];
        }
    }
    QList<QPointF> out;
    out.reserve(int((n - 1) * steps + 1));
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF p0 = points[i], p1 = points[i + 1];
        const double h = p1.x() - p0.x();
        for (int k = 0; k < steps; ++k) {
            const double t = double(k) / steps, t2 = t * t, t3 = t2 * t;
            const double y = (2 * t3 - 3 * t2 + 1) * p0.y() + (t3 - 2 * t2 + t) * h * m[i]
                + (-2 * t3 + 3 * t2) * p1.y() + (t3 - t2) * h * m[i + 1];
            out.append(QPointF(p0.x() + t * h, y));
        }
    }
    out.append(points.last());
    return out;
}

QString shareLabel(const QString &name, double value, double total)
{
    const double share = total > 0 ? value * 100 / total : 0;
    return name + QLatin1Char(' ') + QString::number(share, 'f', 2) + QLatin1Char('%');
}

QList<DaySlot> daySlots(const DateFilter &date, const std::optional<BookConfig> &config,
                        const std::vector<std::shared_ptr<DayStat>> &days)
{
    const QList<qint64> range = BookConfig::getTimeRangeByDateFilter(date, config);
    QList<DaySlot> out;
    if (range.size() < 2 || range[0] > range[1])
        return out;
    QHash<QDate, std::shared_ptr<DayStat>> byDay;
    for (const auto &d : days)
        if (d && d->datetime) {
            const QDate key = date_utils::fromSec(*d->datetime).date();
            if (!byDay.contains(key))
                byDay.insert(key, d);
        }
    // Calendar days, so a daylight-saving change neither repeats nor skips a day. Day rows exist
    // for ranges under 366 days only; a longer (or open) range has no daily chart.
    const QDate last = date_utils::fromSec(range[1]).date();
    if (date_utils::fromSec(range[0]).date().daysTo(last) > 400)
        return out;
    for (QDate day = date_utils::fromSec(range[0]).date(); day <= last; day = day.addDays(1)) {
        DaySlot s;
        s.day = day;
        s.dayStart = date_utils::toSec(QDateTime(day, QTime(0, 0)));
        if (auto d = byDay.value(day)) {
            s.spend = spendOf(*d);
            s.income = incomeOf(*d);
        }
        out << s;
    }
    return out;
}

Axis dailyBarAxis(const QList<DaySlot> &slotList, int type)
{
    Axis a;
    for (const DaySlot &s : slotList) {
        if (type == 0 || type == -1)
            a.top = std::max(a.top, s.spend);
        if (type == 1 || type == -1)
            a.top = std::max(a.top, s.income);
    }
    a.offset = qint64(a.top / 40);
    a.top += double(a.offset);
    if (a.top - a.bottom > 0)
        a.interval = (a.top - a.bottom) / 5;
    return a;
}

Axis monthBarAxis(const std::vector<std::shared_ptr<MonthStat>> &months, int type)
{
    Axis a;
    for (const auto &m : months) {
        if (!m || m->isaverage)
            continue;
        if (type == -2) {
            const double b = incomeOf(*m) - spendOf(*m);
            a.top = std::max(a.top, b);
            a.bottom = std::min(a.bottom, b);
        } else {
            a.top = std::max(a.top, spendOf(*m));
            if (type != 0)
                a.top = std::max(a.top, incomeOf(*m));
        }
    }
    if (type != -2) {
        a.offset = qint64(a.top / 40);
        a.top += double(a.offset);
    }
    if (a.top - a.bottom > 0)
        a.interval = (a.top - a.bottom) / 5;
    return a;
}

QString dayLabel(const DateFilter &date, const QList<DaySlot> &slotList, int index)
{
    if (index < 0 || index >= slotList.size())
        return QString();
    if (date.isMonthFilter())
        return date_utils::twoDigits(slotList[index].day.day());
    if (date.start && date.end && (index == 0 || index == slotList.size() - 1))
        return date_utils::twoDigits(slotList[index].day.day());
    return QString();
}

namespace {

// The series and axes of a daily chart (see buildDailyChart) put into the chart, for slots that
// are not empty.
void fillDailyChart(QChart *chart, QWidget *context, const DateFilter &date, const QList<DaySlot> &slotList,
                    int type, bool bar)
{
    const Theme &t = AppTheme::current();
    const QColor spendC = base::getBillColor(0);
    const QColor incomeC = base::getBillColor(1);
    const bool withSpend = type == 0 || type == -1;
    const bool withIncome = type == 1 || type == -1;
    // The line chart adds the balance to a tooltip of spend and income, the bars do not.
    auto tooltip = [slotList, type, bar](int i) {
        if (i < 0 || i >= slotList.size())
            return QString();
        const DaySlot &slot = slotList[i];
        QString s = date_utils::time2Date(slot.dayStart);
        if (type == 0 || type == -1)
            s += QStringLiteral("\n支出 ") + money(slot.spend);
        if (type == 1 || type == -1)
            s += QStringLiteral("\n收入 ") + money(slot.income);
        if (type == -1 && !bar)
            s += QStringLiteral("\n结余 ") + money(slot.income - slot.spend);
        return s;
    };
    QList<QAbstractBarSeries *> barSeries;
    if (bar) {
        const Axis a = dailyBarAxis(slotList, type);
        // Each series is a stack of two sets of which one is 0 on every day: the days with an
        // amount, in the series' colour, and the days at 0, whose stub alone shows, in the grey.
        // The series of spend and income stand side by side. A touched day is drawn in the
        // series' dark colours, as its selected bars.
        const QColor none = alpha(t.hintColor, 0.3);
        auto addSeries = [&](bool spend) {
            auto *series = new QStackedBarSeries;
            auto *some = new QBarSet(spend ? QStringLiteral("支出") : QStringLiteral("收入"));
            auto *zero = new QBarSet(some->label());
            some->setColor(spend ? spendC : incomeC);
            zero->setColor(none);
            for (QBarSet *set : {some, zero}) {
                set->setPen(Qt::NoPen);
                set->setSelectedColor(base::getBillColor(spend ? 0 : 1, true));
            }
            for (const DaySlot &s : slotList) {
                // Every day shows at least a stub of the offset's height.
                const double v = spend ? s.spend : s.income;
                some->append(v != 0 ? v + double(a.offset) : 0);
                zero->append(v != 0 ? 0 : double(a.offset));
            }
            series->append(some);
            series->append(zero);
            series->setBarWidth(slotList.size() > 40 ? 0.9 : 0.6);
            chart->addSeries(series);
            barSeries << series;
        };
        if (withSpend)
            addSeries(true);
        if (withIncome)
            addSeries(false);
        QStringList labels;
        for (int i = 0; i < slotList.size(); ++i) {
            const QString l = dayLabel(date, slotList, i);
            labels << (l.isEmpty() ? blank(i) : l + QString(i, QChar(0x200B)));
        }
        // A label every two days, as the line chart (every fifth on narrow windows).
        QCategoryAxis *x = indexAxis(labels, std::max(2, labelStep(context, int(slotList.size()))), 12);
        chart->addAxis(x, Qt::AlignBottom);
        QAbstractAxis *y = leftAxis(a);
        chart->addAxis(y, Qt::AlignLeft);
        for (QAbstractBarSeries *series : barSeries) {
            series->attachAxis(x);
            series->attachAxis(y);
        }
    } else {
        Axis a;
        for (const DaySlot &s : slotList)
            a.top = std::max({a.top, withSpend ? s.spend : 0.0, withIncome ? s.income : 0.0});
        if (a.top > 0)
            a.interval = a.top / 5;
        auto addLine = [&](bool spend, const QColor &c) {
            QList<QPointF> points;
            for (int i = 0; i < slotList.size(); ++i)
                points.append(QPointF(i, spend ? slotList[i].spend : slotList[i].income));
            return addSmoothLine(chart, points, c, 1, [tooltip](const QPointF &p, bool on) {
                if (on)
                    QToolTip::showText(QCursor::pos(), tooltip(int(std::lround(p.x()))));
                else
                    QToolTip::hideText();
            });
        };
        QList<QAbstractSeries *> lines;
        if (withSpend)
            lines << addLine(true, spendC);
        if (withIncome)
            lines << addLine(false, incomeC);
        QStringList lineLabels;
        for (int i = 0; i < slotList.size(); ++i)
            lineLabels << dayLabel(date, slotList, i);
        // A label every two days (every fifth on narrow windows).
        QCategoryAxis *x = indexAxis(lineLabels, std::max(2, labelStep(context, int(slotList.size()))), 12);
        x->setRange(0, std::max<qsizetype>(1, slotList.size() - 1));
        chart->addAxis(x, Qt::AlignBottom);
        QAbstractAxis *y = leftAxis(a);
        chart->addAxis(y, Qt::AlignLeft);
        for (QAbstractSeries *l : lines) {
            l->attachAxis(x);
            l->attachAxis(y);
        }
    }
    // The touched day: -1 when the pointer is on no bar.
    auto touched = std::make_shared<int>(-1);
    for (QAbstractBarSeries *series : barSeries)
        QObject::connect(series, &QAbstractBarSeries::hovered, series,
                         [barSeries, touched, tooltip](bool on, int index, QBarSet *) {
                             const int day = on ? index : -1;
                             if (*touched == day)
                                 return;
                             *touched = day;
                             for (QAbstractBarSeries *other : barSeries)
                                 for (QBarSet *set : other->barSets()) {
                                     set->deselectAllBars();
                                     if (day >= 0)
                                         set->selectBar(day);
                                 }
                             if (day >= 0)
                                 QToolTip::showText(QCursor::pos(), tooltip(day));
                             else
                                 QToolTip::hideText();
                         });
}

// Takes the series, the axes and the items drawn over them out of the chart, leaving the chart
// and its view for other figures.
void clearChart(QChart *chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    for (QGraphicsItem *item : chart->childItems())
        if (item->data(kFiguresItem).toBool())
            delete item;
}

} // namespace

QWidget *buildDailyChart(QWidget *context, const DateFilter &date, const std::optional<BookConfig> &config,
                         const std::vector<std::shared_ptr<DayStat>> &days, int type, bool bar, double ratio)
{
    const QList<DaySlot> slotList = daySlots(date, config, days);
    if (slotList.isEmpty() || (!bar && days.empty()))
        return emptyChart(context, ratio);
    QChart *chart = newChart();
    fillDailyChart(chart, context, date, slotList, type, bar);
    auto *view = new AspectChartView(chart, ratio > 0 ? ratio : base::getChartRatio(context));
    view->setObjectName(bar ? QStringLiteral("dailyBarChart") : QStringLiteral("dailyLineChart"));
    return view;
}

bool refillDailyChart(QWidget *view, QWidget *context, const DateFilter &date, const std::optional<BookConfig> &config,
                      const std::vector<std::shared_ptr<DayStat>> &days, int type, bool bar)
{
    auto *chartView = qobject_cast<AspectChartView *>(view);
    if (!chartView || chartView->objectName() != (bar ? QStringLiteral("dailyBarChart") : QStringLiteral("dailyLineChart")))
        return false;
    const QList<DaySlot> slotList = daySlots(date, config, days);
    if (slotList.isEmpty() || (!bar && days.empty()))
        return false;
    clearChart(chartView->chart());
    fillDailyChart(chartView->chart(), context, date, slotList, type, bar);
    return true;
}

QWidget *buildMonthChart(QWidget *context, const DateFilter &date, const std::vector<std::shared_ptr<MonthStat>> &months,
                         int type, bool bar)
{
    bool any = false;
    for (const auto &m : months)
        any = any || (m && !m->isaverage);
    if (!any)
        return emptyChart(context, 0);
    QMap<int, std::shared_ptr<MonthStat>> byMonth;
    for (const auto &m : months)
        if (m && !m->isaverage && m->monthint && !byMonth.contains(int(*m->monthint)))
            byMonth.insert(int(*m->monthint), m);
    auto valueOf = [&](int month, int series) {
        auto m = byMonth.value(month);
        if (!m)
            return 0.0;
        if (series == -2)
            return incomeOf(*m) - spendOf(*m);
        return series == 1 ? incomeOf(*m) : spendOf(*m);
    };
    QList<int> series;
    if (type == 0 || type == 1 || type == -2)
        series << type;
    else
        series << 0 << 1;
    auto colorOf = [](int s) { return s == -2 ? base::getBillColor(5) : base::getBillColor(s); };
    const qint64 year = date.year;
    auto tooltip = [=](int i) {
        const int month = i + 1;
        QString s = monthTitle(year, month);
        if (type == -2)
            s += QStringLiteral("\n结余 ") + money(valueOf(month, -2));
        else if (type == 0)
            s += QStringLiteral("\n支出 ") + money(valueOf(month, 0));
        else if (type == 1)
            s += QStringLiteral("\n收入 ") + money(valueOf(month, 1));
        else
            s += QStringLiteral("\n支出 ") + money(valueOf(month, 0)) + QStringLiteral("\n收入 ")
                + money(valueOf(month, 1)) + QStringLiteral("\n结余 ") + money(valueOf(month, 1) - valueOf(month, 0));
        return s;
    };
    QChart *chart = newChart();
    QStringList labels;
    for (int m = 1; m <= 12; ++m)
        labels << QString::number(m) + QStringLiteral("月");
    if (bar) {
        const Axis a = monthBarAxis(months, type);
        auto *bars = new QBarSeries;
        for (int s : series) {
            auto *set = new QBarSet(QString::number(s));
            set->setColor(colorOf(s));
            set->setBorderColor(colorOf(s));
            for (int m = 1; m <= 12; ++m)
                set->append(valueOf(m, s));
            bars->append(set);
        }
        bars->setBarWidth(0.5);
        chart->addSeries(bars);
        QCategoryAxis *x = indexAxis(labels, 1);
        // The month names are drawn by us: the axis cuts them to "..." on a phone.
        x->setLabelsVisible(false);
        const QFont monthFont = pixelFont(10);
        QMargins m = chart->margins();
        m.setBottom(m.bottom() + QFontMetrics(monthFont).height() + 4);
        chart->setMargins(m);
        chart->addAxis(x, Qt::AlignBottom);
        bars->attachAxis(x);
        QAbstractAxis *y = leftAxis(a);
        chart->addAxis(y, Qt::AlignLeft);
        bars->attachAxis(y);
        QList<double> xs;
        for (int i = 0; i < 12; ++i)
            xs << i;
        addBottomLabels(chart, bars, xs, labels, monthFont, AppTheme::current().hintColor);
        tooltipOnHover(bars, tooltip);
    } else {
        Axis a;
        for (int s : series)
            for (int m = 1; m <= 12; ++m) {
                a.top = std::max(a.top, valueOf(m, s));
                if (type == -2)
                    a.bottom = std::min(a.bottom, valueOf(m, s));
            }
        if (a.top - a.bottom > 0)
            a.interval = (a.top - a.bottom) / 4;
        auto *x = new QCategoryAxis;
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        for (int m = 1; m <= 12; ++m)
            x->append(labels[m - 1], m);
        x->setRange(1, 12);
        styleAxis(x, false);
        x->setLabelsVisible(false);
        const QFont monthFont = pixelFont(12, 700);
        chart->setMargins(QMargins(2, 8, 12, 2 + QFontMetrics(monthFont).height() + 4));
        chart->addAxis(x, Qt::AlignBottom);
        QAbstractAxis *y = leftAxis(a);
        chart->addAxis(y, Qt::AlignLeft);
        for (int s : series) {
            QList<QPointF> points;
            for (int m = 1; m <= 12; ++m)
                points.append(QPointF(m, valueOf(m, s)));
            const auto parts =
                addSmoothLine(chart, points, colorOf(s), 0.5, [tooltip](const QPointF &p, bool on) {
                    if (on)
                        QToolTip::showText(QCursor::pos(), tooltip(int(std::lround(p.x())) - 1));
                    else
                        QToolTip::hideText();
                });
            for (QAbstractSeries *part : parts) {
                part->attachAxis(x);
                part->attachAxis(y);
            }
            if (s == series.first()) {
                QList<double> xs;
                for (int m = 1; m <= 12; ++m)
                    xs << m;
                addBottomLabels(chart, parts.first(), xs, labels, monthFont, AppTheme::current().hintColor);
            }
        }
    }
    auto *view = new AspectChartView(chart, base::getChartRatio(context));
    view->setObjectName(bar ? QStringLiteral("monthBarChart") : QStringLiteral("monthLineChart"));
    return view;
}

QWidget *buildCategoryBars(QWidget *context, const QMap<int, double> &values, int slotList, int categoryType,
                           bool byMonth, int year, int month)
{
    // Days and months alike take the window's chart ratio, so on a wide window the chart stays
    // a band above the pie and the bills.
    const double ratio = base::getChartRatio(context);
    if (slotList < 1)
        return emptyChart(context, ratio);
    QChart *chart = newChart();
    const QColor c = base::getBillColor(categoryType == 1 ? 1 : 0);
    auto *set = new QBarSet(QString());
    set->setColor(c);
    set->setBorderColor(c);
    Axis a;
    QStringList labels;
    for (int i = 1; i <= slotList; ++i) {
        const double v = values.value(i);
        a.top = std::max(a.top, v);
        set->append(v);
        if (byMonth)
            labels << QString::number(i) + QStringLiteral("月");
        else if (i == 1 || i == slotList / 2 || i == slotList)
            labels << date_utils::twoDigits(i);
        else
            labels << blank(i);
    }
    if (a.top > 0) {
        a.interval = a.top / 4;
        a.top *= 1.25;
    } else {
        a.interval = 100;
        a.top = 400;
    }
    auto *bars = new QBarSeries;
    bars->append(set);
    bars->setBarWidth(byMonth ? 0.5 : 0.6);
    chart->addSeries(bars);
    QCategoryAxis *x = indexAxis(labels, 1);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    QAbstractAxis *y = byMonth ? static_cast<QAbstractAxis *>(new QValueAxis) : compactLeftAxis(a, 12);
    if (byMonth) {
        static_cast<QValueAxis *>(y)->setRange(0, a.top);
        y->setVisible(false);
    }
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    if (byMonth) {
        // Each month's value in short money text ("1.2w"); none on an empty month.
        const LargeValueFormatter formatter;
        QList<double> shown;
        QStringList texts;
        for (int i = 1; i <= slotList; ++i) {
            const double v = values.value(i);
            shown << v;
            texts << (v > 0 ? formatter.getValue(v) : QString());
        }
        addBarValueLabels(chart, bars, shown, texts, c);
    }
    // The month or day names in 12 px, 4 px under the plot, drawn by us as the axis would cut
    // month names to "..." on a phone.
    QList<double> nameXs;
    QStringList names;
    for (int i = 0; i < labels.size(); ++i) {
        if (withoutMarks(labels[i]).isEmpty())
            continue;
        nameXs << i;
        names << labels[i];
    }
    const QFont nameFont = pixelFont(12);
    x->setLabelsVisible(false);
    QMargins m = chart->margins();
    m.setBottom(m.bottom() + QFontMetrics(nameFont).height() + 4);
    chart->setMargins(m);
    addBottomLabels(chart, bars, nameXs, names, nameFont, AppTheme::current().hintColor);
    tooltipOnHover(bars, [=](int i) {
        const QString head = byMonth ? QString::number(year) + QStringLiteral("年") + date_utils::twoDigits(i + 1)
                + QStringLiteral("月")
                                     : QString::number(year) + QLatin1Char('-') + date_utils::twoDigits(month)
                + QLatin1Char('-') + date_utils::twoDigits(i + 1);
        return head + (categoryType == 1 ? QStringLiteral("\n收入 ") : QStringLiteral("\n支出 "))
            + money(values.value(i + 1));
    });
    auto *view = new AspectChartView(chart, ratio);
    view->setObjectName(byMonth ? QStringLiteral("categoryMonthBars") : QStringLiteral("categoryDayBars"));
    return view;
}

QWidget *buildGroupedBars(QWidget * /*context*/, const QStringList &labels, const QList<BarSeriesSpec> &series,
                          const Axis &axis, std::function<QString(int)> tooltip, double ratio, int maxHeight)
{
    if (labels.isEmpty() || series.isEmpty()) {
        auto *none = new QWidget;
        none->setFixedSize(0, 0);
        return none;
    }
    const Theme &t = AppTheme::current();
    QChart *chart = newChart();
    auto *bars = new QBarSeries;
    for (const BarSeriesSpec &spec : series) {
        auto *set = new QBarSet(QString());
        set->setColor(spec.color);
        set->setSelectedColor(spec.touched);
        // The card-coloured outline keeps the bars of a group apart.
        set->setPen(QPen(t.cardColor, 2));
        for (double v : spec.values)
            set->append(v);
        bars->append(set);
    }
    chart->addSeries(bars);
    QStringList axisLabels;
    for (int i = 0; i < labels.size(); ++i)
        axisLabels << (labels[i].isEmpty() ? blank(i) : labels[i]);
    QCategoryAxis *x = indexAxis(axisLabels, 1);
    x->setLabelsColor(t.textMain);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    QAbstractAxis *y = leftAxis(axis);
    y->setLabelsColor(t.textMain);
    QPen grid(alpha(t.textMain, 0.4));
    grid.setWidthF(0.4);
    y->setGridLinePen(grid);
    y->setLinePen(grid);
    x->setLinePen(grid);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    auto *view = new AspectChartView(chart, ratio);
    if (maxHeight > 0)
        view->setMaximumHeight(maxHeight);
    view->setProperty("touchedGroup", -1);
    // Two bars of 8 px per group whatever the width.
    const auto fitBars = [bars, chart, n = int(labels.size()), k = int(series.size())] {
        const double slot = chart->plotArea().width() / n;
        if (slot > 0)
            bars->setBarWidth(std::clamp((10.0 * k) / slot, 0.05, 0.9));
    };
    QObject::connect(chart, &QChart::plotAreaChanged, bars, fitBars);
    fitBars();
    QPointer<QWidget> guard(view);
    QObject::connect(bars, &QBarSeries::hovered, bars, [guard, bars, tooltip](bool on, int index, QBarSet *) {
        if (!guard)
            return;
        const int touched = on ? index : -1;
        if (guard->property("touchedGroup").toInt() == touched)
            return;
        guard->setProperty("touchedGroup", touched);
        for (QBarSet *set : bars->barSets()) {
            set->deselectAllBars();
            if (touched >= 0)
                set->selectBar(touched);
        }
        if (touched >= 0 && tooltip)
            QToolTip::showText(QCursor::pos(), tooltip(touched));
        else
            QToolTip::hideText();
    });
    view->setObjectName(QStringLiteral("groupedBars"));
    return view;
}

namespace {

const double kPieSize = 0.78;     // the pie's share of the plot when its labels leave room
const double kSmallestPie = 0.45; // it shrinks no further for outside labels
const double kLabelGap = 5;       // an outside label's distance from its slice

// Angle of a point around the centre in degrees, clockwise from 12 o'clock, in [0, 360).
double clockAngle(const QPointF &centre, const QPointF &p)
{
    const double a = std::atan2(p.x() - centre.x(), centre.y() - p.y()) * 180 / M_PI;
    return a < 0 ? a + 360 : a;
}

// Whether the rectangle lies within the ring between the radii and within the slice's angles,
// judged on points along its edges.
bool insideSlice(const QRectF &rect, const QPointF &centre, double hole, double radius, double start,
                 double span)
{
    for (int i = 0; i <= 4; ++i) {
        const double fx = rect.left() + rect.width() * i / 4, fy = rect.top() + rect.height() * i / 4;
        for (const QPointF &p : {QPointF(fx, rect.top()), QPointF(fx, rect.bottom()),
                                 QPointF(rect.left(), fy), QPointF(rect.right(), fy)}) {
            const double d = std::hypot(p.x() - centre.x(), p.y() - centre.y());
            if (d < hole + 1 || d > radius - 1)
                return false;
            if (span < 360 && std::fmod(clockAngle(centre, p) - start + 720, 360) > span)
                return false;
        }
    }
    return true;
}

double distanceTo(const QRectF &rect, const QPointF &p)
{
    const QPointF near(std::clamp(p.x(), rect.left(), rect.right()),
                       std::clamp(p.y(), rect.top(), rect.bottom()));
    return std::hypot(near.x() - p.x(), near.y() - p.y());
}

// A label of the given size off the pie in the direction u, its nearest point 5 px from the ring:
// above the pie it is centred over the slice, beside it it starts (or ends) there.
QRectF outsideRect(const QPointF &centre, const QPointF &u, double radius, const QSizeF &size)
{
    const QPointF p = centre + u * (radius + kLabelGap);
    QRectF rect(p.x() - size.width() / 2 * (1 - u.x()), p.y() - size.height() / 2 * (1 - u.y()), size.width(),
                size.height());
    for (int i = 0; i < 400 && distanceTo(rect, centre) < radius + kLabelGap; ++i)
        rect.translate(u * 0.5);
    return rect;
}

struct PieLabel {
    QSizeF size;
    double start = 0; // the slice's angles in degrees, clockwise from 12 o'clock
    double span = 0;
    QRectF rect; // where it goes
    bool inside = false;
    bool hidden = false; // left out for want of room
};

// Outside labels that would cover one another are stacked instead: on each side of the pie in
// the order of their slices from top to bottom, each one under the one before, and moved out
// sideways as far as needed to stay 5 px off the ring; a stack that runs past the bottom of the
// room is pushed back up.
void stackOutsideLabels(QList<PieLabel *> side, bool right, const QPointF &centre, double radius,
                        const QRectF &room)
{
    if (side.isEmpty())
        return;
    std::stable_sort(side.begin(), side.end(), [](const PieLabel *a, const PieLabel *b) {
        return a->rect.center().y() < b->rect.center().y();
    });
    const double reach = radius + kLabelGap;
    const auto keepOff = [&](QRectF &rect) {
        double dy = 0;
        if (centre.y() < rect.top())
            dy = rect.top() - centre.y();
        else if (centre.y() > rect.bottom())
            dy = centre.y() - rect.bottom();
        const double dx = std::max(1.0, dy >= reach ? 0.0 : std::sqrt(reach * reach - dy * dy));
        if (right)
            rect.moveLeft(std::max(rect.left(), centre.x() + dx));
        else
            rect.moveRight(std::min(rect.right(), centre.x() - dx));
    };
    for (int k = 1; k < side.size(); ++k)
        if (side[k]->rect.top() < side[k - 1]->rect.bottom() + 1)
            side[k]->rect.moveTop(side[k - 1]->rect.bottom() + 1);
    if (side.last()->rect.bottom() > room.bottom()) {
        side.last()->rect.moveBottom(room.bottom());
        for (qsizetype k = side.size() - 2; k >= 0; --k)
            if (side[k]->rect.bottom() > side[k + 1]->rect.top() - 1)
                side[k]->rect.moveBottom(side[k + 1]->rect.top() - 1);
    }
    for (PieLabel *l : side)
        keepOff(l->rect);
}

// Places the labels that are not hidden for a pie of the given radius; true when every outside
// label lies in the room, apart from the others.
bool layOutPieLabels(QList<PieLabel> &labels, const QPointF &centre, double radius, double hole,
                     const QRectF &room)
{
    QList<PieLabel *> outside;
    for (PieLabel &l : labels) {
        if (l.hidden)
            continue;
        const double mid = (l.start + l.span / 2) * M_PI / 180;
        const QPointF u(std::sin(mid), -std::cos(mid));
        const QPointF at = centre + u * ((radius + hole) / 2);
        l.rect = QRectF(QPointF(at.x() - l.size.width() / 2, at.y() - l.size.height() / 2), l.size);
        l.inside = insideSlice(l.rect, centre, hole, radius, l.start, l.span);
        if (!l.inside) {
            l.rect = outsideRect(centre, u, radius, l.size);
            outside << &l;
        }
    }
    bool crossing = false;
    for (qsizetype i = 0; i < outside.size() && !crossing; ++i)
        for (qsizetype j = i + 1; j < outside.size() && !crossing; ++j)
            crossing = outside[i]->rect.intersects(outside[j]->rect);
    if (crossing) {
        QList<PieLabel *> left, right;
        for (PieLabel *l : outside)
            (std::fmod(l->start + l->span / 2, 360) <= 180 ? right : left) << l;
        stackOutsideLabels(right, true, centre, radius, room);
        stackOutsideLabels(left, false, centre, radius, room);
    }
    for (const PieLabel *l : outside)
        if (!room.contains(l->rect))
            return false;
    return true;
}

// Slice labels drawn as our own items: the chart view's outside labels hang on leader lines and
// are cut off at the plot's edge. A label sits inside its slice when it fits there, else 5 px
// outside it; the pie shrinks until the outside labels fit in the chart. Where they do not fit
// even beside the smallest pie, the labels of the smallest slices are left out until the rest
// do, and the pie grows back as far as they allow.
void addPieLabels(QChart *chart, QPieSeries *series, double holeRatio)
{
    QList<QPair<QPieSlice *, QGraphicsSimpleTextItem *>> items;
    for (QPieSlice *slice : series->slices()) {
        if (slice->label().isEmpty())
            continue;
        auto *item = figuresText(slice->label(), chart);
        item->setFont(pixelFont(10));
        item->setZValue(100);
        items << qMakePair(slice, item);
    }
    if (items.isEmpty())
        return;
    const auto place = [chart, series, items, holeRatio] {
        const QRectF plot = chart->plotArea();
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        const QRectF room = QRectF(QPointF(0, 0), chart->size()).adjusted(1, 1, -1, -1);
        const QPointF centre = plot.center();
        const double most = std::min(plot.width(), plot.height()) / 2;
        QList<PieLabel> labels;
        for (const auto &[slice, item] : items)
            labels << PieLabel{
                item->boundingRect().size(), slice->startAngle(), slice->angleSpan(), {}, false};
        const auto layOut = [&](double r) { return layOutPieLabels(labels, centre, r, r * holeRatio, room); };
        double radius = most * kPieSize;
        bool fits = false;
        while (!(fits = layOut(radius)) && radius > most * kSmallestPie)
            radius = std::max(most * kSmallestPie, radius - 1);
        if (!fits) {
            while (!fits) {
                PieLabel *smallest = nullptr;
                for (PieLabel &l : labels)
                    if (!l.hidden && !l.inside && (!smallest || l.span <= smallest->span))
                        smallest = &l;
                if (!smallest)
                    break;
                smallest->hidden = true;
                fits = layOut(radius);
            }
            while (radius < most * kPieSize && layOut(std::min(most * kPieSize, radius + 1)))
                radius = std::min(most * kPieSize, radius + 1);
            layOut(radius);
        }
        series->setPieSize(radius / most);
        series->setHoleSize(radius * holeRatio / most);
        for (int i = 0; i < labels.size(); ++i) {
            // Kept inside the chart should anything still not fit.
            QRectF r = labels[i].rect;
            r.moveLeft(std::clamp(r.left(), room.left(), std::max(room.left(), room.right() - r.width())));
            r.moveTop(std::clamp(r.top(), room.top(), std::max(room.top(), room.bottom() - r.height())));
            QGraphicsSimpleTextItem *item = items[i].second;
            item->setBrush(labels[i].inside ? QColor(Qt::white) : AppTheme::current().textMain);
            item->setPos(r.topLeft());
            item->setVisible(!labels[i].hidden);
        }
    };
    QObject::connect(chart, &QChart::plotAreaChanged, series, place);
    place();
}

// The total on the pie's centre, placed by hand: a layout on the view would answer for its height
// and drop the view's ratio. The view shows the scene unscaled from its top left corner.
void placeCentre(QChart *chart, QLabel *label)
{
    label->adjustSize();
    QRect r(QPoint(0, 0), label->size());
    r.moveCenter(chart->mapToScene(chart->plotArea().center()).toPoint());
    label->setGeometry(r);
}

// holeRatio: the hole's radius as a share of the pie's.
void addPie(QChart *chart, QPieSeries *series, double holeRatio)
{
    series->setPieSize(kPieSize);
    series->setHoleSize(kPieSize * holeRatio);
    series->setPieStartAngle(0);
    series->setPieEndAngle(360);
    chart->addSeries(series);
    addPieLabels(chart, series, holeRatio);
}

QWidget *pieView(QWidget *context, QPieSeries *series, double ratio, const QString &centre, double holeRatio)
{
    QChart *chart = newChart();
    chart->setAnimationOptions(QChart::NoAnimation);
    addPie(chart, series, holeRatio);
    auto *view = new AspectChartView(chart, ratio > 0 ? ratio : base::getChartRatio(context));
    if (!centre.isEmpty()) {
        auto *label = new QLabel(centre, view);
        label->setObjectName(QStringLiteral("pieTotal"));
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        AppTheme::follow(label, [label](const Theme &t) {
            label->setStyleSheet(
                QStringLiteral("background:transparent;color:%1;font-size:12px;font-weight:700;")
                    .arg(t.textMain.name()));
        });
        QObject::connect(chart, &QChart::plotAreaChanged, label, [chart, label] { placeCentre(chart, label); });
        placeCentre(chart, label);
    }
    return view;
}

// The slice's own label stays off: addPieLabels draws it.
void styleSlice(QPieSlice *slice, const QColor &color, const QString &label)
{
    slice->setColor(color);
    slice->setBorderColor(AppTheme::current().cardColor);
    slice->setBorderWidth(1);
    slice->setLabel(label);
    slice->setLabelVisible(false);
}

} // namespace

namespace {

QPieSeries *categorySeries(const std::vector<std::shared_ptr<CategoryStat>> &stats, double total, int kind,
                           bool showValueLabel)
{
    auto *series = new QPieSeries;
    if (stats.empty()) {
        series->setName(QStringLiteral("Empty-Pie"));
        QPieSlice *s = series->append(QString(), 12);
        styleSlice(s, argb(0xFFE0E0E0), QString());
    } else {
        series->setName(QStringLiteral("Cates"));
        int i = 0;
        for (const auto &c : stats) {
            const double v = c ? c->getValue() : 0;
            const QString name = c && c->category ? c->category->name.value_or(QString()) : QString();
            const QString label = showValueLabel ? name + QLatin1Char(' ') + date_utils::formatMoney(v, -1, QString(), 2, true)
                                                 : shareLabel(name, v, total);
            QPieSlice *s = series->append(label, std::max(0.0, v));
            styleSlice(s, paletteColor(kind, i), label);
            ++i;
        }
    }
    return series;
}

double categoryHole(QWidget *context)
{
    return context && Responsive::isMobile(context) ? 0.5 / kPieSize : 0.62 / kPieSize;
}

} // namespace

QWidget *buildCategoryPieChart(QWidget *context, const std::vector<std::shared_ptr<CategoryStat>> &stats,
                               double total, int kind, double chartRatio, bool showValueLabel, bool withTotal)
{
    QWidget *view = pieView(context, categorySeries(stats, total, kind, showValueLabel), chartRatio,
                            withTotal ? date_utils::formatMoney(total) : QString(), categoryHole(context));
    view->setObjectName(QStringLiteral("categoryPie"));
    return view;
}

bool refillCategoryPieChart(QWidget *view, QWidget *context, const std::vector<std::shared_ptr<CategoryStat>> &stats,
                            double total, int kind, bool showValueLabel, bool withTotal)
{
    auto *chartView = qobject_cast<AspectChartView *>(view);
    if (!chartView || chartView->objectName() != QStringLiteral("categoryPie"))
        return false;
    auto *centre = chartView->findChild<QLabel *>(QStringLiteral("pieTotal"), Qt::FindDirectChildrenOnly);
    if (bool(centre) != withTotal)
        return false;
    QChart *chart = chartView->chart();
    clearChart(chart);
    addPie(chart, categorySeries(stats, total, kind, showValueLabel), categoryHole(context));
    if (centre) {
        centre->setText(date_utils::formatMoney(total));
        placeCentre(chart, centre);
    }
    return true;
}

QWidget *buildMemberPieChart(QWidget *context, const std::vector<std::shared_ptr<MemberStat>> &members, double total,
                             int kind)
{
    auto *series = new QPieSeries;
    series->setName(QStringLiteral("MemberStats"));
    int i = 0;
    for (const auto &m : members) {
        if (!m)
            continue;
        const double v = m->getValue(kind);
        if (v <= 0)
            continue;
        const QString label = shareLabel(m->name.value_or(QString()), v, total);
        styleSlice(series->append(label, v), paletteColor(kind, i), label);
        ++i;
    }
    QWidget *view = pieView(context, series, 0, QString(), 0.7 / kPieSize);
    view->setObjectName(QStringLiteral("memberPie"));
    return view;
}

} // namespace stat_charts

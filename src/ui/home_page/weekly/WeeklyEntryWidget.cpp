/*
 * Draws the home list's weekly bar card and runs the sheet that changes what it shows. The chosen
 * value comes from the shared parameter notifier and the figures from the shared data holder, so
 * the static painting, sizing and tap functions need no widget instance. heightFor reserves the
 * space that paintCard fills, and a tap near the dots opens the sheet. Confirming there stores the
 * value for the current book and hands it to the notifier, whose change signal makes the widget
 * lay itself out and paint again.
 */
#include "ui/home_page/weekly/WeeklyEntryWidget.h"

#include "currency/CurrencyHelper.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"
#include "utils/money/CommonMoney.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int kTopGap = 12;
constexpr int kPad = 16;
constexpr int kHeader = 52;

// A "nice" number near x: 1, 2, 5 or 10 times a power of ten.
double niceNum(double x, bool round)
{
    // The logarithm below has no finite value for zero or negative input, so these give 0.
    if (x <= 0)
        return 0;
    // Splits x into f times 10 to the power e, with f from 1 to below 10: 87 gives e = 1 and f =
    // 8.7. Without rounding f goes up to the next step, so 87 becomes 100; with rounding it goes
    // to a close one, so 5.26 becomes 5.
    const double e = std::floor(std::log10(x));
    const double f = x / std::pow(10, e);
    double nf;
    if (round)
        nf = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
    else
        nf = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return nf * std::pow(10, e);
}

using common_money::money;

// Only the figure matters here, not the span: whatever is neither spend nor income yields the
// balance, -1 and unknown values included.
double rangeTotal(const WeeklyEntryData &d)
{
    if (d.entry == 1 || d.entry == 2)
        return d.dayList.statSet.totalSpend();
    if (d.entry == 12 || d.entry == 22)
        return d.dayList.statSet.totalIncome();
    return d.dayList.statSet.jieYu();
}

bool isBalance(int v) { return v == 13 || v == 23; }
} // namespace

WeeklyChartWidget::WeeklyChartWidget(std::shared_ptr<WeeklyEntryData> data, QWidget *parent)
    : QWidget(parent)
    , m_data(std::move(data))
{
}

void WeeklyChartWidget::paintEvent(QPaintEvent *)
{
    // The data may be null, which leaves the widget blank.
    if (!m_data)
        return;
    QPainter p(this);
    paintChart(p, QRectF(rect()), *m_data);
}

void WeeklyChartWidget::paintChart(QPainter &p, const QRectF &r, const WeeklyEntryData &data)
{
    const Theme &t = AppTheme::current();
    const QList<QVariantMap> &rows = data.chartRows;
    const int n = int(rows.size());
    if (n == 0)
        return;
    // The first row's type decides colours and labels for the whole chart, so the rows must not
    // mix types.
    const QString type = rows.first().value(QStringLiteral("type")).toString();
    const bool balance = type == QLatin1String("balance");
    // Spend and income charts carry no labels when the range's total is not above 0.
    const bool labels = balance || rangeTotal(data) > 0;

    // Both bounds start at 0, which keeps the zero line on the scale even when all values lie on
    // one side of it.
    double lo = 0;
    double hi = 0;
    for (const QVariantMap &row : rows) {
        lo = std::min(lo, row.value(QStringLiteral("value")).toDouble());
        hi = std::max(hi, row.value(QStringLiteral("value")).toDouble());
    }
    // Bounds widened to nice numbers (about 20 ticks), as a chart scale does.
    if (hi > lo) {
        // For values from 0 to 87 the span becomes 100, a nineteenth of it is 5.26 and the step 5,
        // so the upper bound moves from 87 to 90.
        const double step = niceNum(niceNum(hi - lo, false) / 19, true);
        lo = std::floor(lo / step) * step;
        hi = std::ceil(hi / step) * step;
    } else {
        // With all values at 0 the span would be 0 and yOf would divide by it; a bound of 1 puts
        // the zero line at the plot's bottom.
        hi = 1;
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const TextStyle axis = t.bodySmall.withSize(10).withWeight(FontConfigs::getFontWeightForSpan());
    const QFont axisFont = axis.font();
    const QFont labelFont = pixelFont(10);
    const qreal axisH = 18;
    const qreal labelH = 14;
    // Room is kept for labels above the bars and day names below, plus a second label strip when
    // some value is negative. A chart 138 high leaves 106 for the bars, or 92 with that strip.
    const QRectF plot(r.left(), r.top() + labelH, r.width(), r.height() - axisH - labelH - (lo < 0 ? labelH : 0));
    // Screen y grows downwards, so values are measured up from the bottom: on a scale of 0 to 90
    // and a height of 106, the value 45 sits 53 above it.
    const auto yOf = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    const qreal zero = yOf(0);
    const qreal slot = r.width() / n;
    const QColor spend = base::getBillColor(0, t.dark);
    const QColor income = base::getBillColor(1, t.dark);
    for (int i = 0; i < n; ++i) {
        const double v = rows[i].value(QStringLiteral("value")).toDouble();
        const qreal cx = r.left() + slot * (i + 0.5);
        QColor c = type == QLatin1String("income") ? income : spend;
        if (balance)
            c = v > 0 ? income : spend;
        const qreal y = yOf(v);
        // A bar spans from its value to the zero line in either direction, hence the smaller y as
        // its top and the absolute difference as its height.
        const QRectF bar(cx - 5, std::min(y, zero), 10, std::abs(zero - y));
        if (bar.height() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            // Half the height limits the corner radius, so a bar 4 high gets 2 instead of 5.
            const qreal radius = std::min<qreal>(5, bar.height() / 2);
            p.drawRoundedRect(bar, radius, radius);
        }
        if (labels) {
            p.setFont(labelFont);
            p.setPen(c);
            const QString text = date_utils::formatChartValue(v, 2);
            const bool top = !balance || v > 0;
            // A text wider than its slot is written whole over the neighbours, moved in from
            // the chart's ends rather than cut.
            const qreal w = std::max(slot, QFontMetricsF(labelFont).horizontalAdvance(text));
            // The inner max matters when a text is wider than the whole chart: the upper limit
            // would fall below the lower one, for which std::clamp is undefined. Such a text
            // starts at the left edge.
            const qreal left = std::clamp(cx - w / 2, r.left(), std::max(r.left(), r.right() - w));
            const QRectF box(left, top ? bar.top() - labelH : bar.bottom(), w, labelH);
            p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
        }
        p.setFont(axisFont);
        p.setPen(axis.color.isValid() ? axis.color : t.hintColor);
        p.drawText(QRectF(cx - slot / 2, r.bottom() - axisH, slot, axisH), Qt::AlignCenter,
                   rows[i].value(QStringLiteral("day")).toString());
    }
    p.restore();
}

WeeklyEntryWidget::WeeklyEntryWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("weeklyEntryWidget"));
    WeeklyEntryStatNotifier *params = weeklyEntryParamProvider();
    WeeklyEntryDataHolder *data = weeklyEntryDataProvider();
    // The height switches between 0 and the full card when the value changes to or from -1, so a
    // repaint alone is not enough and the layout has to ask for the size again.
    const auto onChange = [this] {
        updateGeometry();
        update();
        emit changed();
    };
    connect(params, &WeeklyEntryStatNotifier::changed, this, onChange);
    connect(data, &WeeklyEntryDataHolder::changed, this, onChange);
}

int WeeklyEntryWidget::heightFor(int width)
{
    if (weeklyEntryParamProvider()->params().entry == -1)
        return 0;
    const int chartW = std::max(0, width - 2 * kPad);
    // Must add up to what paintCard lays out. A width of 400 gives a chart 368 wide and 138 high,
    // so 12 + 16 + 52 + 138 + 16 = 234.
    return kTopGap + kPad + kHeader + chartW * 3 / 8 + kPad;
}

QRect WeeklyEntryWidget::moreRect(const QRect &r)
{
    const QRect card = r.adjusted(0, kTopGap, 0, 0);
    // Shared by painting and hit testing, so the dots and their tap area move together.
    // QRect::right() is left + width - 1, so a row 400 wide from x = 0 puts the button at 355 to
    // 386.
    return QRect(card.right() - kPad - 28, card.top() + kPad - 4, 32, 28);
}

QString WeeklyEntryWidget::totalLine()
{
    const WeeklyEntryDataHolder *holder = weeklyEntryDataProvider();
    const auto data = holder->data();
    // Until a load is done there is no total to show, and the line stays empty while loading and
    // after a failure.
    if (holder->state() != WeeklyEntryDataHolder::Done || !data)
        return {};
    const double total = rangeTotal(*data);
    // A balance is shown even at zero or below, whereas spend and income need a total above 0, the
    // same condition the chart sets for its labels.
    if (!isBalance(data->entry) && !(total > 0))
        return {};
    return S::common_total() + QLatin1Char(' ') + money(total);
}

void WeeklyEntryWidget::paintCard(QPainter &p, const QRect &r)
{
    // The title follows the notifier's value, while the total line and chart follow the holder's
    // loaded data.
    const int entry = weeklyEntryParamProvider()->params().entry;
    if (entry == -1)
        return;
    const Theme &t = AppTheme::current();
    const QRect card = r.adjusted(0, kTopGap, 0, 0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(base::roundedPath(QRectF(card), base::buildRoundCorner()), t.cardColor);

    // The 32 taken off the width is the button's width, which keeps the title's box clear of the
    // dots.
    const QRect head(card.left() + kPad, card.top() + kPad, card.width() - 2 * kPad - 32, kHeader);
    p.setFont(t.titleSmall.font());
    p.setPen(t.textMain);
    p.drawText(QRect(head.left(), head.top(), head.width(), 22), Qt::AlignLeft | Qt::AlignVCenter,
               WeeklyEntryHelper::titleOf(entry));
    p.setFont(t.bodySmall.font());
    p.setPen(t.hintColor);
    p.drawText(QRect(head.left(), head.top() + 24, head.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, totalLine());

    // The "more" button: three dots in the hint colour.
    const QRect more = moreRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(t.hintColor);
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(more.center().x() + i * 6, more.top() + 11), 2, 2);

    const int chartW = card.width() - 2 * kPad;
    // QRect::bottom() is the last row inside the header, so + 1 starts the chart directly beneath
    // it.
    const QRect chart(card.left() + kPad, head.bottom() + 1, chartW, chartW * 3 / 8);
    const WeeklyEntryDataHolder *holder = weeklyEntryDataProvider();
    switch (holder->state()) {
    case WeeklyEntryDataHolder::Loading: {
        const QRectF spin(chart.center().x() - 16, chart.center().y() - 16, 32, 32);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(t.hintColor, 3, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: the arc starts at the top and runs 270 degrees
        // counter-clockwise. No timer drives it, so it stands still between repaints.
        p.drawArc(spin.adjusted(2, 2, -2, -2), 90 * 16, 270 * 16);
        break;
    }
    case WeeklyEntryDataHolder::Failed:
        p.setFont(t.bodySmall.font());
        p.setPen(t.errorColor);
        p.drawText(chart, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("ERROR ") + holder->error());
        break;
    case WeeklyEntryDataHolder::Done:
        if (holder->data())
            WeeklyChartWidget::paintChart(p, QRectF(chart), *holder->data());
        break;
    }
    p.restore();
}

bool WeeklyEntryWidget::handleTap(QWidget *context, const QRect &r, QPoint pos)
{
    // The tap area reaches 8 beyond the button on each side. A hidden card takes no taps, and
    // false tells the caller that the tap was not used here.
    if (weeklyEntryParamProvider()->params().entry == -1 || !moreRect(r).adjusted(-8, -8, 8, 8).contains(pos))
        return false;
    WeeklyEntrySettingSheet::open(context);
    return true;
}

void WeeklyEntryWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintCard(p, rect());
}

void WeeklyEntryWidget::mouseReleaseEvent(QMouseEvent *e)
{
    handleTap(this, rect(), e->position().toPoint());
}

WeeklyEntrySettingSheet::WeeklyEntrySettingSheet(int value, std::function<void(int)> onConfirm, QWidget *parent)
    : QWidget(parent)
    , m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("weeklyEntrySettingSheet"));
    // Splits the value into the positions of the two switches. For -1 and unknown values the field
    // defaults stay, with range 0 meaning a hidden card.
    switch (value) {
    case 1: m_range = 1; m_figure = 0; break;
    case 2: m_range = 2; m_figure = 0; break;
    case 12: m_range = 1; m_figure = 1; break;
    case 13: m_range = 1; m_figure = 2; break;
    case 22: m_range = 2; m_figure = 1; break;
    case 23: m_range = 2; m_figure = 2; break;
    default: break;
    }
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(16);
    col->addWidget(new StyledLabel(S::common_setting(), [](const Theme &t) { return t.titleLarge; }, this));

    m_figureRow = new QWidget(this);
    auto *fr = new QHBoxLayout(m_figureRow);
    fr->setContentsMargins(0, 0, 0, 0);
    fr->addWidget(new StyledLabel(S::weekly_stat_type(), [](const Theme &t) { return t.bodyMedium; }, m_figureRow));
    fr->addStretch();
    m_figureSwitch = new SwitchButton({S::spend(), S::income(), S::balance()}, m_figure, [this](int i) {
        m_figure = i;
        redraw();
    }, m_figureRow);
    m_figureSwitch->setObjectName(QStringLiteral("weeklyFigureSwitch"));
    fr->addWidget(m_figureSwitch);
    col->addWidget(m_figureRow);

    auto *rangeRow = new QWidget(this);
    auto *rr = new QHBoxLayout(rangeRow);
    rr->setContentsMargins(0, 0, 0, 0);
    auto *rangeTitles = new QVBoxLayout;
    rangeTitles->setSpacing(2);
    rangeTitles->addWidget(new StyledLabel(S::weekly_stat_range(), [](const Theme &t) { return t.bodyMedium; }, rangeRow));
    m_hint = new StyledLabel(S::weekly_hide_hint(), [](const Theme &t) { return t.bodySmall.withColor(t.hintColor); },
                             rangeRow);
    rangeTitles->addWidget(m_hint);
    rr->addLayout(rangeTitles);
    rr->addStretch();
    m_rangeSwitch = new SwitchButton({S::weekly_stat_title_none(), S::weekly_stat_title_week_short(),
                                      S::weekly_stat_title_latest7days_short()},
                                     m_range, [this](int i) {
                                         m_range = i;
                                         redraw();
                                     },
                                     rangeRow);
    m_rangeSwitch->setObjectName(QStringLiteral("weeklyRangeSwitch"));
    rr->addWidget(m_rangeSwitch);
    col->addWidget(rangeRow);

    auto *confirm = new KitButton(S::common_confirm(), KitButton::Kind::Outlined, this);
    confirm->setObjectName(QStringLiteral("weeklyConfirm"));
    confirm->setMinHeight(44);
    connect(confirm, &KitButton::activated, this, [this] {
        if (m_onConfirm)
            m_onConfirm(chosenValue());
    });
    col->addWidget(confirm);
    // Runs last because it touches the figure row, the hint and both switches, which must exist by
    // then.
    redraw();
}

int WeeklyEntrySettingSheet::chosenValue() const
{
    // The reverse of the constructor's switch, indexed by range - 1 and figure: range 2 with
    // figure 1 gives 22. Range 0 has no row and ends in -1, whatever the figure.
    static const int kValues[2][3] = {{1, 12, 13}, {2, 22, 23}};
    if ((m_range == 1 || m_range == 2) && m_figure >= 0 && m_figure <= 2)
        return kValues[m_range - 1][m_figure];
    return -1;
}

void WeeklyEntrySettingSheet::redraw()
{
    // Hiding the figure row leaves m_figure untouched, so picking a range again brings back the
    // earlier figure.
    m_figureRow->setVisible(m_range != 0);
    m_hint->setVisible(m_range == 0);
    m_figureSwitch->setSelectedIndex(m_figure);
    m_rangeSwitch->setSelectedIndex(m_range);
}

void WeeklyEntrySettingSheet::open(QWidget *context)
{
    // The callback is built before showSheet returns the overlay, so it captures a shared slot
    // that is filled afterwards. The QPointer inside turns null if the overlay is destroyed first.
    auto overlay = std::make_shared<QPointer<Overlay>>();
    auto *sheet = new WeeklyEntrySettingSheet(weeklyEntryParamProvider()->params().entry, [overlay](int value) {
        if (*overlay)
            (*overlay)->dismiss();
        // The book is looked up on confirming, not on opening. The choice is stored before the
        // notifier announces it, so a listener that reads the stored value finds the new one.
        WeeklyEntryHelper::setWeeklyEntry(home_hooks::currentBookId(), value);
        weeklyEntryParamProvider()->refreshType(value);
    });
    *overlay = base::showSheet(context, sheet);
}

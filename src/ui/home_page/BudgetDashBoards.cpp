/*
 * Builds the desktop budget cards (rings, category bars and table) from one month's list, and
 * implements the table widget that paints itself. The builders read list.budgets only after
 * hasBudget() has said yes, and return nullptr when there is nothing to show, so callers must
 * check the result before adding it to a layout. The figures for the rings and the chart's bounds
 * and tooltips come from budget_figures; the table works out its own difference column. Widgets
 * are created under the given parent, which owns them.
 */
#include "ui/home_page/BudgetDashBoards.h"

#include "core/budget/BudgetFigures.h"
#include "core/eventbus/EventBus.h"
#include "texts/S.h"
#include "ui/budget/BudgetWidgets.h"
#include "ui/common/Decorations.h"
#include "ui/common/Icons.h"
#include "ui/common/StyledLabel.h"
#include "ui/stat/StatCharts.h"
#include "ui/theme/AppTheme.h"
#include "utils/date_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <QVBoxLayout>

namespace budget_dashboards {

namespace {

QString plainMoney(double v) { return date_utils::formatMoney(v); }

// The kit's round icon button showing a gear: eight teeth around a ring, and the hub.
class GearButton : public IconButton {
public:
    explicit GearButton(QWidget *parent)
        : IconButton(KIcon::None, parent)
    {
    }

protected:
    // The base class paints first, so its own button look lies under the gear. Sizes are given for
    // a 36 pixel button and scaled by s, so a 72 pixel button doubles both the radii and the line
    // width.
    void paintEvent(QPaintEvent *e) override
    {
        IconButton::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        const qreal s = std::min(width(), height()) / 36.0;
        QPainterPath gear;
        constexpr int kTeeth = 8;
        // Sixteen steps of 22.5 degrees alternate between the tooth radius 9 and the gap radius
        // 6.8. Step 0 runs from -11.25 to 11.25 degrees at the outer radius, step 1 from 11.25 to
        // 33.75 at the inner one. The line from one step's end to the next step's start forms the
        // side of a tooth.
        for (int i = 0; i < kTeeth * 2; ++i) {
            const qreal r = (i % 2 == 0 ? 9.0 : 6.8) * s;
            const double a0 = M_PI * (i - 0.5) / kTeeth;
            const double a1 = M_PI * (i + 0.5) / kTeeth;
            const QPointF p0 = c + QPointF(std::cos(a0) * r, std::sin(a0) * r);
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(c + QPointF(std::cos(a1) * r, std::sin(a1) * r));
        }
        // The last step ends at the inner radius at the angle where step 0 began, so closing the
        // path draws the one tooth side still open.
        gear.closeSubpath();
        gear.addEllipse(c, 3 * s, 3 * s);
        p.setPen(QPen(AppTheme::current().hintColor, 1.6 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(gear);
    }
};

// A ring with its caption under it.
QWidget *ringColumn(QWidget *parent, double used, double total, int size, int line, const QString &left,
                    const QString &overflow, const QString &caption, const QString &name)
{
    auto *col = new QWidget(parent);
    col->setObjectName(name);
    auto *l = new QVBoxLayout(col);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(new BudgetCircleProgressWidget(used, total, size, line, left, overflow, col), 0, Qt::AlignHCenter);
    auto *text = new StyledLabel(caption, roles::bodySmall, col);
    text->setObjectName(QStringLiteral("budgetRingCaption"));
    text->setAlignment(Qt::AlignCenter);
    l->addWidget(text);
    return col;
}

} // namespace

QWidget *buildEntry(const MonthBillList &list, qint64 nowSec, QWidget *parent)
{
    if (!list.hasBudget())
        return nullptr;
    const budget_figures::PcRings f = budget_figures::pcRings(list, nowSec);
    auto *card = new CardBox(parent);
    card->setObjectName(QStringLiteral("BudgetEntryForPC"));
    card->setCorners(base::buildRoundCorner(true, false, false, false, 12));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(12, 16, 8, 16);
    // Equal stretches before, between and after the rings spread them over the width, and centre
    // the month's ring when it stands alone.
    auto *rings = new QHBoxLayout;
    rings->addStretch(1);
    // Spending today has a meaning only in the running month; for another month just the month's
    // ring is built.
    if (f.currentMonth) {
        rings->addWidget(ringColumn(card, f.todaySpend, f.perDay, 72, 8, S::budget_today_left(), S::budget_today_overflow(),
                                    S::budget_left_average() + QLatin1Char(' ') + plainMoney(f.perDay),
                                    QStringLiteral("budgetTodayRing")),
                         0, Qt::AlignBottom);
        rings->addStretch(1);
    }
    // The rings are 72 and 96 pixels in size; bottom alignment keeps their captions on one line.
    rings->addWidget(ringColumn(card, f.used, f.budget, 96, 12, S::budget_month_left(), S::budget_month_overflow(),
                                S::budget_total() + QLatin1Char(' ') + plainMoney(f.budget), QStringLiteral("budgetMonthRing")),
                     0, Qt::AlignBottom);
    rings->addStretch(1);
    grid->addLayout(rings, 0, 0);
    auto *gear = new GearButton(card);
    gear->setObjectName(QStringLiteral("budgetSettingsButton"));
    gear->setIconSize(24);
    gear->setPadding(6);
    gear->setToolTip(S::budget_manage_title());
    gear->setAccessibleName(S::budget_manage_title());
    // The button only announces the switch on the event bus, so this card needs no pointer to the
    // home page.
    QObject::connect(gear, &QAbstractButton::clicked, gear, [] {
        EventBus::instance().sendEvent(QStringLiteral("home_page_switch"), QVariantList{QStringLiteral("budgets")});
    });
    // The gear sits in the top right corner, over the rings' row.
    grid->addWidget(gear, 0, 0, Qt::AlignTop | Qt::AlignRight);
    return card;
}

QWidget *buildCompareChart(const MonthBillList &list, QWidget *parent)
{
    if (!list.hasBudget() || list.budgets->cateBudgets.isEmpty())
        return nullptr;
    const auto &budgets = list.budgets->cateBudgets;
    const auto [hi, lo] = budget_figures::chartBounds(budgets);
    stat_charts::Axis axis;
    axis.top = hi;
    axis.bottom = lo;
    // Five steps between the bounds: 1000 and 0 give an interval of 200. With equal bounds the
    // axis keeps its default interval, as a step of 0 would not divide anything.
    if (hi - lo > 0)
        axis.interval = (hi - lo) / 5;
    QStringList labels;
    stat_charts::BarSeriesSpec used{base::getBillColor(0), base::getBillColor(0, true), {}};
    stat_charts::BarSeriesSpec amount{base::getBillColor(1), base::getBillColor(1, true), {}};
    // A null entry still gets an empty label and two zero bars. Skipping it in one list but not in
    // the others would shift the labels and tooltips against the bars.
    for (const auto &b : budgets) {
        labels << (b && b->category ? b->category->name.value_or(QString()) : QString());
        used.values << (b ? b->used : 0.0);
        amount.values << (b ? b->money.value_or(0) : 0.0);
    }
    // The values are captured by copy because the tooltip is called while the chart lives, long
    // after this function's locals are gone.
    auto tooltip = [used = used.values, amount = amount.values](int i) {
        // An index outside the bars gives an empty text instead of reading past the lists.
        if (i < 0 || i >= used.size())
            return QString();
        return budget_figures::chartTooltip(used[i], amount[i]);
    };
    auto *card = new CardBox(parent);
    card->setObjectName(QStringLiteral("BudgetCategoryCompareChart"));
    card->setCorners(base::buildRoundCorner(false, false, false, false, 0));
    auto *l = new QVBoxLayout(card);
    l->setContentsMargins(8, 12, 12, 8);
    QWidget *chart = stat_charts::buildGroupedBars(card, labels, {used, amount}, axis, tooltip, 1.5, 200);
    chart->setObjectName(QStringLiteral("BudgetCategoryCompareChartBarWidget"));
    l->addWidget(chart);
    return card;
}

QWidget *buildTable(const MonthBillList &list, QWidget *parent)
{
    if (!list.hasBudget())
        return nullptr;
    using Cell = BudgetCategoryListTableWidget::Cell;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Fixed texts, the same in every language.
    const BudgetCategoryListTableWidget::Row header{{QStringLiteral("分类"), Qt::AlignCenter},
                                                    {QStringLiteral("账单数"), right},
                                                    {QStringLiteral("预算"), right},
                                                    {QStringLiteral("实际支出"), right},
                                                    {QStringLiteral("差额"), right}};
    // Category rows and the total row share this code, so their columns cannot drift apart from
    // each other. A budget without an amount counts as 0. The difference takes the spend colour
    // when nothing is left: 500 - 620 = -120 is coloured, and so is an exact 500 - 500 = 0, while
    // 500 - 480 = 20 is not.
    auto rowOf = [&](const QString &name, const UserBudget &b) {
        const double amount = b.money.value_or(0);
        const double diff = amount - b.used;
        return BudgetCategoryListTableWidget::Row{Cell{name, Qt::AlignCenter},
                                                  Cell{QString::number(b.count), right},
                                                  Cell{plainMoney(amount), right},
                                                  Cell{plainMoney(b.used), right},
                                                  Cell{plainMoney(diff), right, !(diff > 0)}};
    };
    QList<BudgetCategoryListTableWidget::Row> rows;
    for (const auto &b : list.budgets->cateBudgets) {
        // Unlike the chart, the table can drop a null entry, since each row carries its own name
        // and figures.
        if (!b)
            continue;
        const QString name = b->category ? b->category->name.value_or(QStringLiteral("-")) : QStringLiteral("-");
        rows << rowOf(name, *b);
    }
    // Stays empty when the month has category budgets but no whole budget; the table then ends
    // with the last category.
    std::optional<BudgetCategoryListTableWidget::Row> total;
    if (list.budgets->fullBudget)
        total = rowOf(S::budget_total(), *list.budgets->fullBudget);
    auto *card = new CardBox(parent);
    card->setObjectName(QStringLiteral("budgetTableCard"));
    card->setCorners(base::buildRoundCorner(false, true, false, false, 12));
    auto *l = new QVBoxLayout(card);
    l->setContentsMargins(12, 12, 12, 16);
    auto *table = new BudgetCategoryListTableWidget(header, rows, total, card);
    l->addWidget(table);
    return card;
}

} // namespace budget_dashboards

BudgetCategoryListTableWidget::BudgetCategoryListTableWidget(const Row &header, const QList<Row> &rows,
                                                             const std::optional<Row> &total, QWidget *parent)
    : QWidget(parent)
    , m_header(header)
    , m_rows(rows)
    , m_total(total)
{
    setObjectName(QStringLiteral("BudgetCategoryListTableWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The rows are set only here, so the height can be fixed once. Code that changes the rows
    // later would have to set it again.
    setFixedHeight(sizeHint().height());
}

// The same order as on screen: header, body rows, then the total when there is one.
QList<QStringList> BudgetCategoryListTableWidget::texts() const
{
    QList<QStringList> out;
    auto add = [&](const Row &r) {
        QStringList l;
        for (const Cell &c : r)
            l << c.text;
        out << l;
    };
    add(m_header);
    for (const Row &r : m_rows)
        add(r);
    if (m_total)
        add(*m_total);
    return out;
}

bool BudgetCategoryListTableWidget::isSpendColored(int row, int column) const
{
    // Row 0 is the first body row, not the header, so row r here is entry r + 1 of texts(). The
    // index just past the body rows means the total; beyond that, or without a total, the answer
    // is false.
    const Row *r = row < m_rows.size() ? &m_rows[row] : (row == m_rows.size() && m_total ? &*m_total : nullptr);
    return r && column >= 0 && column < r->size() && (*r)[column].spendColor;
}

QSize BudgetCategoryListTableWidget::sizeHint() const
{
    // A header, three body rows and a total make 5 * 36 + 1 = 181 pixels. The extra pixel makes up
    // for the half pixel that paintEvent takes off at the top and the bottom.
    const int n = 1 + int(m_rows.size()) + (m_total ? 1 : 0);
    return {480, n * kRowHeight + 1};
}

void BudgetCategoryListTableWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the one pixel border lines on whole pixels, which keeps them
    // sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath outline = base::roundedPath(box, base::buildRoundCorner(false, false, false, false, 12));
    p.save();
    // Fills and grid lines are plain rectangles and straight lines; the clip cuts them off at the
    // rounded corners.
    p.setClipPath(outline);
    const int cols = int(m_header.size());
    // The name column is a little wider than the figures.
    QList<qreal> xs{box.left()};
    const qreal first = cols > 1 ? box.width() * 0.24 : box.width();
    xs << box.left() + first;
    for (int c = 1; c < cols; ++c)
        xs << xs.last() + (box.width() - first) / (cols - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(t.dividerColor);
    p.drawRect(QRectF(box.left(), box.top(), box.width(), kRowHeight));
    const int totalIndex = 1 + int(m_rows.size());
    if (m_total) {
        QColor faint = t.dividerColor;
        // The colour's own alpha is scaled, not replaced, so a divider colour that is already
        // translucent gets fainter still.
        faint.setAlphaF(faint.alphaF() * 0.3f);
        p.setBrush(faint);
        p.drawRect(QRectF(box.left(), box.top() + totalIndex * kRowHeight, box.width(), kRowHeight));
    }
    auto drawRow = [&](const Row &row, int index, int px, bool bold) {
        QFont f = font();
        f.setPixelSize(px);
        f.setBold(bold);
        p.setFont(f);
        const QFontMetrics fm(f);
        // Cells beyond the header's columns are not drawn, as xs holds no edges for them; a
        // shorter row leaves its last cells blank.
        for (int c = 0; c < row.size() && c < cols; ++c) {
            // The 8 pixels kept free on both sides also limit the elided text, so long names end
            // in dots before the grid line.
            const QRectF cell(xs[c] + 8, box.top() + index * kRowHeight, xs[c + 1] - xs[c] - 16, kRowHeight);
            p.setPen(row[c].spendColor ? base::getBillColor(0) : t.textMain);
            p.drawText(cell, int(row[c].align | Qt::AlignVCenter),
                       fm.elidedText(row[c].text, Qt::ElideRight, int(cell.width())));
        }
    };
    drawRow(m_header, 0, 14, true);
    for (int i = 0; i < m_rows.size(); ++i)
        drawRow(m_rows[i], 1 + i, 12, false);
    if (m_total)
        drawRow(*m_total, totalIndex, 12, true);
    QPen line(t.dividerColor, 1);
    p.setPen(line);
    const int n = totalIndex + (m_total ? 1 : 0);
    // Lines run only between rows and between columns; the outer edge is left to the outline.
    for (int r = 1; r < n; ++r)
        p.drawLine(QPointF(box.left(), box.top() + r * kRowHeight), QPointF(box.right(), box.top() + r * kRowHeight));
    for (int c = 1; c < cols; ++c)
        p.drawLine(QPointF(xs[c], box.top()), QPointF(xs[c], box.bottom()));
    // Ends the clip before the outline is drawn, since the clip would cut away the outer half of
    // that line. The pen falls back as well and is set again.
    p.restore();
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

/*
 * Draws a card of money totals as a grid of cells and fills it from a set of statistics or from
 * cells the caller supplies. For statistics, buildCells() turns the figures into cells, gridFor()
 * picks the columns and cell shape from the window and the cell count, and build() lays them out
 * through addCell(). Later figures go through showFigures(), which reuses the cell widgets only
 * while the grid stays the same. A tap travels from the cell's mouse release into the closure
 * stored in it, which opens a dialog, a sheet of bills or a page.
 */
#include "ui/stat/StatTopItemsWidget.h"

#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/stat/BillStatPage.h"
#include "ui/stat/StatSheets.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/money/CommonMoney.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

// ---- cell ----

StatTopItemsCellWidget::StatTopItemsCellWidget(const stat_cards::Cell &cell, double ratio, QWidget *parent)
    : QWidget(parent)
    , m_ratio(ratio)
{
    // The name is the same for each cell; tell cells apart by the label property that setCell()
    // sets.
    setObjectName(QStringLiteral("summaryCell"));
    setCell(cell);
    QSizePolicy p(QSizePolicy::Expanding, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

// Runs for a new cell and again when showFigures() reuses one, so whatever depends on the old cell
// has to be overwritten or reset here.
void StatTopItemsCellWidget::setCell(const stat_cards::Cell &cell)
{
    m_cell = cell;
    setAccessibleName(cell.label + QLatin1Char(' ') + cell.value);
    setProperty("label", cell.label);
    setProperty("value", cell.value);
    // An empty onTap converts to false; that one test decides the property, the cursor, the
    // painted background and whether a release does anything.
    setProperty("tappable", bool(cell.onTap));
    // The else branch matters for reused cells: a total that had a tap may come back without one,
    // and the hand cursor would otherwise stay.
    if (cell.onTap)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

// The height follows the width but never drops below 44 px: at ratio 3 a width of 150 gives 50,
// while 120 would give 40 and is raised to 44. The ratio is a divisor and must not be zero.
int StatTopItemsCellWidget::heightForWidth(int w) const { return std::max(44, int(w / m_ratio)); }

QSize StatTopItemsCellWidget::sizeHint() const { return {150, heightForWidth(150)}; }

void StatTopItemsCellWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted first so that both texts lie over it; the fill is inset by 2 px on each side, which
    // keeps neighbouring tappable cells visibly apart.
    if (m_cell.onTap) {
        QColor bg = t.hintColor;
        bg.setAlphaF(0.08f);
        base::paintRoundedFill(p, rect().adjusted(2, 2, -2, -2), 6, bg);
    }
    // The label sits at the bottom of the upper half and the amount at the top of the lower one, 2
    // px down. At a height of 50 the label gets 0 to 25 and the amount starts at 27, so the pair
    // stays centred whatever the height.
    const int h = height();
    p.setPen(t.bodySmall.color.isValid() ? t.bodySmall.color : t.hintColor);
    p.setFont(t.bodySmall.font());
    p.drawText(QRect(0, 0, width(), h / 2), Qt::AlignHCenter | Qt::AlignBottom, m_cell.label);
    const TextStyle money = base::buildMoneyBoldText(t.textMain, 16);
    p.setFont(money.font());
    p.setPen(t.textMain);
    // Measured with the font just set on the painter, so the setFont() above has to come first;
    // the 4 px keep the text off the cell's edges.
    const QString shown = QFontMetrics(p.font()).elidedText(m_cell.value, Qt::ElideRight, width() - 4);
    // Written while painting, so after setCell() it holds the former text until the next paint,
    // whereas the value property changes at once.
    setProperty("shownValue", shown);  // what a narrow cell cut the amount to
    p.drawText(QRect(0, h / 2 + 2, width(), h / 2 - 2), Qt::AlignHCenter | Qt::AlignTop, shown);
}

void StatTopItemsCellWidget::mouseReleaseEvent(QMouseEvent *e)
{
    // A press that is dragged off the cell and released outside it does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && m_cell.onTap)
        m_cell.onTap();
}

// ---- grid ----

StatTopItemsWidget::StatTopItemsWidget(const TimeRangeStatistics &statistics, StatFilters *filters, QWidget *parent)
    : CardBox(parent)
    , m_takesFigures(true)
    , m_filters(filters)
{
    // buildCells() reads m_filters for the average and m_grid depends on the number of cells, so
    // the filters are stored first and the cells are made before the grid is chosen.
    const QList<stat_cards::Cell> cells = buildCells(statistics);
    build(S::stat_title_preview(), cells, gridFor(int(cells.size())));
}

StatTopItemsWidget::StatTopItemsWidget(const QString &title, const QList<stat_cards::Cell> &cells, int columns,
                                       double ratio, QWidget *parent)
    : CardBox(parent)
{
    // m_takesFigures stays false and m_filters null on this path, so showFigures() refuses.
    // columns must be at least 1, because addCell() divides by it.
    build(title, cells, Grid{columns, ratio});
}

// The layout pointer is left null here; build() fills it in.
StatTopItemsWidget::Grid StatTopItemsWidget::gridFor(int cells) const
{
    const QSizeF w = Responsive::windowSize(this);
    if (Responsive::isDesktop(w))
        return Grid{4, 3};
    // A tablet gets four columns only from five cells on; the four basic cells alone fall through
    // to the default two columns and make two rows of two.
    if (Responsive::isTablet(w) && cells >= 5)
        return Grid{4, Responsive::isLandscape(w) ? 2.5 : 1.5};
    return Grid{};
}

// Every refusal comes before the first change, so a false result leaves the card as it was and the
// caller can replace it.
bool StatTopItemsWidget::showFigures(const TimeRangeStatistics &statistics)
{
    if (!m_takesFigures)
        return false;
    const QList<stat_cards::Cell> cells = buildCells(statistics);
    const Grid grid = gridFor(int(cells.size()));
    // The cell count can change the grid by itself: on a tablet, going from four cells to five
    // turns two columns into four, and the card must be rebuilt. Exact comparison of the ratios
    // works because both sides come from the same constants in gridFor().
    if (grid.columns != m_grid.columns || grid.ratio != m_grid.ratio)
        return false;
    // Cells beyond the new ones go; those missing are added, shown now like the card's own.
    while (m_cells.size() > cells.size())
        delete m_cells.takeLast();
    // Cells were dropped from the end only, so cell i still sits at the grid place that addCell()
    // gave it and needs only new content.
    for (int i = 0; i < cells.size(); ++i) {
        if (i < m_cells.size()) {
            m_cells[i]->setCell(cells[i]);
            continue;
        }
        // At this point m_cells holds exactly i cells, so the new one lands at place i.
        addCell(cells[i]);
        // A child created under a visible parent starts hidden, and the layout would show it only
        // on a later turn of the event loop. In a card not yet visible, the cells appear together
        // with it.
        if (isVisible())
            m_cells.last()->show();
    }
    return true;
}

void StatTopItemsWidget::addCell(const stat_cards::Cell &cell)
{
    // Taken before the append, so it is the new cell's own index: with four columns, index 5 goes
    // to row 1, column 1.
    const int i = int(m_cells.size());
    m_cells << new StatTopItemsCellWidget(cell, m_grid.ratio, this);
    m_grid.layout->addWidget(m_cells.last(), i / m_grid.columns, i % m_grid.columns);
}

// Called once, from either constructor, since it installs the card's layout.
void StatTopItemsWidget::build(const QString &title, const QList<stat_cards::Cell> &cells, Grid grid)
{
    setObjectName(QStringLiteral("statTopItems"));
    setCorners(base::buildRoundCorner());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    if (!title.isEmpty()) {
        auto *t = new StyledLabel(title, roles::titleLarge, this);
        t->setAlignment(Qt::AlignCenter);
        col->addWidget(t);
    }
    auto *layout = new QGridLayout;
    layout->setSpacing(4);
    // addCell() reads the columns, the ratio and the layout from m_grid, so both assignments must
    // come before the loop.
    m_grid = grid;
    m_grid.layout = layout;
    for (const stat_cards::Cell &cell : cells)
        addCell(cell);
    for (int i = 0; i < grid.columns; ++i)
        layout->setColumnStretch(i, 1);
    // Attaching the grid to the column hands over its ownership; the cells already have the card
    // as their parent.
    col->addLayout(layout);
    setProperty("columns", grid.columns);
}

QString StatTopItemsWidget::getValue(double value) { return common_money::money(value); }

void StatTopItemsWidget::showStatTipsDialog(const QString &text)
{
    platform_utils::DialogReactArgs a;
    a.withCancel = false;
    a.confirmText = S::common_close();
    platform_utils::showDialogReact(this, S::common_tips(), text, a);
}

// Gives 4 to 13 cells: four fixed ones, then up to nine that depend on the figures. The order here
// is the order on screen, and the count feeds gridFor().
QList<stat_cards::Cell> StatTopItemsWidget::buildCells(const TimeRangeStatistics &s)
{
    const double spend = s.kindTotal(0);
    const double income = s.kindTotal(1);
    // Without filters this is false, and the daily average is shown.
    const bool yearFilter = m_filters && m_filters->date.isYearFilter();
    // The closures outlive this call inside the cells, so they hold a guarded pointer that turns
    // null when the card is destroyed.
    QPointer<StatTopItemsWidget> self(this);
    // The lines are captured by value: a tip shows the figures of the time the cells were built,
    // unlike the sheets, which read the filters at the tap.
    auto tips = [self](const QStringList &lines) {
        return [self, lines] {
            if (self)
                self->showStatTipsDialog(lines.join(QLatin1Char('\n')));
        };
    };
    auto line = [](const QString &label, double v) { return label + QStringLiteral(": ") + getValue(v); };
    // A sheet of bills behind a total, with the filters as they are at the tap.
    auto sheet = [self](std::function<QWidget *(StatFilters *)> make) {
        // Both the card and its filters must still exist at the tap; otherwise nothing opens.
        return [self, make] {
            if (self && self->m_filters)
                base::showSheet(self, make(self->m_filters));
        };
    };
    // Capturing sheet by reference is enough because typeSheet is called only within this
    // function; the closure it returns keeps its own copies of title and type.
    auto typeSheet = [&sheet](const QString &title, qint64 type) {
        return sheet([title, type](StatFilters *f) -> QWidget * {
            return new BillListByTypeSheet(title, f->date, f->books, f->members, type);
        });
    };
    // The page receives just the index, 0 or 1, and none of the filters.
    auto reimbursements = [self](int index) {
        return [self, index] {
            if (self)
                base::gotoPage(self, home_hooks::makePage(QStringLiteral("baoxiao"), S::baoxiao(),
                                                          {{QStringLiteral("index"), index}}));
        };
    };
    QList<stat_cards::Cell> cells;
    // Tappable only when there is a fee to explain; with none, the empty function makes setCell()
    // treat the cell as plain.
    cells << stat_cards::Cell{S::spend(), getValue(spend),
                              s.totaltransfee.value_or(0) > 0
                                  ? tips({line(S::total_spend(), spend), line(S::total_pure_spend(), s.totalspend.value_or(0)),
                                          line(S::fee(), s.totaltransfee.value_or(0))})
                                  : std::function<void()>()};
    cells << stat_cards::Cell{S::income(), getValue(income),
                              s.totalbaoxiaoincome.value_or(0) > 0
                                  ? tips({line(S::total_income(), income),
                                          line(S::total_pure_income(), s.totalincome.value_or(0)),
                                          line(S::baoxiao_income(), s.totalbaoxiaoincome.value_or(0))})
                                  : std::function<void()>()};
    // Always tappable. The amount comes from totalShengyu(), while the tip spells out its own
    // subtraction: income 500 and spend 320 end in 180, each written as money text.
    cells << stat_cards::Cell{S::balance(), getValue(s.totalShengyu()),
                              tips({line(S::total_income(), income), line(S::total_spend(), spend),
                                    S::balance() + QStringLiteral(": ") + getValue(income) + QStringLiteral(" - ")
                                        + getValue(spend) + QStringLiteral(" = ") + getValue(income - spend)})};
    // Label and value depend on the same flag and have to change together. The empty braces leave
    // this cell without a tap.
    cells << stat_cards::Cell{yearFilter ? QStringLiteral("月均支出") : QStringLiteral("日均支出"),
                              getValue(yearFilter ? s.monthaveragespend.value_or(0) : s.dayaveragespend.value_or(0)), {}};
    // From here on a cell exists only when its total passes the test. An absent total counts as 0
    // and fails, which is why the value can be dereferenced inside.
    if (s.totaltransfer.value_or(0) > 0)
        cells << stat_cards::Cell{S::tranfser(), getValue(*s.totaltransfer), typeSheet(S::tranfser(), 2)};
    if (s.totalcredithuankuan.value_or(0) > 0)
        cells << stat_cards::Cell{S::credit_huankuan(), getValue(*s.totalcredithuankuan), typeSheet(S::tranfser(), 3)};
    if (s.totalbaoxiao.value_or(0) > 0)
        cells << stat_cards::Cell{S::baoxiao(), getValue(*s.totalbaoxiao), reimbursements(0)};
    if (s.totalbaoxiaoincome.value_or(0) > 0)
        cells << stat_cards::Cell{S::baoxiao_income(), getValue(*s.totalbaoxiaoincome), reimbursements(1)};
    // Fees and coupons share one sheet class; the last argument, true here and false for coupons,
    // tells them apart.
    if (s.totaltransfee.value_or(0) > 0)
        cells << stat_cards::Cell{S::fee(), getValue(*s.totaltransfee), sheet([](StatFilters *f) -> QWidget * {
                                      return new BillListByTransfeeSheet(f->date, f->books, f->members, true);
                                  })};
    if (s.totalcoupon.value_or(0) > 0)
        cells << stat_cards::Cell{S::coupon_short(), getValue(*s.totalcoupon), sheet([](StatFilters *f) -> QWidget * {
                                      return new BillListByTransfeeSheet(f->date, f->books, f->members, false);
                                  })};
    if (s.totalrefund.value_or(0) > 0)
        cells << stat_cards::Cell{S::refund_title(), getValue(*s.totalrefund), typeSheet(S::refund_title_records(), 20)};
    if (s.refundincome.value_or(0) > 0)
        cells << stat_cards::Cell{S::refund_income_title(), getValue(*s.refundincome),
                                  sheet([](StatFilters *f) -> QWidget * {
                                      return new BillListByRefundIncome(S::refund_income_title(), std::nullopt,
                                                                        f->date, f->books, f->members);
                                  })};
    // Tested against zero rather than for being positive, so a negative total such as -30 gets its
    // cell too.
    if (s.totalflag.value_or(0) != 0)
        cells << stat_cards::Cell{S::bill_flag_both_short(), getValue(*s.totalflag),
                                  sheet([](StatFilters *f) -> QWidget * {
                                      return new BillListByBillFlag(S::bill_flag_both(), S::bill_flag_list_hint(),
                                                                    f->date, f->books, f->members);
                                  })};
    return cells;
}

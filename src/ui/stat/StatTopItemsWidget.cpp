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
    , m_cell(cell)
    , m_ratio(ratio)
{
    setObjectName(QStringLiteral("summaryCell"));
    setAccessibleName(cell.label + QLatin1Char(' ') + cell.value);
    setProperty("label", cell.label);
    setProperty("value", cell.value);
    setProperty("tappable", bool(cell.onTap));
    if (cell.onTap)
        setCursor(Qt::PointingHandCursor);
    QSizePolicy p(QSizePolicy::Expanding, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

int StatTopItemsCellWidget::heightForWidth(int w) const { return std::max(44, int(w / m_ratio)); }

QSize StatTopItemsCellWidget::sizeHint() const { return {150, heightForWidth(150)}; }

void StatTopItemsCellWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_cell.onTap) {
        QColor bg = t.hintColor;
        bg.setAlphaF(0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
    }
    const int h = height();
    p.setPen(t.bodySmall.color.isValid() ? t.bodySmall.color : t.hintColor);
    p.setFont(t.bodySmall.font());
    p.drawText(QRect(0, 0, width(), h / 2), Qt::AlignHCenter | Qt::AlignBottom, m_cell.label);
    const TextStyle money = base::buildMoneyBoldText(t.textMain, 16);
    p.setFont(money.font());
    p.setPen(t.textMain);
    const QString shown = QFontMetrics(p.font()).elidedText(m_cell.value, Qt::ElideRight, width() - 4);
    setProperty("shownValue", shown);  // what a narrow cell cut the amount to
    p.drawText(QRect(0, h / 2 + 2, width(), h / 2 - 2), Qt::AlignHCenter | Qt::AlignTop, shown);
}

void StatTopItemsCellWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && m_cell.onTap)
        m_cell.onTap();
}

// ---- grid ----

StatTopItemsWidget::StatTopItemsWidget(const TimeRangeStatistics &statistics, StatFilters *filters, QWidget *parent)
    : CardBox(parent)
    , statistics(statistics)
    , m_filters(filters)
{
    const QList<stat_cards::Cell> cells = buildCells();
    int columns = 2;
    double ratio = 3;
    const QSizeF w = Responsive::windowSize(this);
    if (Responsive::isDesktop(w)) {
        columns = 4;
    } else if (Responsive::isTablet(w) && cells.size() >= 5) {
        columns = 4;
        ratio = Responsive::isLandscape(w) ? 2.5 : 1.5;
    }
    build(S::stat_title_preview(), cells, columns, ratio);
}

StatTopItemsWidget::StatTopItemsWidget(const QString &title, const QList<stat_cards::Cell> &cells, int columns,
                                       double ratio, QWidget *parent)
    : CardBox(parent)
{
    build(title, cells, columns, ratio);
}

void StatTopItemsWidget::build(const QString &title, const QList<stat_cards::Cell> &cells, int columns, double ratio)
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
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    for (int i = 0; i < cells.size(); ++i)
        grid->addWidget(new StatTopItemsCellWidget(cells[i], ratio, this), i / columns, i % columns);
    for (int i = 0; i < columns; ++i)
        grid->setColumnStretch(i, 1);
    col->addLayout(grid);
    setProperty("columns", columns);
}

QString StatTopItemsWidget::getValue(double value) { return common_money::money(value); }

void StatTopItemsWidget::showStatTipsDialog(const QString &text)
{
    platform_utils::DialogReactArgs a;
    a.withCancel = false;
    a.confirmText = S::common_close();
    platform_utils::showDialogReact(this, S::common_tips(), text, a);
}

QList<stat_cards::Cell> StatTopItemsWidget::buildCells()
{
    const TimeRangeStatistics &s = statistics;
    const double spend = s.totalspend.value_or(0) + s.totaltransfee.value_or(0);
    const double income = s.totalincome.value_or(0) + s.totalbaoxiaoincome.value_or(0) + s.refundincome.value_or(0);
    const bool yearFilter = m_filters && m_filters->date.isYearFilter();
    QPointer<StatTopItemsWidget> self(this);
    auto tips = [self](const QStringList &lines) {
        return [self, lines] {
            if (self)
                self->showStatTipsDialog(lines.join(QLatin1Char('\n')));
        };
    };
    auto line = [](const QString &label, double v) { return label + QStringLiteral(": ") + getValue(v); };
    // A sheet of bills behind a total, with the filters as they are at the tap.
    auto sheet = [self](std::function<QWidget *(StatFilters *)> make) {
        return [self, make] {
            if (self && self->m_filters)
                base::showSheet(self, make(self->m_filters));
        };
    };
    auto typeSheet = [&sheet](const QString &title, qint64 type) {
        return sheet([title, type](StatFilters *f) -> QWidget * {
            return new BillListByTypeSheet(title, f->date, f->books, f->members, type);
        });
    };
    auto reimbursements = [self](int index) {
        return [self, index] {
            if (self)
                base::gotoPage(self, home_hooks::makePage(QStringLiteral("baoxiao"), S::baoxiao(),
                                                          {{QStringLiteral("index"), index}}));
        };
    };
    QList<stat_cards::Cell> cells;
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
    cells << stat_cards::Cell{S::balance(), getValue(s.totalShengyu()),
                              tips({line(S::total_income(), income), line(S::total_spend(), spend),
                                    S::balance() + QStringLiteral(": ") + getValue(income) + QStringLiteral(" - ")
                                        + getValue(spend) + QStringLiteral(" = ") + getValue(income - spend)})};
    cells << stat_cards::Cell{yearFilter ? QStringLiteral("月均支出") : QStringLiteral("日均支出"),
                              getValue(yearFilter ? s.monthaveragespend.value_or(0) : s.dayaveragespend.value_or(0)), {}};
    if (s.totaltransfer.value_or(0) > 0)
        cells << stat_cards::Cell{S::tranfser(), getValue(*s.totaltransfer), typeSheet(S::tranfser(), 2)};
    if (s.totalcredithuankuan.value_or(0) > 0)
        cells << stat_cards::Cell{S::credit_huankuan(), getValue(*s.totalcredithuankuan), typeSheet(S::tranfser(), 3)};
    if (s.totalbaoxiao.value_or(0) > 0)
        cells << stat_cards::Cell{S::baoxiao(), getValue(*s.totalbaoxiao), reimbursements(0)};
    if (s.totalbaoxiaoincome.value_or(0) > 0)
        cells << stat_cards::Cell{S::baoxiao_income(), getValue(*s.totalbaoxiaoincome), reimbursements(1)};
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
    if (s.totalflag.value_or(0) != 0)
        cells << stat_cards::Cell{S::bill_flag_both_short(), getValue(*s.totalflag),
                                  sheet([](StatFilters *f) -> QWidget * {
                                      return new BillListByBillFlag(S::bill_flag_both(), S::bill_flag_list_hint(),
                                                                    f->date, f->books, f->members);
                                  })};
    return cells;
}

/*
 * Shows the statistics period as a title that can be stepped or tapped, and writes the new period
 * into the shared StatFilters. Arrows and month chooser both end in changeStatMonth, which sets
 * the date and then calls bump(). The texts are built and kept current by
 * StatTitleWidgetPC::buildTitle; this class adds the buttons and their visibility.
 */
#include "ui/stat/StatTitleWidget.h"

#include "ui/common/Icons.h"
#include "ui/common/StyledLabel.h"
#include "ui/stat/BillStatPage.h"
#include "ui/stat/StatTitleWidgetPC.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/Clock.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>

namespace {
// A negative month selects the whole year. The date is set before bump(), so what bump() sets off
// reads the new period. As a free function it can also serve the chooser's callback without the
// title widget.
void changeStatMonth(StatFilters *filters, int year, int month)
{
    if (!filters)
        return;
    if (month < 0)
        filters->date.setYearFilter(year);
    else
        filters->date.setMonthFilter(year, month);
    filters->bump();
}
} // namespace

StatTitleWidget::StatTitleWidget(StatFilters *filters, QWidget *parent)
    : ClickableAppBar(new QWidget, [this] { _chooseMonth(); }, parent)
    , m_filters(filters)
{
    // The first layout item is the empty widget handed to the base constructor above. `filters`
    // must not be null here, since it is dereferenced for buildTitle.
    QWidget *box = layout()->itemAt(0)->widget();
    QAbstractButton *prev = _buildTopArrowButton(true);
    QAbstractButton *next = _buildTopArrowButton(false);
    auto *chevron = new StyledLabel(QStringLiteral("⌄"), roles::bodyMedium, box);
    chevron->setObjectName(QStringLiteral("titleChevron"));
    QPointer<StatFilters> source(filters);
    // Arrows step a year or a month; all dates and a custom range get the chevron instead.
    StatTitleWidgetPC::buildTitle(
        box, *filters,
        [prev, next, chevron](QHBoxLayout *row, QWidget *title) {
            row->addWidget(prev);
            row->addWidget(title);
            row->addWidget(next);
            row->addWidget(chevron);
        },
        [source, prev, next, chevron] {
            const bool arrows = source && source->date.year > 0;
            prev->setVisible(arrows);
            next->setVisible(arrows);
            chevron->setVisible(!arrows);
        });
}

QAbstractButton *StatTitleWidget::_buildTopArrowButton(bool previous)
{
    auto *b = new IconButton(previous ? KIcon::ChevronLeft : KIcon::ChevronRight);
    b->setObjectName(previous ? QStringLiteral("titlePrev") : QStringLiteral("titleNext"));
    connect(b, &QAbstractButton::clicked, this, [this, previous] { _switchMonth(previous); });
    return b;
}

// A month is stepped from its first day through QDate, which carries the year along: December 2024
// forward gives January 2025.
void StatTitleWidget::_switchMonth(bool previous)
{
    if (!m_filters)
        return;
    const DateFilter &d = m_filters->date;
    if (d.isYearFilter()) {
        _change(int(d.year) + (previous ? -1 : 1), -1);
    } else if (d.isMonthFilter()) {
        const QDate m = QDate(int(d.year), int(d.month), 1).addMonths(previous ? -1 : 1);
        _change(m.year(), m.month());
    }
}

void StatTitleWidget::_change(int year, int month) { changeStatMonth(m_filters, year, month); }

void StatTitleWidget::_chooseMonth()
{
    if (!m_filters)
        return;
    const DateFilter &d = m_filters->date;
    const int thisYear = date_utils::fromSec(kclock::nowSec()).date().year();
    // With all dates or a custom range the chooser starts at the current year with no month,
    // passed as -1.
    const int year = d.year > 0 ? int(d.year) : thisYear;
    const int month = d.month > 0 ? int(d.month) : -1;
    // The choice goes to the filters, which outlive this title.
    QPointer<StatFilters> filters = m_filters;
    // If the filters are gone when the choice is made, the pointer is null and changeStatMonth
    // does nothing.
    QWidget *sheet = base::buildChooseMonthSheet(year, month, thisYear + 1, true, [filters](int y, int m) {
        changeStatMonth(filters, y, m);
    });
    base::showSheet(this, sheet);
}

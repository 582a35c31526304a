/*
 * Builds the statistics title, a period text with an optional line of days under it, and keeps
 * both in step with the filters. The static buildTitle does the work for the plain title here and
 * for StatTitleWidget, which passes its own arrangement and a callback.
 */
#include "ui/stat/StatTitleWidgetPC.h"

#include "ui/common/StyledLabel.h"
#include "ui/stat/BillStatPage.h"
#include "ui/theme/AppTheme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

StatTitleWidgetPC::StatTitleWidgetPC(const StatFilters &filters, QWidget *parent) : QWidget(parent)
{
    buildTitle(this, filters, [](QHBoxLayout *row, QWidget *title) { row->addWidget(title); });
}

// `box` must not have a layout yet, as it gets one here. `arrange` has to put the title into the
// row; `followed` may be empty and otherwise runs after each update of the texts, the first
// included.
void StatTitleWidgetPC::buildTitle(QWidget *box, const StatFilters &filters,
                                   const std::function<void(QHBoxLayout *row, QWidget *title)> &arrange,
                                   const std::function<void()> &followed)
{
    box->setObjectName(QStringLiteral("statTitle"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *title = new StyledLabel(QString(), [](const Theme &t) { return t.appBarTitle; }, box);
    title->setObjectName(QStringLiteral("statTitleText"));
    title->setAlignment(Qt::AlignCenter);
    arrange(row, title);
    col->addLayout(row);
    auto *range = new StyledLabel(QString(), roles::bodySmall, box);
    range->setObjectName(QStringLiteral("statTitleRange"));
    col->addWidget(range, 0, Qt::AlignHCenter);
    // A period chosen changes the texts only: the bar around them stays as it is.
    QPointer<const StatFilters> source(&filters);
    auto follow = [box, source, title, range, followed] {
        if (!source)
            return;
        const DateFilter &f = source->date;
        title->setText(DateFilter::getTitleForStat(box, f));
        std::optional<QString> days;
        // The days are shown just for a single month whose book has a custom month; otherwise the
        // line is hidden.
        if (f.isMonthFilter()) {
            const std::optional<BookConfig> config = source->books.getBookConfig();
            if (config && config->isCustomMonth())
                days = BookConfig::getRangDisplay(config, f.year, f.month);
        }
        range->setText(days.value_or(QString()));
        range->setVisible(days.has_value());
        if (followed)
            followed();
    };
    // The first fill comes after the row has joined the box's layout, so widgets that `followed`
    // shows already have a parent and do not open as windows.
    follow();
    // With box as the context the connection ends when box is destroyed, and so the labels
    // captured as plain pointers are not used after it.
    QObject::connect(&filters, &StatFilters::refreshRequested, box, follow);
}

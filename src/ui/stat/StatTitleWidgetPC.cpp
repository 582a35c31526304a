#include "ui/stat/StatTitleWidgetPC.h"

#include "ui/common/StyledLabel.h"
#include "ui/stat/BillStatPage.h"
#include "ui/theme/AppTheme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

StatTitleWidgetPC::StatTitleWidgetPC(const StatFilters &filters, QWidget *parent) : QWidget(parent)
{
    buildTitle(this, filters, [](QHBoxLayout *row, QWidget *title) { row->addWidget(title); });
}

void StatTitleWidgetPC::buildTitle(QWidget *box, const StatFilters &filters,
                                   const std::function<void(QHBoxLayout *row, QWidget *title)> &arrange)
{
    const DateFilter &f = filters.date;
    box->setObjectName(QStringLiteral("statTitle"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *title = new StyledLabel(DateFilter::getTitleForStat(box, f), [](const Theme &t) { return t.appBarTitle; }, box);
    title->setObjectName(QStringLiteral("statTitleText"));
    title->setAlignment(Qt::AlignCenter);
    arrange(row, title);
    col->addLayout(row);
    if (f.isMonthFilter()) {
        const std::optional<BookConfig> config = filters.books.getBookConfig();
        if (config && config->isCustomMonth())
            if (auto range = BookConfig::getRangDisplay(config, f.year, f.month))
                col->addWidget(new StyledLabel(*range, roles::bodySmall, box), 0, Qt::AlignHCenter);
    }
}

/*
 * Converts a sort order to and from its request text.
 */
#include "bean/filter/SortFilter.h"

#include <QStringList>

SortFilter SortFilter::parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    bool ok = false;
    const qint64 column = parts.value(0).trimmed().toLongLong(&ok);
    const bool asc = parts.size() > 1 && parts.at(1).trimmed().toLongLong() == 1;
    // "3" alone gives column 3 descending; "x,1" loses its direction along with the column.
    return SortFilter(ok ? column : 0, ok && asc);
}

std::optional<QString> SortFilter::getValue() const
{
    return QString::number(column) + QLatin1Char(',') + (ascSort ? QLatin1Char('1') : QLatin1Char('0'));
}

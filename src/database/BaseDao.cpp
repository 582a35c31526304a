/*
 * Formats where conditions and bound arguments as bracketed text for the log line of listAll.
 */
#include "database/BaseDao.h"

namespace dao_detail {

QString describe(const std::optional<QStringList> &list)
{
    if (!list)
        return QStringLiteral("null");
    return QLatin1Char('[') + list->join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString describe(const QVariantList &list)
{
    QStringList parts;
    // A null argument is spelled out, so 5 and null give [5, null].
    for (const QVariant &v : list)
        parts << (v.isNull() ? QStringLiteral("null") : v.toString());
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace dao_detail

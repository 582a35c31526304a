/*
 * Replaces the currency table with a new list while carrying the user's choices over from the old
 * rows, and reads it by choice or keyword.
 */
#include "database/CurrencyDao.h"

void CurrencyDao::keepStoredChoices(QList<Currency> &currencies) const
{
    for (Currency &c : currencies) {
        const std::optional<Currency> stored = c.symbol ? findById(QVariant(*c.symbol)) : std::nullopt;
        // A stored 0 is no choice, so an incoming iscommon wins over it: stored 0 with incoming 1
        // stays 1, while stored -1 with incoming 1 is deselected.
        if (stored && stored->iscommon == 1)
            c.setSelected(true);
        else if (stored && stored->iscommon == -1)
            c.setSelected(false);
        else if (!c.iscommon)
            c.iscommon = stored ? stored->iscommon.value_or(0) : 0;
    }
}

void CurrencyDao::saveAll(QList<Currency> currencies) const
{
    // Must come before deleteAll(), because it looks the choices up in the rows about to go.
    keepStoredChoices(currencies);
    Savepoint scope;
    deleteAll();
    BaseDao<Currency>::saveAll(currencies);
    scope.release();
}

QList<Currency> CurrencyDao::listSelected() const { return listAll(QStringList{"iscommon"}, {qint64(1)}); }

QList<Currency> CurrencyDao::search(const QString &keyword) const
{
    // "%" and "_" typed by the user are letters, not wildcards.
    const QString pattern = QLatin1Char('%') + TableAccess::escapeKeyword(keyword) + QLatin1Char('%');
    return parseDB(TableAccess::rawQuery(getTableName(),
                                         QStringLiteral("SELECT * FROM currency3 WHERE symbol LIKE ? ESCAPE '/' "
                                                        "OR name LIKE ? ESCAPE '/'"),
                                         {pattern, pattern}));
}

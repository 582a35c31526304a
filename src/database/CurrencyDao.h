#pragma once
#include "bean/Currency.h"
#include "database/BaseDao.h"

// The currency list; iscommon 1 marks a currency the user chose, -1 one the user removed.
class CurrencyDao : public BaseDao<Currency> {
public:
    QString getTableName() const override { return QStringLiteral("currency3"); }
    QString getPKName() const override { return QStringLiteral("symbol"); }
    std::optional<Currency> parseFromDB(const DbRow &row) const override
    {
        return dao_detail::readRow<Currency>(row, "currency3");
    }

    // Gives each currency the user's stored choice (iscommon 1 or -1). One that came without
    // iscommon keeps the stored value, or the column's default 0, rather than failing the store.
    void keepStoredChoices(QList<Currency> &currencies) const;
    // Replaces the whole table with the server's list, keeping the user's choices.
    void saveAll(QList<Currency> currencies) const;
    QList<Currency> listSelected() const;
    QList<Currency> search(const QString &keyword) const;
};

#pragma once
#include "bean/Bank.h"
#include "database/BaseDao.h"

// The bank list (no key column: saving always inserts).
class BankDao : public BaseDao<Bank> {
public:
    QString getTableName() const override { return QStringLiteral("bank"); }
    std::optional<Bank> parseFromDB(const DbRow &row) const override { return dao_detail::readRow<Bank>(row, "bank"); }

    // Banks whose name, name2 or name3 contains the keyword.
    QList<Bank> search(const QString &keyword) const
    {
        const QString pattern = QLatin1Char('%') + keyword + QLatin1Char('%');
        return listAll(QStringList{"name LIKE ? OR name2 LIKE ? OR name3 LIKE ?"}, {pattern, pattern, pattern},
                       std::nullopt, false);
    }
};

#pragma once
#include "bean/Installment.h"
#include "database/BaseDao.h"

// The cached installment plans.
class InstallmentDao : public BaseDao<Installment> {
public:
    QString getTableName() const override { return QStringLiteral("user_installment"); }
    std::optional<Installment> parseFromDB(const DbRow &row) const override { return dao_detail::readRow<Installment>(row, "user_installment"); }

    // The plans of one account of one user.
    QList<Installment> listByAsset(const QString &userId, qint64 assetId) const
    {
        return listAll(QStringList{"userid", "assetid"}, {userId, assetId});
    }
};

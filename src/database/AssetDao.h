#pragma once
#include "bean/Asset.h"
#include "database/BaseDao.h"

// The user's accounts. A stored last repayment time of a credit card wins over the one a
// server list brings.
class AssetDao : public BaseDao<Asset> {
public:
    using BaseDao<Asset>::findById;

    QString getTableName() const override { return QStringLiteral("user_asset"); }
    std::optional<Asset> parseFromDB(const DbRow &row) const override { return dao_detail::readRow<Asset>(row, "user_asset"); }
    void beforeUpdate(const DbRow &stored, DbRow &row) const override;

    // The asset; a credit card comes with its installment plans.
    std::optional<Asset> findById(qint64 id) const;
    QList<Asset> listAllAssets(const QString &userId, bool withDebtLoan) const;
    // The user's assets of one status by type; credit cards come with their installment plans.
    QList<Asset> listByStatus(const QString &userId, qint64 status) const;
    QList<Asset> listBySType(const QString &userId, qint64 stype) const;
    QList<Asset> listDebtLoan(const QString &userId, bool borrowed, bool finished) const;
    // Gives each listed asset its position as sort; nothing else of the copies is stored.
    void reOrder(const QList<Asset> &assets) const;
    void savePreviewList(const QString &userId, QList<Asset> assets, qint64 status) const;

private:
    void attachInstallments(Asset &asset) const;
};

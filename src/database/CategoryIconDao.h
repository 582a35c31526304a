/*
 * Declares access to the icon table, whose rows are parsed one by one and whose list is replaced
 * as a whole.
 */
#pragma once
#include "bean/CategoryIcon.h"
#include "database/BaseDao.h"

// The catalogue of category icons.
class CategoryIconDao : public BaseDao<CategoryIcon> {
public:
    QString getTableName() const override { return QStringLiteral("category_icon"); }
    std::optional<CategoryIcon> parseFromDB(const DbRow &row) const override;

    QList<CategoryIcon> getAll() const;
    void saveNewList(const QList<CategoryIcon> &icons) const;
};

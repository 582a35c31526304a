/*
 * Declares the category requests; answers come back as parsed categories, icons, a number or no
 * data. Absent arguments are expressed in two ways, by an empty optional or by an id that is not
 * positive, so check which one a parameter uses.
 */
#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

// Module "category".
class CategoryAPI {
public:
    // type -1 asks for both kinds.
    QCoro::Task<APIResult<QList<Category>>> list(const QString &uid, std::optional<qint64> bookId, qint64 type);
    // cateId and parentId count only when above zero. An empty icon optional leaves the icon out.
    QCoro::Task<APIResult<Category>> submit(const QString &uid, std::optional<qint64> bookId, qint64 parentId,
                                            qint64 cateId, const QString &name,
                                            const std::optional<QString> &icon, qint64 type);
    QCoro::Task<APIResult<QList<Category>>> submitMultiple(const QString &uid, std::optional<qint64> bookId,
                                                           qint64 parentId, const QList<CategoryIcon> &icons,
                                                           qint64 type);
    // Pass a newCateId of 0 or less to name no replacement category.
    QCoro::Task<APIResult<NoData>> deleteCategory(const QString &uid, qint64 cateId, qint64 newCateId);
    QCoro::Task<APIResult<qint64>> deleteCheck(const QString &uid, qint64 cateId);
    QCoro::Task<APIResult<Category>> moveSubCategory(const QString &uid, qint64 cateId, qint64 parentId);
    // A parentId of 0 or less sends no parent, which moveSubCategory does not allow for.
    QCoro::Task<APIResult<Category>> changeLevel(const QString &uid, qint64 cateId, qint64 parentId);
    QCoro::Task<APIResult<NoData>> reorder(const QString &uid, const QString &orderJson);
    QCoro::Task<APIResult<QList<CategoryIcon>>> iconList();
};

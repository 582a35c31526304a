#pragma once
#include "bean/Category.h"
#include "database/BaseDao.h"

#include <QHash>

// The categories of every book, in two levels (parents and their children).
class CategoryDao : public BaseDao<Category> {
public:
    QString getTableName() const override { return QStringLiteral("category"); }
    std::optional<Category> parseFromDB(const DbRow &row) const override;

    // The parents of one book and type, each with its children, by sort then id.
    QList<Category> getListByType(const QString &userId, qint64 bookId, qint64 type) const;
    QList<Category> getSubList(const QString &userId, qint64 parentId) const;
    // The children of one parent as getListByType finds them: in the local default book (-1)
    // those of the owner, in any other book those of every member. By sort then id.
    QList<Category> getSubListOfBook(const QString &userId, qint64 bookId, qint64 parentId) const;
    QList<qint64> getSubListIds(const QString &userId, qint64 parentId) const;
    // Stores the server's categories of one book and type; with replace, the stored ones of
    // that book and type go first. Throws DbError for replace with an empty list (the book is
    // unknown), before anything is deleted.
    void saveNewList(const QString &userId, const QList<Category> &parents, qint64 type, bool replace) const;
    // Stores the parents and their children as given (rows of the same id are replaced).
    void saveTree(const QList<Category> &parents) const;

    // The categories with these ids (repeats allowed), each asked for once, in as few statements
    // as possible.
    QHash<qint64, Category> findByIds(const QList<qint64> &ids) const;
};

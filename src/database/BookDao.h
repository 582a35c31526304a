#pragma once
#include "bean/Book.h"
#include "database/BaseDao.h"

// The local copies of the user's books.
class BookDao : public BaseDao<Book> {
public:
    QString getTableName() const override { return QStringLiteral("user_book2"); }
    QString getPKName() const override { return QStringLiteral("bookid"); }
    std::optional<Book> parseFromDB(const DbRow &row) const override { return dao_detail::readRow<Book>(row, "user_book2"); }

    // The book when the user owns it or is a member of it.
    std::optional<Book> findByUserAndId(qint64 bookId, const QString &userId) const;
    // The user's books; visible 1 counts the shown ones, -1 all.
    qint64 totalCount(const QString &userId, qint64 visible) const;
};

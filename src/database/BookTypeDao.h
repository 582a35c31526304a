/*
 * Maps rows of book_type to BookType records keyed by the type column; querying and saving are
 * left to the BaseDao template.
 */
#pragma once
#include "bean/BookType.h"
#include "database/BaseDao.h"

// The cached book types of the server.
class BookTypeDao : public BaseDao<BookType> {
public:
    QString getTableName() const override { return QStringLiteral("book_type"); }
    QString getPKName() const override { return QStringLiteral("type"); }
    std::optional<BookType> parseFromDB(const DbRow &row) const override { return dao_detail::readRow<BookType>(row, "book_type"); }
};

#pragma once
#include "bean/BookMember.h"
#include "database/BaseDao.h"

// The members of shared books.
class BookMemberDao : public BaseDao<BookMember> {
public:
    QString getTableName() const override { return QStringLiteral("book_member"); }
    QString getPKName() const override { return QStringLiteral("pkey"); }
    std::optional<BookMember> parseFromDB(const DbRow &row) const override
    {
        return dao_detail::readRow<BookMember>(row, "book_member");
    }

    // With a book id, the stored members of that book are replaced by the list.
    void saveAll(const QList<BookMember> &members, std::optional<qint64> bookId = std::nullopt) const
    {
        if (bookId)
            deleteAll(QStringList{"bookid"}, {*bookId});
        BaseDao<BookMember>::saveAll(members);
    }

    QList<BookMember> listByBook(std::optional<qint64> bookId) const
    {
        if (!bookId)
            return {};
        return listAll(QStringList{"bookid"}, {*bookId});
    }
};

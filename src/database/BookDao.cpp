/*
 * Looks up and counts books that a user owns or is a member of.
 */
#include "database/BookDao.h"

std::optional<Book> BookDao::findByUserAndId(qint64 bookId, const QString &userId) const
{
    // The brackets matter: AND binds tighter than OR, so without them a memberid match would
    // return a book with another id.
    const DbRows rows = access().query(QStringLiteral(" bookid=? AND ( userid=? OR memberid=? )"),
                                       {bookId, userId, userId}, std::nullopt, 1);
    if (rows.empty())
        return std::nullopt;
    return parseFromDB(rows.front());
}

qint64 BookDao::totalCount(const QString &userId, qint64 visible) const
{
    QStringList wheres{QStringLiteral("(userid=? OR memberid=?)")};
    QVariantList args{userId, userId};
    if (visible != -1) {
        wheres << QStringLiteral("visible=?");
        args << visible;
    }
    // Reads just the bookid column and counts the rows.
    return qint64(access().query(generateWhereAndSQL(wheres, false), args, std::nullopt, -1, QStringLiteral("bookid")).size());
}

/*
 * Declares the book requests as coroutine tasks that yield an APIResult around the parsed type.
 * The class has no fields, so an instance carries no state from one call to the next.
 */
#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

// Module "book" (and "data/clearbook", "settings/headimages").
class BookAPI {
public:
    QCoro::Task<APIResult<QList<Book>>> list(const QString &uid, qint64 visibility);
    // The book is passed as ready JSON; its keys are the caller's responsibility, as nothing here
    // checks them.
    QCoro::Task<APIResult<Book>> submit(const QString &uid, const nlohmann::ordered_json &book);
    QCoro::Task<APIResult<Book>> copy(const QString &uid, qint64 bookId);
    QCoro::Task<APIResult<NoData>> deleteBook(const QString &uid, qint64 bookId);
    QCoro::Task<APIResult<NoData>> changeVisible(const QString &uid, qint64 bookId);
    QCoro::Task<APIResult<QList<BookMember>>> members(const QString &uid, qint64 bookId);
    // memberId is text, while book ids are integers.
    QCoro::Task<APIResult<NoData>> removeMember(const QString &uid, qint64 bookId, const QString &memberId);
    QCoro::Task<APIResult<QString>> getInviteCode(const QString &uid, qint64 bookId);
    QCoro::Task<APIResult<Book>> getBookInfoByCode(const QString &uid, const QString &code);
    QCoro::Task<APIResult<Book>> joinBookByCode(const QString &uid, const QString &code);
    // start and end are sent unchanged, so the caller must supply them in the unit the server
    // expects.
    QCoro::Task<APIResult<NoData>> clearBook(const QString &uid, qint64 bookId, qint64 start, qint64 end);
    QCoro::Task<APIResult<QList<BookType>>> typeList();
    QCoro::Task<APIResult<QList<QString>>> coverList();
};

/*
 * Turns each book operation into a single server request. Every method names a module and an
 * action, puts its arguments into request fields, and hands the request to postRequest with the
 * parser that fits the expected answer; the resulting task goes straight back to the caller.
 * Nothing is kept between calls, so the methods depend on each other only through values the
 * caller carries over, such as an invite code.
 */
#include "core/network/api/BookAPI.h"

#include "core/network/CommonRequest.h"

using Json = nlohmann::ordered_json;

namespace {
using json_utils::dump;
const QString kBook = QStringLiteral("book");
} // namespace

QCoro::Task<APIResult<QList<Book>>> BookAPI::list(const QString &uid, qint64 visibility)
{
    // The visibility filter travels in the request's general type field and is passed on
    // unchecked.
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("list"), uid).type(visibility),
                       BookListParser());
}

QCoro::Task<APIResult<Book>> BookAPI::submit(const QString &uid, const Json &book)
{
    // The whole book goes out as JSON text in the value field, so no separate book id field is set
    // here.
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("submit"), uid).value(dump(book)),
                       BookParser());
}

QCoro::Task<APIResult<Book>> BookAPI::copy(const QString &uid, qint64 bookId)
{
    // Here the id is sent as decimal text in the value field (12 becomes "12"), unlike the delete
    // and visibility requests, which use the book id field.
    return postRequest(
        CommonRequest::toUser(kBook, QStringLiteral("copy"), uid).value(QString::number(bookId)),
        BookParser());
}

QCoro::Task<APIResult<NoData>> BookAPI::deleteBook(const QString &uid, qint64 bookId)
{
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("delete"), uid).bookId(bookId),
                       EmptyParser());
}

QCoro::Task<APIResult<NoData>> BookAPI::changeVisible(const QString &uid, qint64 bookId)
{
    // Only the book id is sent, with no wanted state, so a caller cannot say here whether the book
    // should end up shown or hidden.
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("visible"), uid).bookId(bookId),
                       EmptyParser());
}

QCoro::Task<APIResult<QList<BookMember>>> BookAPI::members(const QString &uid, qint64 bookId)
{
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("members"), uid).bookId(bookId),
                       BookMemberListParser());
}

QCoro::Task<APIResult<NoData>> BookAPI::removeMember(const QString &uid, qint64 bookId,
                                                     const QString &memberId)
{
    // Both fields are needed: the book id says which book, the value says which member leaves it.
    return postRequest(
        CommonRequest::toUser(kBook, QStringLiteral("quit"), uid).bookId(bookId).value(memberId),
        EmptyParser());
}

QCoro::Task<APIResult<QString>> BookAPI::getInviteCode(const QString &uid, qint64 bookId)
{
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("invitecode"), uid).bookId(bookId),
                       StringValueParser());
}

QCoro::Task<APIResult<Book>> BookAPI::getBookInfoByCode(const QString &uid, const QString &code)
{
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("infobycode"), uid).value(code),
                       BookParser());
}

QCoro::Task<APIResult<Book>> BookAPI::joinBookByCode(const QString &uid, const QString &code)
{
    // Takes the same input and parser as getBookInfoByCode; only the action differs, so mixing up
    // the two strings would still compile.
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("addbycode"), uid).value(code),
                       BookParser());
}

QCoro::Task<APIResult<NoData>> BookAPI::clearBook(const QString &uid, qint64 bookId, qint64 start, qint64 end)
{
    // This one goes to module "data" instead of "book". The two bounds are forwarded as given,
    // with no check that start comes before end.
    return postRequest(CommonRequest::toUser(QStringLiteral("data"), QStringLiteral("clearbook"), uid)
                           .bookId(bookId)
                           .param(QStringLiteral("start"), start)
                           .param(QStringLiteral("end"), end),
                       EmptyParser());
}

QCoro::Task<APIResult<QList<BookType>>> BookAPI::typeList()
{
    // Built with to() and not toUser(), because the method has no user id to pass.
    return postRequest(CommonRequest::to(kBook, QStringLiteral("typeList")), BookTypeListParser());
}

QCoro::Task<APIResult<QList<QString>>> BookAPI::coverList()
{
    return postRequest(CommonRequest::to(QStringLiteral("settings"), QStringLiteral("headimages")),
                       RequiredList<StringListParser>()); // replaces the stored covers
}

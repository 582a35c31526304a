#include "core/network/api/BookAPI.h"

#include "bean/filter/DateFilter.h"
#include "core/network/CommonRequest.h"
#include "core/network/api/BillAPI.h"

using Json = nlohmann::ordered_json;

namespace {
const QString kBook = QStringLiteral("book");
const QString kCate = QStringLiteral("category");
using json_utils::dump;
} // namespace

QCoro::Task<APIResult<QList<Book>>> BookAPI::list(const QString &uid, qint64 visibility)
{
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("list"), uid).type(visibility),
                       BookListParser());
}

QCoro::Task<APIResult<Book>> BookAPI::submit(const QString &uid, const Json &book)
{
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("submit"), uid).value(dump(book)),
                       BookParser());
}

QCoro::Task<APIResult<Book>> BookAPI::copy(const QString &uid, qint64 bookId)
{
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
    return postRequest(CommonRequest::toUser(kBook, QStringLiteral("addbycode"), uid).value(code),
                       BookParser());
}

QCoro::Task<APIResult<NoData>> BookAPI::clearBook(const QString &uid, qint64 bookId, qint64 start, qint64 end)
{
    return postRequest(CommonRequest::toUser(QStringLiteral("data"), QStringLiteral("clearbook"), uid)
                           .bookId(bookId)
                           .param(QStringLiteral("start"), start)
                           .param(QStringLiteral("end"), end),
                       EmptyParser());
}

QCoro::Task<APIResult<QList<BookType>>> BookAPI::typeList()
{
    return postRequest(CommonRequest::to(kBook, QStringLiteral("typeList")), BookTypeListParser());
}

QCoro::Task<APIResult<QList<QString>>> BookAPI::coverList()
{
    return postRequest(CommonRequest::to(QStringLiteral("settings"), QStringLiteral("headimages")),
                       StringListParser());
}

QCoro::Task<APIResult<QList<Category>>> CategoryAPI::list(const QString &uid, std::optional<qint64> bookId,
                                                          qint64 type)
{
    CommonRequest r = CommonRequest::toUser(kCate, QStringLiteral("listv2"), uid);
    r.param(QStringLiteral("bookid"), bookId);
    if (type != -1)
        r.type(type);
    return postRequest(r, CateListParser());
}

QCoro::Task<APIResult<Category>> CategoryAPI::submit(const QString &uid, std::optional<qint64> bookId,
                                                     qint64 parentId, qint64 cateId, const QString &name,
                                                     const std::optional<QString> &icon, qint64 type)
{
    CommonRequest r = CommonRequest::toUser(kCate, QStringLiteral("submitv2"), uid);
    r.value(name);
    r.type(type);
    r.param(QStringLiteral("icon"), icon); // no icon chosen: no field
    r.param(QStringLiteral("bookid"), bookId);
    if (cateId > 0)
        r.dataId(cateId);
    if (parentId > 0)
        r.param(QStringLiteral("parentid"), parentId);
    return postRequest(r, CategoryParser());
}

QCoro::Task<APIResult<QList<Category>>>
CategoryAPI::submitMultiple(const QString &uid, std::optional<qint64> bookId, qint64 parentId,
                            const QList<CategoryIcon> &icons, qint64 type)
{
    Json arr = Json::array();
    for (const CategoryIcon &i : icons)
        arr.push_back(i.toJson());
    CommonRequest r = CommonRequest::toUser(kCate, QStringLiteral("submitmultiple"), uid);
    r.value(dump(arr));
    r.type(type);
    r.param(QStringLiteral("bookid"), bookId);
    if (parentId > 0)
        r.param(QStringLiteral("parentid"), parentId);
    return postRequest(r, CateListParser());
}

QCoro::Task<APIResult<NoData>> CategoryAPI::deleteCategory(const QString &uid, qint64 cateId,
                                                           qint64 newCateId)
{
    CommonRequest r = CommonRequest::toUser(kCate, QStringLiteral("delete"), uid);
    r.dataId(cateId);
    if (newCateId > 0)
        r.param(QStringLiteral("newcateid"), newCateId);
    return postRequest(r, EmptyParser());
}

QCoro::Task<APIResult<qint64>> CategoryAPI::deleteCheck(const QString &uid, qint64 cateId)
{
    return postRequest(CommonRequest::toUser(kCate, QStringLiteral("deletecheck"), uid).dataId(cateId),
                       IntValueParser());
}

QCoro::Task<APIResult<Category>> CategoryAPI::moveSubCategory(const QString &uid, qint64 cateId,
                                                              qint64 parentId)
{
    return postRequest(CommonRequest::toUser(kCate, QStringLiteral("movesubcate"), uid)
                           .dataId(cateId)
                           .param(QStringLiteral("parentid"), parentId),
                       CategoryParser());
}

QCoro::Task<APIResult<Category>> CategoryAPI::changeLevel(const QString &uid, qint64 cateId, qint64 parentId)
{
    CommonRequest r = CommonRequest::toUser(kCate, QStringLiteral("changelevel"), uid);
    r.dataId(cateId);
    if (parentId > 0)
        r.param(QStringLiteral("parentid"), parentId);
    return postRequest(r, CategoryParser());
}

QCoro::Task<APIResult<NoData>> CategoryAPI::reorder(const QString &uid, const QString &orderJson)
{
    return postRequest(CommonRequest::toUser(kCate, QStringLiteral("reorder2"), uid).value(orderJson),
                       EmptyParser());
}

QCoro::Task<APIResult<QList<CategoryIcon>>> CategoryAPI::iconList()
{
    return postRequest(CommonRequest::to(kCate, QStringLiteral("iconlist")), CateIconListParser());
}

QCoro::Task<APIResult<BudgetSet>> BudgetAPI::list(const QString &uid, qint64 bookId,
                                                  const DateFilter &dateFilter,
                                                  const std::optional<QString> &range)
{
    return postRequest(CommonRequest::toUser(QStringLiteral("budget"), QStringLiteral("list"), uid)
                           .bookId(bookId)
                           .param(QStringLiteral("flts"), BaseFilter::buildFilterParams({&dateFilter}))
                           .param(QStringLiteral("range"), range),
                       BudgetSetParser());
}

QCoro::Task<APIResult<BudgetSet>> BudgetAPI::submit(const QString &uid, qint64 bookId,
                                                    const DateFilter &dateFilter,
                                                    const std::optional<QString> &range,
                                                    const QList<UserBudget> &budgets,
                                                    const QList<qint64> &deletedIds)
{
    Json changes = Json::array();
    for (const UserBudget &b : budgets)
        changes.push_back(b.toJson());
    CommonRequest r = CommonRequest::toUser(QStringLiteral("budget"), QStringLiteral("submit"), uid);
    r.bookId(bookId);
    r.param(QStringLiteral("flts"), BaseFilter::buildFilterParams({&dateFilter}));
    r.param(QStringLiteral("changelist"), dump(changes));
    if (!deletedIds.isEmpty()) {
        Json ids = Json::array();
        for (qint64 id : deletedIds)
            ids.push_back(id);
        r.param(QStringLiteral("dellist"), dump(ids));
    }
    if (range && !range->isEmpty())
        r.param(QStringLiteral("range"), *range);
    return postRequest(r, BudgetSetParser());
}

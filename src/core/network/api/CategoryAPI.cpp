/*
 * Builds the requests that read, edit, move, delete and order categories. Methods with optional
 * parts fill a local CommonRequest step by step and add a field only when its argument counts as
 * set; the others chain everything in one expression. For most ids "set" means greater than zero,
 * while the book id is a std::optional that is passed on as it is.
 */
#include "core/network/api/CategoryAPI.h"

#include "core/network/CommonRequest.h"

using Json = nlohmann::ordered_json;

namespace {
using json_utils::dump;
const QString kCate = QStringLiteral("category");
} // namespace

QCoro::Task<APIResult<QList<Category>>> CategoryAPI::list(const QString &uid, std::optional<qint64> bookId,
                                                          qint64 type)
{
    CommonRequest r = CommonRequest::toUser(kCate, QStringLiteral("listv2"), uid);
    r.param(QStringLiteral("bookid"), bookId);
    // Only -1 suppresses the field; type 0 is a real value and is sent.
    if (type != -1)
        r.type(type);
    // The answer replaces the stored categories of the book.
    return postRequest(r, RequiredList<CateListParser>());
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
    // With cateId 0 or -1 no data id is sent, so the request names no existing category. An id of
    // 15 would be sent as the category being submitted.
    if (cateId > 0)
        r.dataId(cateId);
    // Zero or a negative parentId means no parent, and the field is dropped instead of being sent
    // as 0.
    if (parentId > 0)
        r.param(QStringLiteral("parentid"), parentId);
    return postRequest(r, CategoryParser());
}

QCoro::Task<APIResult<QList<Category>>>
CategoryAPI::submitMultiple(const QString &uid, std::optional<qint64> bookId, qint64 parentId,
                            const QList<CategoryIcon> &icons, qint64 type)
{
    // The explicit array keeps the value an empty JSON array when no icons are given.
    Json arr = Json::array();
    for (const CategoryIcon &i : icons)
        arr.push_back(i.toJson());
    CommonRequest r = CommonRequest::toUser(kCate, QStringLiteral("submitmultiple"), uid);
    r.value(dump(arr));
    // Type, book and parent are sent once and so apply to the whole batch, not to single icons.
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
    // The replacement category is optional: with newCateId 0 or below, the request names only the
    // category to delete.
    if (newCateId > 0)
        r.param(QStringLiteral("newcateid"), newCateId);
    return postRequest(r, EmptyParser());
}

QCoro::Task<APIResult<qint64>> CategoryAPI::deleteCheck(const QString &uid, qint64 cateId)
{
    // Yields the integer from the server's answer unchanged; deleteCategory does not call this
    // itself, so any check beforehand is up to the caller.
    return postRequest(CommonRequest::toUser(kCate, QStringLiteral("deletecheck"), uid).dataId(cateId),
                       IntValueParser());
}

QCoro::Task<APIResult<Category>> CategoryAPI::moveSubCategory(const QString &uid, qint64 cateId,
                                                              qint64 parentId)
{
    // parentid is always sent here, even when it is 0, in contrast to changeLevel, so the caller
    // must pass a real parent.
    return postRequest(CommonRequest::toUser(kCate, QStringLiteral("movesubcate"), uid)
                           .dataId(cateId)
                           .param(QStringLiteral("parentid"), parentId),
                       CategoryParser());
}

QCoro::Task<APIResult<Category>> CategoryAPI::changeLevel(const QString &uid, qint64 cateId, qint64 parentId)
{
    CommonRequest r = CommonRequest::toUser(kCate, QStringLiteral("changelevel"), uid);
    r.dataId(cateId);
    // Leaving parentid out is a valid form of this request: parentId 8 sends the field, while 0 or
    // -1 sends only the category id.
    if (parentId > 0)
        r.param(QStringLiteral("parentid"), parentId);
    return postRequest(r, CategoryParser());
}

QCoro::Task<APIResult<NoData>> CategoryAPI::reorder(const QString &uid, const QString &orderJson)
{
    // orderJson is forwarded as written by the caller; its structure is not checked.
    return postRequest(CommonRequest::toUser(kCate, QStringLiteral("reorder2"), uid).value(orderJson),
                       EmptyParser());
}

QCoro::Task<APIResult<QList<CategoryIcon>>> CategoryAPI::iconList()
{
    return postRequest(CommonRequest::to(kCate, QStringLiteral("iconlist")), CateIconListParser());
}

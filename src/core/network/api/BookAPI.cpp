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
    CommonRequest r;
    r.path(kBook, QStringLiteral("list"));
    r.userId(uid);
    r.type(visibility);
    co_return co_await r.post(BookListParser());
}

QCoro::Task<APIResult<Book>> BookAPI::submit(const QString &uid, const Json &book)
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("submit"));
    r.userId(uid);
    r.value(dump(book));
    co_return co_await r.post(BookParser());
}

QCoro::Task<APIResult<Book>> BookAPI::copy(const QString &uid, qint64 bookId)
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("copy"));
    r.userId(uid);
    r.value(QString::number(bookId));
    co_return co_await r.post(BookParser());
}

QCoro::Task<APIResult<NoData>> BookAPI::deleteBook(const QString &uid, qint64 bookId)
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("delete"));
    r.userId(uid);
    r.bookId(bookId);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<NoData>> BookAPI::changeVisible(const QString &uid, qint64 bookId)
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("visible"));
    r.userId(uid);
    r.bookId(bookId);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<QList<BookMember>>> BookAPI::members(const QString &uid, qint64 bookId)
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("members"));
    r.userId(uid);
    r.bookId(bookId);
    co_return co_await r.post(BookMemberListParser());
}

QCoro::Task<APIResult<NoData>> BookAPI::removeMember(const QString &uid, qint64 bookId, const QString &memberId)
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("quit"));
    r.userId(uid);
    r.bookId(bookId);
    r.value(memberId);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<QString>> BookAPI::getInviteCode(const QString &uid, qint64 bookId)
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("invitecode"));
    r.userId(uid);
    r.bookId(bookId);
    co_return co_await r.post(StringValueParser());
}

QCoro::Task<APIResult<Book>> BookAPI::getBookInfoByCode(const QString &uid, const QString &code)
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("infobycode"));
    r.userId(uid);
    r.value(code);
    co_return co_await r.post(BookParser());
}

QCoro::Task<APIResult<Book>> BookAPI::joinBookByCode(const QString &uid, const QString &code)
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("addbycode"));
    r.userId(uid);
    r.value(code);
    co_return co_await r.post(BookParser());
}

QCoro::Task<APIResult<NoData>> BookAPI::clearBook(const QString &uid, qint64 bookId, qint64 start, qint64 end)
{
    CommonRequest r;
    r.path(QStringLiteral("data"), QStringLiteral("clearbook"));
    r.userId(uid);
    r.bookId(bookId);
    r.param(QStringLiteral("start"), start);
    r.param(QStringLiteral("end"), end);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<QList<BookType>>> BookAPI::typeList()
{
    CommonRequest r;
    r.path(kBook, QStringLiteral("typeList"));
    co_return co_await r.post(BookTypeListParser());
}

QCoro::Task<APIResult<QList<QString>>> BookAPI::coverList()
{
    CommonRequest r;
    r.path(QStringLiteral("settings"), QStringLiteral("headimages"));
    co_return co_await r.post(StringListParser());
}

QCoro::Task<APIResult<QList<Category>>> CategoryAPI::list(const QString &uid, std::optional<qint64> bookId,
                                                          qint64 type)
{
    CommonRequest r;
    r.path(kCate, QStringLiteral("listv2"));
    r.userId(uid);
    r.param(QStringLiteral("bookid"), bookId);
    if (type != -1)
        r.type(type);
    co_return co_await r.post(CateListParser());
}

QCoro::Task<APIResult<Category>> CategoryAPI::submit(const QString &uid, std::optional<qint64> bookId,
                                                     qint64 parentId, qint64 cateId, const QString &name,
                                                     const QString &icon, qint64 type)
{
    CommonRequest r;
    r.path(kCate, QStringLiteral("submitv2"));
    r.userId(uid);
    r.value(name);
    r.type(type);
    r.param(QStringLiteral("icon"), icon);
    r.param(QStringLiteral("bookid"), bookId);
    if (cateId > 0)
        r.dataId(cateId);
    if (parentId > 0)
        r.param(QStringLiteral("parentid"), parentId);
    co_return co_await r.post(CategoryParser());
}

QCoro::Task<APIResult<QList<Category>>> CategoryAPI::submitMultiple(const QString &uid, std::optional<qint64> bookId,
                                                                    qint64 parentId, const QList<CategoryIcon> &icons,
                                                                    qint64 type)
{
    Json arr = Json::array();
    for (const CategoryIcon &i : icons)
        arr.push_back(i.toJson());
    CommonRequest r;
    r.path(kCate, QStringLiteral("submitmultiple"));
    r.userId(uid);
    r.value(dump(arr));
    r.type(type);
    r.param(QStringLiteral("bookid"), bookId);
    if (parentId > 0)
        r.param(QStringLiteral("parentid"), parentId);
    co_return co_await r.post(CateListParser());
}

QCoro::Task<APIResult<NoData>> CategoryAPI::deleteCategory(const QString &uid, qint64 cateId, qint64 newCateId)
{
    CommonRequest r;
    r.path(kCate, QStringLiteral("delete"));
    r.userId(uid);
    r.dataId(cateId);
    if (newCateId > 0)
        r.param(QStringLiteral("newcateid"), newCateId);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<qint64>> CategoryAPI::deleteCheck(const QString &uid, qint64 cateId)
{
    CommonRequest r;
    r.path(kCate, QStringLiteral("deletecheck"));
    r.userId(uid);
    r.dataId(cateId);
    co_return co_await r.post(IntValueParser());
}

QCoro::Task<APIResult<Category>> CategoryAPI::moveSubCategory(const QString &uid, qint64 cateId, qint64 parentId)
{
    CommonRequest r;
    r.path(kCate, QStringLiteral("movesubcate"));
    r.userId(uid);
    r.dataId(cateId);
    r.param(QStringLiteral("parentid"), parentId);
    co_return co_await r.post(CategoryParser());
}

QCoro::Task<APIResult<Category>> CategoryAPI::changeLevel(const QString &uid, qint64 cateId, qint64 parentId)
{
    CommonRequest r;
    r.path(kCate, QStringLiteral("changelevel"));
    r.userId(uid);
    r.dataId(cateId);
    if (parentId > 0)
        r.param(QStringLiteral("parentid"), parentId);
    co_return co_await r.post(CategoryParser());
}

QCoro::Task<APIResult<NoData>> CategoryAPI::reorder(const QString &uid, const QString &orderJson)
{
    CommonRequest r;
    r.path(kCate, QStringLiteral("reorder2"));
    r.userId(uid);
    r.value(orderJson);
    co_return co_await r.post(EmptyParser());
}

QCoro::Task<APIResult<QList<CategoryIcon>>> CategoryAPI::iconList()
{
    CommonRequest r;
    r.path(kCate, QStringLiteral("iconlist"));
    co_return co_await r.post(CateIconListParser());
}

QCoro::Task<APIResult<BudgetSet>> BudgetAPI::list(const QString &uid, qint64 bookId, const DateFilter &dateFilter,
                                                  const std::optional<QString> &range)
{
    CommonRequest r;
    r.path(QStringLiteral("budget"), QStringLiteral("list"));
    r.userId(uid);
    r.bookId(bookId);
    r.param(QStringLiteral("flts"), BaseFilter::buildFilterParams({&dateFilter}));
    r.param(QStringLiteral("range"), range);
    co_return co_await r.post(BudgetSetParser());
}

QCoro::Task<APIResult<BudgetSet>> BudgetAPI::submit(const QString &uid, qint64 bookId, const DateFilter &dateFilter,
                                                    const std::optional<QString> &range,
                                                    const QList<UserBudget> &budgets, const QList<qint64> &deletedIds)
{
    Json changes = Json::array();
    for (const UserBudget &b : budgets)
        changes.push_back(b.toJson());
    CommonRequest r;
    r.path(QStringLiteral("budget"), QStringLiteral("submit"));
    r.userId(uid);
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
    co_return co_await r.post(BudgetSetParser());
}

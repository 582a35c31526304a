#include "ui/category/ManagePresenter.h"

#include "core/Guarded.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/api/CategoryAPI.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "ui/bill/EditorData.h"
#include "ui/common/LocalWriteTexts.h"
#include "utils/logger.h"

#include <QHash>
#include <algorithm>

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Rows of the local default book are found by their owner: a server row without one, and every
// row had while nobody is logged in (the server's default categories), is given the owner it is
// read back by.
Category owned(Category c)
{
    if (c.bookId.value_or(-1) == -1
        && (c.userid.value_or(QString()).isEmpty() || ManagePresenter::requestUid().isEmpty()))
        c.userid = ManagePresenter::owner();
    if (c.subList)
        for (Category &child : *c.subList)
            child = owned(child);
    return c;
}

QList<Category> ownedList(const QList<Category> &list)
{
    QList<Category> out;
    out.reserve(list.size());
    for (const Category &c : list)
        out.append(owned(c));
    return out;
}

} // namespace

QString ManagePresenter::owner()
{
    const QString uid = editor_data::userId();
    return uid.isEmpty() ? QString::fromLatin1(kLocalOwner) : uid;
}

QString ManagePresenter::requestUid()
{
    return editor_data::userId();
}

QList<Category> ManagePresenter::loadList(std::optional<qint64> bookId, qint64 type)
{
    return guarded("category", "loadList",
                   [&] { return CategoryDao().getListByType(owner(), bookId.value_or(-1), type); }, QList<Category>());
}

void ManagePresenter::saveList(const QList<Category> &list, qint64 type, bool replaceAll)
{
    CategoryDao().saveNewList(owner(), ownedList(list), type, replaceAll);
}

std::optional<Category> ManagePresenter::find(qint64 id)
{
    return guarded(
        "category", "find", [&] { return CategoryDao().findById(QVariant(id)); }, std::optional<Category>());
}

QList<Category> ManagePresenter::loadSubList(std::optional<qint64> bookId, qint64 parentId)
{
    // Read as the list tab reads the parent's children: a sort must hold them all, or the order
    // sent leaves out the children other members added.
    return guarded(
        "category", "loadSubList",
        [&] { return CategoryDao().getSubListOfBook(owner(), bookId.value_or(-1), parentId); },
        QList<Category>());
}

bool ManagePresenter::needRefresh(std::optional<qint64> bookId, qint64 type)
{
    return functions::isExpired(KVKeys::getCategoryRefreshTime(bookId.value_or(-1), int(type)), kRefreshIntervalMs);
}

QList<Category> ManagePresenter::nest(const QList<Category> &list, qint64 type)
{
    QList<Category> flat;
    for (const Category &c : list) {
        if (c.type.value_or(-1) != type)
            continue;
        Category parent = c;
        parent.subList.reset();
        flat.append(parent);
        if (c.subList)
            for (const Category &child : *c.subList)
                if (child.type.value_or(-1) == type)
                    flat.append(child);
    }
    QList<Category> parents = Category::nestList(flat);
    auto bySortThenId = [](const Category &a, const Category &b) {
        if (a.sort.value_or(0) != b.sort.value_or(0))
            return a.sort.value_or(0) < b.sort.value_or(0);
        return a.id.value_or(0) < b.id.value_or(0);
    };
    std::stable_sort(parents.begin(), parents.end(), bySortThenId);
    for (Category &p : parents)
        if (p.subList)
            std::stable_sort(p.subList->begin(), p.subList->end(), bySortThenId);
    return parents;
}

QCoro::Task<QPair<QList<Category>, QList<Category>>> ManagePresenter::refresh(std::optional<qint64> bookId, qint64 type)
{
    const QString uid = requestUid();
    const APIResult<QList<Category>> r = co_await CategoryAPI().list(uid, bookId, type);
    if (!r.isSuccess())
        co_return QPair<QList<Category>, QList<Category>>();
    if (requestUid() != uid) {
        // Logged out (or in as someone else) while the request ran: these categories are not the
        // current user's, neither to store nor to stamp.
        logger::d(QStringLiteral("categories of the server dropped: the session changed"));
        co_return QPair<QList<Category>, QList<Category>>();
    }
    const QList<Category> all = r.data.value_or(QList<Category>());
    QList<Category> kinds[2] = {nest(all, 0), nest(all, 1)};
    QList<Category> stored[2];
    try {
        // Both kinds replace the stored ones together, or neither does.
        Savepoint scope;
        for (int t = 0; t < 2; ++t)
            if (!kinds[t].isEmpty())
                saveList(kinds[t], t, true);
        scope.release();
        for (int t = 0; t < 2; ++t)
            if (!kinds[t].isEmpty())
                stored[t] = loadList(bookId, t);
    } catch (const std::exception &e) {
        // The stored lists stay as they were; the pages keep showing them.
        logger::w(QStringLiteral("categories of the server not stored: ") + errorText(e));
    }
    const qint64 book = bookId.value_or(-1);
    if (type == -1 || type == 0)
        functions::recordExpire(KVKeys::getCategoryRefreshTime(book, 0));
    if (type == -1 || type == 1)
        functions::recordExpire(KVKeys::getCategoryRefreshTime(book, 1));
    co_return QPair<QList<Category>, QList<Category>>(stored[0], stored[1]);
}

QCoro::Task<bool> ManagePresenter::reOrder(QList<Category> &list, qint64 type, bool replaceAll)
{
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (int i = 0; i < list.size(); ++i) {
        list[i].sort = i;
        ids.push_back(list[i].id.value_or(0));
    }
    const QList<Category> sent = list;  // the caller's list may change while the request runs
    const APIResult<NoData> r = co_await CategoryAPI().reorder(requestUid(), QString::fromStdString(ids.dump()));
    if (!r.isSuccess())
        co_return false;
    try {
        if (!sent.isEmpty())
            saveList(sent, type, replaceAll);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("new category order not stored: ") + errorText(e));
        co_return false;
    }
    EventBus::instance().sendEvent(QStringLiteral("category.reorder"), type);
    co_return true;
}

bool ManagePresenter::storeChanged(const std::optional<Category> &returned, qint64 type)
{
    if (!returned || !returned->id) {
        logger::d(QStringLiteral("category reply without a category"));
        functions::toast(QStringLiteral("数据格式错误，请稍后重试"));
        return false;
    }
    Category c = owned(*returned);
    c.subList.reset();
    try {
        if (!CategoryDao().insertOrReplace(c))
            return false;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("changed category not stored: ") + errorText(e));
        return false;
    }
    EventBus::instance().sendEvent(QStringLiteral("category.update"), c.type.value_or(type));
    return true;
}

QCoro::Task<bool> ManagePresenter::submit(std::optional<qint64> bookId, qint64 parentId, qint64 id,
                                          const QString &name, const std::optional<QString> &icon, qint64 type)
{
    const APIResult<Category> r =
        co_await CategoryAPI().submit(requestUid(), bookId, parentId, id, name, icon, type);
    if (!r.isSuccess())
        co_return false;
    co_return storeChanged(r.data, type);
}

QCoro::Task<ManagePresenter::MultipleResult> ManagePresenter::submitMultiple(std::optional<qint64> bookId,
                                                                             qint64 parentId,
                                                                             const QList<CategoryIcon> &icons,
                                                                             qint64 type)
{
    QList<CategoryIcon> items;
    for (const CategoryIcon &i : icons)
        if (!i.isGroup())
            items.append(i);
    const APIResult<QList<Category>> r =
        co_await CategoryAPI().submitMultiple(requestUid(), bookId, parentId, items, type);
    MultipleResult out;
    if (!r.isSuccess())
        co_return out;
    if (r.data) {
        try {
            CategoryDao().saveAll(ownedList(*r.data));
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("new categories not stored: ") + errorText(e));
            co_return out;
        }
    }
    out.success = true;
    // The lists that show a type reload on its event: announce the type the new categories were
    // stored with, which for children is their parent's, whatever the request said.
    QList<qint64> types;
    for (const Category &c : r.data.value_or(QList<Category>()))
        if (c.type && !types.contains(*c.type))
            types.append(*c.type);
    if (types.isEmpty())
        types.append(type);
    for (qint64 t : types)
        EventBus::instance().sendEvent(QStringLiteral("category.reorder"), t);
    if (r.json && r.json->is_object()) {
        auto it = r.json->find("repeats");
        if (it != r.json->end() && !it->is_null())
            out.repeats = *it;
    }
    co_return out;
}

QCoro::Task<std::optional<qint64>> ManagePresenter::deleteCheck(qint64 cateId)
{
    const APIResult<qint64> r = co_await CategoryAPI().deleteCheck(requestUid(), cateId);
    if (!r.isSuccess() || !r.data || *r.data < 0)
        co_return std::nullopt;
    // A reply without its count is no answer: "no count" must never read as "no bills".
    if (!r.json || !r.json->is_object() || !r.json->contains("v") || !(*r.json)["v"].is_number_integer())
        co_return std::nullopt;
    // The server cannot count bills that are still waiting here to be sent.
    try {
        co_return *r.data + BillDao().countPendingByCategory(cateId);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("pending bills of the category not counted: ") + errorText(e));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> ManagePresenter::deleteCategory(qint64 cateId, qint64 newCateId, qint64 type)
{
    const APIResult<NoData> r = co_await CategoryAPI().deleteCategory(requestUid(), cateId, newCateId);
    if (!r.isSuccess())
        co_return false;
    // The server has deleted it and moved its bills: the local copy follows as far as it can.
    try {
        Savepoint scope;
        CategoryDao().deleteById(cateId);
        DbRow values = DbRow::object();
        values["cateid"] = newCateId > 0 ? newCateId : qint64(-1);
        const int moved = BillDao().updateFieldsBy({QStringLiteral("cateid")}, {cateId}, values);
        scope.release();
        logger::d(QStringLiteral("==========更改账单的分类ID，数量 ") + QString::number(moved));
    } catch (const std::exception &e) {
        // The server has deleted it: deleting again would fail there, so the deletion stands and
        // the user learns that this device is behind until the next refresh.
        logger::w(QStringLiteral("deleted category not removed locally: ") + errorText(e));
        functions::toastError(local_write_texts::serverDoneLocalFailed());
    }
    EventBus::instance().sendEvent(QStringLiteral("category.delete"), QVariantList{cateId, type});
    co_return true;
}

QCoro::Task<bool> ManagePresenter::changeLevel(const Category &category, qint64 newParentId)
{
    const APIResult<Category> r =
        co_await CategoryAPI().changeLevel(requestUid(), category.id.value_or(0), newParentId);
    if (!r.isSuccess())
        co_return false;
    co_return storeChanged(r.data, category.type.value_or(0));
}

QCoro::Task<bool> ManagePresenter::moveSubCategory(const Category &child, qint64 newParentId)
{
    const APIResult<Category> r =
        co_await CategoryAPI().moveSubCategory(requestUid(), child.id.value_or(0), newParentId);
    if (!r.isSuccess())
        co_return false;
    co_return storeChanged(r.data, child.type.value_or(0));
}

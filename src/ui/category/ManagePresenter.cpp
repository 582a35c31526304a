#include "ui/category/ManagePresenter.h"

#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/api/BookAPI.h"
#include "database/CategoryDao.h"
#include "ui/bill/EditorData.h"
#include "utils/logger.h"

#include <QHash>
#include <algorithm>

QList<Category> ManagePresenter::loadList(std::optional<qint64> bookId, qint64 type)
{
    return editor_data::loadCategories(bookId, type);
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
    const QString uid = editor_data::userId();
    const APIResult<QList<Category>> r = co_await CategoryAPI().list(uid, bookId, -1);
    if (!r.isSuccess())
        co_return QPair<QList<Category>, QList<Category>>();
    const QList<Category> all = r.data.value_or(QList<Category>());
    QList<Category> kinds[2] = {nest(all, 0), nest(all, 1)};
    QList<Category> stored[2];
    for (int t = 0; t < 2; ++t) {
        if (kinds[t].isEmpty())
            continue;
        try {
            CategoryDao().saveNewList(uid, kinds[t], t, true);
            stored[t] = loadList(bookId, t);
        } catch (const std::exception &e) {
            // The stored list stays as it was; the page keeps showing it.
            logger::d(QStringLiteral("categories of the server not stored: ") + QString::fromUtf8(e.what()));
        }
    }
    const qint64 book = bookId.value_or(-1);
    if (type == -1 || type == 0)
        functions::recordExpire(KVKeys::getCategoryRefreshTime(book, 0));
    if (type == -1 || type == 1)
        functions::recordExpire(KVKeys::getCategoryRefreshTime(book, 1));
    co_return QPair<QList<Category>, QList<Category>>(stored[0], stored[1]);
}

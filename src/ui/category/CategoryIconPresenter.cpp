/*
 * Serves the icon catalogue from the local cache or the server and turns the flat list into groups
 * for display. refresh() replaces the cache that getAll() reads, so both agree once a save has
 * succeeded.
 */
#include "ui/category/CategoryIconPresenter.h"

#include "core/Guarded.h"
#include "core/network/api/CategoryAPI.h"
#include "database/CategoryIconDao.h"
#include "utils/logger.h"

QList<CategoryIcon> CategoryIconPresenter::getAll()
{
    return guarded("category", "icons", [] { return CategoryIconDao().getAll(); }, QList<CategoryIcon>());
}

QCoro::Task<QList<CategoryIcon>> CategoryIconPresenter::refresh()
{
    const APIResult<QList<CategoryIcon>> r = co_await CategoryAPI().iconList();
    if (!r.isSuccess())
        co_return QList<CategoryIcon>();
    const QList<CategoryIcon> icons = r.data.value_or(QList<CategoryIcon>());
    // A failed save is only logged, so the caller still gets the icons just fetched.
    try {
        CategoryIconDao().saveNewList(icons);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("category icons not cached: ") + QString::fromUtf8(e.what()));
    }
    co_return icons;
}

namespace category_icons {

QList<CategoryIconGroup> group(const QList<CategoryIcon> &icons)
{
    QList<CategoryIconGroup> groups;
    for (const CategoryIcon &i : icons) {
        if (i.isGroup()) {
            groups.append(CategoryIconGroup{i, {}});
            continue;
        }
        // True only when the list begins with a plain icon; last() below needs a non-empty list.
        if (groups.isEmpty()) {
            CategoryIcon header;
            header.groupname = QStringLiteral("其他");
            groups.append(CategoryIconGroup{header, {}});
        }
        groups.last().icons.append(i);
    }
    return groups;
}

} // namespace category_icons

/*
 * Flattens a category tree into rows and hands the one clicked to the caller's callback. Local and
 * server lists both pass through filterList, so the same level and exclusion rules hold whichever
 * source fills the sheet.
 */
#include "ui/category/ChooseCategorySheetWidget.h"

#include "ui/category/CategoryItem.h"
#include "ui/category/ManagePresenter.h"

ChooseCategorySheetWidget::ChooseCategorySheetWidget(const Args &args, QWidget *parent)
    : AbsListSheet<Category>(Fields{args.title, args.subtitle, false}, std::nullopt, parent), m_args(args)
{
}

ChooseCategorySheetWidget *ChooseCategorySheetWidget::show(QWidget *context, const Args &args)
{
    auto *sheet = new ChooseCategorySheetWidget(args);
    base::showSheet(context, sheet);
    return sheet;
}

QList<Category> ChooseCategorySheetWidget::filterList(const QList<Category> &tree, int levels,
                                                      const QList<qint64> &excludedIds)
{
    QList<Category> rows;
    for (const Category &c : tree) {
        if (!excludedIds.contains(c.id.value_or(0))) {
            Category row = c;
            rows.append(row);
        }
        // Tested apart from the parent's own exclusion: with levels 2 and excludedIds {5}, parent
        // 5 is dropped but its children 6 and 7 are still listed.
        if (levels == 2 && c.isParent() && c.subList)
            for (const Category &child : *c.subList)
                if (!excludedIds.contains(child.id.value_or(0)))
                    rows.append(child);
    }
    return rows;
}

QCoro::Task<QList<Category>> ChooseCategorySheetWidget::loadFromDB()
{
    co_return filterList(ManagePresenter::loadList(m_args.bookId, m_args.type), m_args.levels, m_args.excludedIds);
}

QCoro::Task<bool> ChooseCategorySheetWidget::needRefresh(const QList<Category> &local)
{
    // The list arrives already filtered, so stored categories that are all excluded count as empty
    // too.
    co_return local.isEmpty();
}

QCoro::Task<std::optional<QList<Category>>> ChooseCategorySheetWidget::loadFromAPI()
{
    // The sheet may be closed (and gone) when the answer comes: nothing of it is read after.
    const qint64 type = m_args.type;
    const int levels = m_args.levels;
    const QList<qint64> excluded = m_args.excludedIds;
    const QPair<QList<Category>, QList<Category>> lists =
        co_await ManagePresenter::refresh(m_args.bookId, type);
    // The pair holds type 0 first and type 1 second. After a failed request both are empty, so the
    // result is an empty list, not nullopt.
    co_return filterList(type == 0 ? lists.first : lists.second, levels, excluded);
}

QWidget *ChooseCategorySheetWidget::buildItem(const Category &item, int)
{
    auto *row = new CategoryChooseRow(item);
    // Copied so that the click handler reads nothing from the sheet.
    const auto onSelect = m_args.onSelect;
    connect(row, &QAbstractButton::clicked, row, [onSelect, item] {
        if (onSelect)
            onSelect(item);
    });
    return row;
}

/*
 * Reads and replaces the stored icon catalogue. A row that does not parse is logged and left out,
 * so one bad row does not hide the others.
 */
#include "database/CategoryIconDao.h"

std::optional<CategoryIcon> CategoryIconDao::parseFromDB(const DbRow &row) const
{
    try {
        return CategoryIcon::fromJson(row);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("category icon row rejected: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QList<CategoryIcon> CategoryIconDao::getAll() const
{
    QList<CategoryIcon> out;
    for (const DbRow &row : access().query(std::nullopt, {})) {
        if (row.empty())
            continue;
        if (std::optional<CategoryIcon> icon = parseFromDB(row))
            out.append(*icon);
    }
    return out;
}

void CategoryIconDao::saveNewList(const QList<CategoryIcon> &icons) const
{
    Savepoint scope;
    deleteAll();
    saveAll(icons);
    // Reached only when neither the deletion nor the storing threw.
    scope.release();
}

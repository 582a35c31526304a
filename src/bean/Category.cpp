/*
 * Reads and writes categories and arranges them in a tree of two levels. A parent has level 1 and
 * NON_PARENT_ID as its parent, a child has level 2 and names its parent's id. Children arrive
 * either nested under "sublist" or as rows of a flat list, which nestList groups through
 * addSubCategory.
 */
#include "bean/Category.h"

#include <QHash>

using namespace json_utils;

std::optional<Category> Category::fromJson(const Json &m)
{
    if (!m.is_object() || m.empty() || !m.contains("id"))
        return std::nullopt;
    Category c;
    if (hasKey(m, "sublist")) {
        std::vector<Category> subs;
        if (const Json *list = value(m, "sublist")) {
            if (!list->is_array())
                throw TypeError("\"sublist\": expected a list");
            for (const Json &item : *list) {
                // Recursion reads each child by the same rules, so an entry without an id is left
                // out.
                if (auto sub = Category::fromJson(item))
                    subs.push_back(std::move(*sub));
            }
        }
        c.subList = std::move(subs);
    }
    c.bookId = optIntOrText(m, "bookid").value_or(-1);
    c.id = optInt(m, "id");
    c.type = optInt(m, "type");
    c.sort = optInt(m, "sort");
    c.name = optStr(m, "name");
    c.icon = optStr(m, "icon");
    c.userid = optStr(m, "userid");
    c.editable = optInt(m, "editable").value_or(1);
    // The defaults for parentid and level apply only when the key is missing; a key that is there
    // keeps whatever optInt returns.
    c.parentid = hasKey(m, "parentid") ? optInt(m, "parentid") : std::optional<qint64>(NON_PARENT_ID);
    c.level = hasKey(m, "level") ? optInt(m, "level") : std::optional<qint64>(1);
    return c;
}

// The children are not written, so each category stands as a flat row.
Json Category::toJson() const
{
    Json m = Json::object();
    m["id"] = j(id);
    m["name"] = j(name);
    m["type"] = j(type);
    m["sort"] = j(sort);
    m["icon"] = j(icon);
    m["userid"] = j(userid);
    m["parentid"] = j(parentid);
    m["editable"] = j(editable);
    m["level"] = j(level);
    m["bookid"] = j(bookId);
    return m;
}

bool Category::isParent() const
{
    return level == 1 && parentid == NON_PARENT_ID;
}

// Refuses, with false, a child whose level is not 2 or whose parent id is below 1. It does not
// check that the child names this very category; nestList ensures that by its lookup.
bool Category::addSubCategory(const Category &sub)
{
    if (!isParent() || sub.level != 2 || !sub.parentid || *sub.parentid < 1)
        return false;
    if (!subList)
        subList.emplace();
    subList->push_back(sub);
    return true;
}

QList<Category> Category::nestList(const QList<Category> &flat)
{
    QList<Category> parents;
    // Maps a parent's id to its position in the result, which stays valid while the list grows.
    QHash<qint64, qsizetype> at;
    for (const Category &c : flat) {
        const bool parent = c.level.value_or(1) == 1 && c.parentid.value_or(NON_PARENT_ID) == NON_PARENT_ID;
        // When two parents share an id, the first is kept and the later one dropped.
        if (parent && c.id && !at.contains(*c.id)) {
            at.insert(*c.id, parents.size());
            parents.append(c);
        }
    }
    // A second pass, so that a child may stand before its parent in the flat list.
    for (const Category &c : flat) {
        if (c.level.value_or(1) != 2 || !c.parentid)
            continue;
        // A child whose parent is not in the list is left out.
        if (auto it = at.constFind(*c.parentid); it != at.constEnd())
            parents[*it].addSubCategory(c);
    }
    return parents;
}

// Gives 0 for a category that is not a parent, even if it holds a list.
int Category::getSubListCount() const
{
    if (!isParent() || !subList)
        return 0;
    return int(subList->size());
}

QString Category::toString() const
{
    return QStringLiteral("id=") + optText(id) + QStringLiteral(";name=") + optText(name)
        + QStringLiteral(";level=") + optText(level) + QStringLiteral(";parent_id=") + optText(parentid)
        + QStringLiteral(";sort=") + optText(sort) + QStringLiteral(";bookid=") + optText(bookId)
        + QStringLiteral(";type=") + optText(type);
}


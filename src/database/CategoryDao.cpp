/*
 * Reads and writes categories as a two-level tree that is stored as flat rows, where a level 2 row
 * names its parent through parentid. Reads turn rows into Category records through parseFromDB and
 * either nest them under their parents or return one parent's children in sort order. Writes go
 * the other way: saveNewList optionally clears the old rows, then saveTree flattens the parents
 * and their children for saveAll. Book id -1 selects by user as well as book, while other book ids
 * select by book alone.
 */
#include "database/CategoryDao.h"

#include "database/DbError.h"

#include <QSet>

std::optional<Category> CategoryDao::parseFromDB(const DbRow &row) const
{
    // A row that fromJson throws on becomes an empty optional, so one bad row is skipped and the
    // rest of a list still loads.
    try {
        return Category::fromJson(row);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("category row rejected: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QList<Category> CategoryDao::getListByType(const QString &userId, qint64 bookId, qint64 type) const
{
    // Many users can have rows under book -1, so those need the userid condition; in any other
    // book, rows stored under a different userid are returned too.
    const bool local = bookId == -1;
    const QString where = local ? QStringLiteral(" userid =? AND bookid=? AND type=? ")
                                : QStringLiteral(" bookid =? AND type=?");
    const QVariantList args = local ? QVariantList{userId, qint64(-1), type} : QVariantList{bookId, type};
    // Sorting by level first puts each parent into the list before its children are looked up; id
    // settles equal sort values.
    const DbRows rows = access().query(where, args, QStringLiteral(" level,sort,id"));
    QList<Category> parents;
    QHash<qint64, qsizetype> parentIndex;
    for (const DbRow &row : rows) {
        if (!row.is_object() || row.empty() || !row.contains("id"))
            continue;
        std::optional<Category> c = parseFromDB(row);
        if (!c)
            continue;
        const qint64 level = c->level.value_or(0);
        const qint64 parentId = c->parentid.value_or(0);
        if (level == 1 && parentId == Category::NON_PARENT_ID) {
            // Keeps the parent's position, not a pointer, because later appends may move the
            // list's elements.
            parentIndex.insert(c->id.value_or(0), parents.size());
            parents.append(*c);
        } else if (level == 2 && parentId > 0) {
            auto it = parentIndex.constFind(parentId);
            // A child whose parent was not among the rows read is left out without a log line.
            if (it != parentIndex.constEnd())
                parents[*it].addSubCategory(*c);
        } else {
            logger::w(QStringLiteral("==============WRONG CATEGORY:") + QString::fromStdString(row.dump()));
        }
    }
    return parents;
}

QList<Category> CategoryDao::getSubList(const QString &userId, qint64 parentId) const
{
    const DbRows rows = access().query(QStringLiteral(" userid =? AND parentid=? AND level=?"),
                                       {userId, parentId, qint64(2)}, QStringLiteral(" sort,id"));
    QList<Category> out;
    for (const DbRow &row : rows) {
        if (row.empty())
            continue;
        if (std::optional<Category> c = parseFromDB(row))
            out.append(*c);
    }
    return out;
}

QList<Category> CategoryDao::getSubListOfBook(const QString &userId, qint64 bookId, qint64 parentId) const
{
    const bool local = bookId == -1;
    const QString where = local ? QStringLiteral(" userid =? AND bookid=? AND parentid=? AND level=?")
                                : QStringLiteral(" bookid =? AND parentid=? AND level=?");
    const QVariantList args = local ? QVariantList{userId, qint64(-1), parentId, qint64(2)}
                                    : QVariantList{bookId, parentId, qint64(2)};
    QList<Category> out;
    for (const DbRow &row : access().query(where, args, QStringLiteral(" sort,id"))) {
        if (row.empty())
            continue;
        if (std::optional<Category> c = parseFromDB(row))
            out.append(*c);
    }
    return out;
}

QList<qint64> CategoryDao::getSubListIds(const QString &userId, qint64 parentId) const
{
    const DbRows rows = access().query(QStringLiteral(" userid =? AND parentid=? AND level=?"),
                                       {userId, parentId, qint64(2)}, QStringLiteral(" sort,id"), -1,
                                       QStringLiteral("id"));
    QList<qint64> ids;
    for (const DbRow &row : rows) {
        // Rows whose id is null or not an integer are skipped, as get would throw or convert.
        if (row["id"].is_number_integer())
            ids.append(row["id"].get<qint64>());
    }
    return ids;
}

void CategoryDao::saveNewList(const QString &userId, const QList<Category> &parents, qint64 type, bool replace) const
{
    // Groups the delete and the save: release is reached only when both have succeeded.
    Savepoint scope;
    if (replace) {
        // The book to clear is taken from the first parent, so an empty list must stop here,
        // before anything is deleted.
        if (parents.isEmpty())
            throw DbError(QStringLiteral("saveNewList: an empty list names no book; nothing was replaced"));
        // Only the first parent is asked, so with replace all parents must belong to one book; a
        // missing book id counts as -1.
        const qint64 bookId = parents.first().bookId.value_or(-1);
        if (bookId == -1)
            deleteAll(QStringList{"userid=?", "bookid=?", "type=?"}, {userId, qint64(-1), type}, false);
        else
            deleteAll(QStringList{"bookid=?", "type=?"}, {bookId, type}, false);
    }
    saveTree(parents);
    scope.release();
}

void CategoryDao::saveTree(const QList<Category> &parents) const
{
    // Each parent is followed directly by its children: A with a1 and a2, then B, gives A, a1, a2,
    // B.
    QList<Category> flat;
    for (const Category &parent : parents) {
        flat.append(parent);
        if (parent.subList) {
            for (const Category &child : *parent.subList)
                flat.append(child);
        }
    }
    saveAll(flat);
}

QHash<qint64, Category> CategoryDao::findByIds(const QList<qint64> &ids) const
{
    // Ids with no row, or with a row that does not parse, are simply absent from the result, so
    // callers must check before using an entry.
    QHash<qint64, Category> found;
    // Callers pass an id per bill or group: each distinct id is asked for once.
    QList<qint64> distinct;
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct.append(id);
        }
    }
    constexpr qsizetype kChunk = 500;  // well under SQLite's bound-parameter limit
    // For 1200 distinct ids this runs three queries, of 500, 500 and 200 ids; with no ids it runs
    // none, so IN is never given an empty list.
    for (qsizetype from = 0; from < distinct.size(); from += kChunk) {
        const QList<qint64> part = distinct.mid(from, kChunk);
        QStringList marks;
        QVariantList args;
        for (qint64 id : part) {
            marks << QStringLiteral("?");
            args << id;
        }
        const DbRows rows = access().query(QStringLiteral(" id IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                           args);
        for (const DbRow &row : rows) {
            std::optional<Category> c = parseFromDB(row);
            if (c && c->id)
                found.insert(*c->id, *c);
        }
    }
    return found;
}

/*
 * Moves unsent bills that belong to nobody from their own categories to the same-named ones of an
 * account. passToAccount first fetches and stores the account's categories for books that have
 * none locally, then adoptCategories matches against the stored tables and rewrites the bills'
 * cateid. Only the category changes: the bills still belong to nobody afterwards. A bill without a
 * match keeps the category it has.
 */
#include "core/sync/LoggedOutBills.h"

#include "core/network/api/CategoryAPI.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "utils/logger.h"

#include <QHash>
#include <QSet>

namespace logged_out_bills {
namespace {

struct Pending {
    qint64 id = 0;
    qint64 bookId = -1;
    qint64 cateId = 0;
};

// Nobody's owner: the empty text (a null text would be bound as NULL).
const QString kNobody = QStringLiteral("");

// The bills of nobody not sent yet that have a category.
QList<Pending> pendingBills()
{
    QList<Pending> out;
    const DbRows rows = TableAccess::rawQuery(
        QStringLiteral("user_bill"),
        QStringLiteral("SELECT id, bookid, cateid FROM user_bill WHERE userid=? AND status != 1 AND cateid > 0"),
        {kNobody});
    for (const DbRow &row : rows) {
        if (!row["id"].is_number_integer() || !row["cateid"].is_number_integer())
            continue;
        Pending p;
        p.id = row["id"].get<qint64>();
        p.cateId = row["cateid"].get<qint64>();
        // A bill with no integer book id is looked up under book -1 like any other book.
        p.bookId = row["bookid"].is_number_integer() ? row["bookid"].get<qint64>() : -1;
        out << p;
    }
    return out;
}

// A parent list (as the table gives it) or a parent's children.
template<class List>
const Category *named(const List &list, const std::optional<QString> &name)
{
    for (const Category &c : list)
        if (c.name == name)
            return &c;
    return nullptr;
}

// The account's categories of one book and type, read once.
class AccountCategories {
public:
    explicit AccountCategories(const QString &userId) : m_userId(userId) {}

    // The reference points into the hash, and a later call that inserts may move it: use it before
    // asking for another book or type. Empty lists are kept too, so they are not read again.
    const QList<Category> &of(qint64 bookId, qint64 type)
    {
        const QPair<qint64, qint64> key(bookId, type);
        auto it = m_lists.find(key);
        if (it == m_lists.end())
            it = m_lists.insert(key, CategoryDao().getListByType(m_userId, bookId, type));
        return *it;
    }

private:
    QString m_userId;
    QHash<QPair<qint64, qint64>, QList<Category>> m_lists;
};

bool holds(const QList<Category> &parents, qint64 id)
{
    for (const Category &p : parents) {
        if (p.id == id)
            return true;
        if (p.subList)
            for (const Category &c : *p.subList)
                if (c.id == id)
                    return true;
    }
    return false;
}

// The account's category that stands for `own` in that book, or none.
std::optional<qint64> counterpart(const Category &own, const std::optional<Category> &ownParent,
                                  const QList<Category> &parents)
{
    if (own.isParent()) {
        const Category *p = named(parents, own.name);
        return p ? p->id : std::nullopt;
    }
    if (!ownParent)
        return std::nullopt;
    // A subcategory needs both names to match: "Lunch" under "Food" finds only a "Lunch" under the
    // account's "Food", not one under another parent.
    const Category *p = named(parents, ownParent->name);
    if (!p || !p->subList)
        return std::nullopt;
    const Category *c = named(*p->subList, own.name);
    return c ? c->id : std::nullopt;
}

} // namespace

// Returns the number of rows updated. A second run leaves moved bills alone, since their category
// is then in the account's list.
int adoptCategories(const QString &userId)
{
    if (userId.isEmpty())
        return 0;
    const QList<Pending> bills = pendingBills();
    if (bills.isEmpty())
        return 0;
    QList<qint64> ids;
    for (const Pending &b : bills)
        ids << b.cateId;
    QHash<qint64, Category> categories = CategoryDao().findByIds(ids);
    QList<qint64> parentIds;
    // Bills name only their own category, so the parents of subcategories take a second lookup;
    // counterpart needs their names.
    for (const Category &c : std::as_const(categories))
        if (!c.isParent() && c.parentid.value_or(0) > 0)
            parentIds << *c.parentid;
    const QHash<qint64, Category> parents = CategoryDao().findByIds(parentIds);

    AccountCategories account(userId);
    Savepoint scope;
    int changed = 0;
    for (const Pending &b : bills) {
        const auto own = categories.constFind(b.cateId);
        if (own == categories.constEnd())
            continue;  // not stored here: nothing to match it by
        const QList<Category> &list = account.of(b.bookId, own->type.value_or(0));
        if (holds(list, b.cateId))
            continue;
        // A missing parent id looks up 0, which was not among the ids asked for, so counterpart
        // gets no parent.
        const auto parent = parents.constFind(own->parentid.value_or(0));
        const std::optional<qint64> target = counterpart(
            *own, parent == parents.constEnd() ? std::nullopt : std::optional<Category>(*parent), list);
        if (!target || *target == b.cateId)
            continue;
        // Still nobody's and not sent: the same condition the bill was read by.
        changed += TableAccess::rawExec(
            QStringLiteral("UPDATE user_bill SET cateid=? WHERE id=? AND userid=? AND status != 1"),
            {*target, b.id, kNobody});
    }
    scope.release();
    if (changed > 0)
        logger::d(QStringLiteral("%1 bills of nobody take the account's categories").arg(changed));
    return changed;
}

// userId is a reference still read after the co_await, so the caller's string must outlive the
// task.
QCoro::Task<int> passToAccount(const QString &userId)
{
    if (userId.isEmpty())
        co_return 0;
    try {
        QSet<qint64> books;
        for (const Pending &b : pendingBills())
            books.insert(b.bookId);
        for (qint64 book : std::as_const(books)) {
            // One stored category of either type is enough to skip the request for that book.
            if (!CategoryDao().getListByType(userId, book, 0).isEmpty()
                || !CategoryDao().getListByType(userId, book, 1).isEmpty())
                continue;
            const APIResult<QList<Category>> r = co_await CategoryAPI().list(userId, book, -1);
            // A failed request only leaves this book without categories: its bills find no match,
            // and the other books go on.
            if (r.isSuccess() && r.data)
                CategoryDao().saveTree(*r.data);
        }
        // The pending bills are read again here, so those sent or removed during the requests drop
        // out.
        co_return adoptCategories(userId);
    } catch (const std::exception &e) {
        // The bills keep their categories: still shown by name and sent as they are.
        logger::w(QStringLiteral("bills of nobody keep their categories: ") + QString::fromUtf8(e.what()));
    }
    co_return 0;
}

} // namespace logged_out_bills

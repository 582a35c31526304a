#pragma once
#include "bean/Category.h"
#include "bean/CategoryIcon.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <nlohmann/json.hpp>
#include <optional>

// The one gateway of the category screens (and of the bill editor's category grid) to the
// category data: the stored two-level lists, the server's list, and every change, which goes to
// the server first and is then written locally and announced ("category.update",
// "category.reorder", "category.delete").
class ManagePresenter {
public:
    static constexpr qint64 kRefreshIntervalMs = 86400000;
    // Local rows read or written while nobody is logged in belong to this owner.
    static constexpr const char *kLocalOwner = "u10001";

    // The owner of local rows: the logged-in user, else kLocalOwner (for every local read and
    // write alike, so rows stored logged out are found again logged out).
    static QString owner();
    // The "uid" of requests: the logged-in user, "" when nobody is.
    static QString requestUid();

    // Level-1 categories of the book and type, by level, sort and id, each with its children.
    static QList<Category> loadList(std::optional<qint64> bookId, qint64 type);
    // Writes a tree (or a list of children) locally; replaceAll first drops the stored
    // categories of that type in the list's book (the list must not be empty then). Throws on a
    // database error.
    static void saveList(const QList<Category> &list, qint64 type, bool replaceAll);
    // The stored category of that id, whoever owns it; none when there is no such row or it
    // cannot be read.
    static std::optional<Category> find(qint64 id);
    // The children of one parent in its book, by sort and id; like loadList, a shared book's
    // children of every member.
    static QList<Category> loadSubList(std::optional<qint64> bookId, qint64 parentId);
    // True when the stamp "refresh_cate_<book>_<type>" is missing or older than a day.
    static bool needRefresh(std::optional<qint64> bookId, qint64 type);
    // Asks the server for the book's categories; stores each non-empty kind (replacing the
    // stored list of that book and kind, both in one transaction), records the stamp of the
    // type (both for -1) and gives the stored spend and income lists; two empty lists when the
    // request failed.
    static QCoro::Task<QPair<QList<Category>, QList<Category>>> refresh(std::optional<qint64> bookId, qint64 type);
    // Level-1 categories with their children from a server list, nested or flat.
    static QList<Category> nest(const QList<Category> &list, qint64 type);

    // Numbers the list 0, 1, 2 ... (on the given objects), sends the order and, when the server
    // took it, stores the list and sends "category.reorder". replaceAll: the list is the parents
    // of the type (the whole type of the book is rewritten); else children of one parent.
    static QCoro::Task<bool> reOrder(QList<Category> &list, qint64 type, bool replaceAll);
    // Creates (id < 1) or edits one category; a parent id < 1 makes a parent. True when the
    // server took it and it was stored; then "category.update" with its type is sent.
    static QCoro::Task<bool> submit(std::optional<qint64> bookId, qint64 parentId, qint64 id, const QString &name,
                                    const std::optional<QString> &icon, qint64 type);

    struct MultipleResult {
        bool success = false;
        // The entries the server did not add because they exist ("repeats"), when it named any.
        std::optional<nlohmann::ordered_json> repeats;
    };
    // Creates one category per icon (group headers skipped); sends "category.reorder" with the
    // type of the stored categories (the given type when none came back).
    static QCoro::Task<MultipleResult> submitMultiple(std::optional<qint64> bookId, qint64 parentId,
                                                      const QList<CategoryIcon> &icons, qint64 type);

    // The number of the category's bills: the server's count plus the bills changed here that
    // have not been sent yet (they would otherwise lose their category with it); absent when the
    // check failed (a failed check is never read as "no bills").
    static QCoro::Task<std::optional<qint64>> deleteCheck(qint64 cateId);
    // Deletes the category on the server (its bills go to newCateId; -1: no target). Once the
    // server agreed: the local row goes (when there is one) and the local bills of the category
    // follow to newCateId, both or neither; "category.delete" [id, type] is sent and the result is
    // true, also when that local write failed (then a message says so; the next refresh repairs
    // the local copy).
    static QCoro::Task<bool> deleteCategory(qint64 cateId, qint64 newCateId, qint64 type);
    // A parent to a child of newParentId, or (newParentId < 1) a child to a parent; a child to
    // another parent. On success the returned category's row is updated and "category.update"
    // is sent with the category's type.
    static QCoro::Task<bool> changeLevel(const Category &category, qint64 newParentId);
    static QCoro::Task<bool> moveSubCategory(const Category &child, qint64 newParentId);

private:
    static bool storeChanged(const std::optional<Category> &returned, qint64 type);
};

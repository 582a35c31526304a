#pragma once
#include "bean/Category.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <optional>

// The category lists of a book: the stored two-level list, whether the server's list is due
// (once a day per book and type) and the refresh from the server.
class ManagePresenter {
public:
    static constexpr qint64 kRefreshIntervalMs = 86400000;

    // Level-1 categories of the logged-in user (the local user when nobody is) in the book and
    // type, by level, sort and id, each with its level-2 children.
    static QList<Category> loadList(std::optional<qint64> bookId, qint64 type);
    // True when the stamp "refresh_cate_<book>_<type>" is missing or older than a day.
    static bool needRefresh(std::optional<qint64> bookId, qint64 type);
    // Asks the server for the book's categories; stores each non-empty kind (replacing the
    // stored list of that book and kind), records the stamp of the type (both for -1) and
    // gives the stored spend and income lists; two empty lists when the request failed.
    static QCoro::Task<QPair<QList<Category>, QList<Category>>> refresh(std::optional<qint64> bookId, qint64 type);
    // Level-1 categories with their children from a server list, nested or flat.
    static QList<Category> nest(const QList<Category> &list, qint64 type);
};

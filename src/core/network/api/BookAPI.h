#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

class DateFilter;

// Module "book" (and "data/clearbook", "settings/headimages").
class BookAPI {
public:
    QCoro::Task<APIResult<QList<Book>>> list(const QString &uid, qint64 visibility);
    QCoro::Task<APIResult<Book>> submit(const QString &uid, const nlohmann::ordered_json &book);
    QCoro::Task<APIResult<Book>> copy(const QString &uid, qint64 bookId);
    QCoro::Task<APIResult<NoData>> deleteBook(const QString &uid, qint64 bookId);
    QCoro::Task<APIResult<NoData>> changeVisible(const QString &uid, qint64 bookId);
    QCoro::Task<APIResult<QList<BookMember>>> members(const QString &uid, qint64 bookId);
    QCoro::Task<APIResult<NoData>> removeMember(const QString &uid, qint64 bookId, const QString &memberId);
    QCoro::Task<APIResult<QString>> getInviteCode(const QString &uid, qint64 bookId);
    QCoro::Task<APIResult<Book>> getBookInfoByCode(const QString &uid, const QString &code);
    QCoro::Task<APIResult<Book>> joinBookByCode(const QString &uid, const QString &code);
    QCoro::Task<APIResult<NoData>> clearBook(const QString &uid, qint64 bookId, qint64 start, qint64 end);
    QCoro::Task<APIResult<QList<BookType>>> typeList();
    QCoro::Task<APIResult<QList<QString>>> coverList();
};

// Module "category".
class CategoryAPI {
public:
    // type -1 asks for both kinds.
    QCoro::Task<APIResult<QList<Category>>> list(const QString &uid, std::optional<qint64> bookId, qint64 type);
    QCoro::Task<APIResult<Category>> submit(const QString &uid, std::optional<qint64> bookId, qint64 parentId,
                                            qint64 cateId, const QString &name,
                                            const std::optional<QString> &icon, qint64 type);
    QCoro::Task<APIResult<QList<Category>>> submitMultiple(const QString &uid, std::optional<qint64> bookId,
                                                           qint64 parentId, const QList<CategoryIcon> &icons,
                                                           qint64 type);
    QCoro::Task<APIResult<NoData>> deleteCategory(const QString &uid, qint64 cateId, qint64 newCateId);
    QCoro::Task<APIResult<qint64>> deleteCheck(const QString &uid, qint64 cateId);
    QCoro::Task<APIResult<Category>> moveSubCategory(const QString &uid, qint64 cateId, qint64 parentId);
    QCoro::Task<APIResult<Category>> changeLevel(const QString &uid, qint64 cateId, qint64 parentId);
    QCoro::Task<APIResult<NoData>> reorder(const QString &uid, const QString &orderJson);
    QCoro::Task<APIResult<QList<CategoryIcon>>> iconList();
};

// Module "budget".
class BudgetAPI {
public:
    QCoro::Task<APIResult<BudgetSet>> list(const QString &uid, qint64 bookId, const DateFilter &dateFilter,
                                           const std::optional<QString> &range);
    QCoro::Task<APIResult<BudgetSet>> submit(const QString &uid, qint64 bookId, const DateFilter &dateFilter,
                                             const std::optional<QString> &range, const QList<UserBudget> &budgets,
                                             const QList<qint64> &deletedIds);
};

#pragma once
#include "bean/Book.h"
#include "bean/budget/budget_set.h"
#include "bean/filter/DateFilter.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

// The book and period a load or a save was for ("2024,5" for a month, "2024" for a year).
struct BudgetPeriod {
    qint64 bookId = -1;
    QString value;
    static BudgetPeriod of(qint64 bookId, const DateFilter &filter);
    bool operator==(const BudgetPeriod &) const = default;
};

// What the budget page hears from its presenter. Every answer names what it was asked for: the
// page may have moved to another period or book meanwhile.
class BudgetManageView {
public:
    virtual ~BudgetManageView() = default;
    virtual void onGetData(const std::optional<BudgetSet> &set, bool fromServer,
                           const BudgetPeriod &period) = 0;
    virtual void onSaveFinished(const std::optional<BudgetSet> &set, const BudgetPeriod &period) = 0;
};

// Loads the budgets of a book and period from the local table and from the server, and saves
// a page's changes. Logged out, everything stays local: nothing is sent.
class BudgetManagePresenterImpl {
public:
    // guard: the page; once it is gone no callback runs.
    BudgetManagePresenterImpl(BudgetManageView *view, QPointer<QObject> guard);

    // The page (and this presenter inside it) may close while a request is under way: the work
    // goes on with a copy of the presenter, so the answer is still stored and only the page's
    // callbacks are left out.
    QCoro::Task<> refreshByUser(const DateFilter &filter, Book book)
    {
        return fromServer(*this, filter, std::move(book));
    }
    QCoro::Task<> refreshAuto(const DateFilter &filter, Book book)
    {
        return load(*this, filter, std::move(book));
    }
    QCoro::Task<> saveBudget(const BudgetSet &set, const QList<qint64> &deletedIds, const DateFilter &filter)
    {
        return save(*this, set, deletedIds, filter);
    }

    // "budget_refresh_time_" and the filter's value.
    static QString refreshKey(const DateFilter &filter);
    // The current book with its configuration as BookManager holds it, as the home counts with it
    // (the local default book -1 when there is none).
    static Book currentBook();

private:
    static QCoro::Task<> load(BudgetManagePresenterImpl self, const DateFilter &filter, Book book);
    static QCoro::Task<> fromServer(BudgetManagePresenterImpl self, const DateFilter &filter, Book book);
    static QCoro::Task<> save(BudgetManagePresenterImpl self, BudgetSet set, QList<qint64> deletedIds,
                              const DateFilter &filter);
    BudgetSet loadDBData(const DateFilter &filter, const Book &book) const;
    bool alive() const { return !m_guard.isNull(); }
    BudgetManageView *m_view;
    QPointer<QObject> m_guard;
};

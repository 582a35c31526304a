#pragma once
#include "bean/Category.h"
#include "bean/IBean.h"
#include "utils/Decimal.h"

#include <memory>

class BudgetSet;
class DateFilter;

// One budget of a book: the whole book (flag 1) or one category (flag 2), for a month (type 1,
// typeinfo "2023,5") or a year (type 2, typeinfo "2023"), with the amount its bills used.
class UserBudget : public IBean {
public:
    UserBudget(std::optional<qint64> bookid, std::optional<qint64> flag, std::optional<double> money,
               std::optional<qint64> type, std::optional<QString> typeinfo, std::optional<QString> userid);
    UserBudget() = default;

    std::optional<qint64> budgetId;
    std::optional<QString> userid;
    std::optional<qint64> bookid;
    std::optional<qint64> type;
    std::optional<QString> typeinfo;
    std::optional<qint64> flag;
    std::optional<qint64> cateid;
    std::optional<double> money;
    std::optional<qint64> createtimeInSec;
    double used = 0;
    double totalCateUsed = 0;
    qint64 count = 0;
    std::optional<Category> category;

    static std::shared_ptr<UserBudget> newFullBudget(const QString &userId, qint64 bookId, qint64 type,
                                                     const std::optional<QString> &typeinfo, double money);
    // A money of 0 or less becomes 100.
    static std::shared_ptr<UserBudget> newCategoryBudget(const QString &userId, qint64 bookId, qint64 type,
                                                         const std::optional<QString> &typeinfo, double money,
                                                         const Category &category, double used, qint64 count);
    static std::optional<QString> buildTypeInfo(qint64 year, qint64 month);
    static qint64 getTypeByFilter(const DateFilter &filter);

    // Kept in cents: bills of 23.8, 35.6 and 18.9 use exactly 78.3, not 78.30000000000001.
    void addUsed(double amount)
    {
        used = Decimal::add(used, amount);
        count += 1;
    }
    void setUseData(double amount, qint64 usedCount)
    {
        used = amount;
        totalCateUsed = 0;
        count = usedCount;
    }

    // Absent for an absent or empty map or one without "budgetid".
    static std::shared_ptr<UserBudget> fromJson(const Json &m);
    Json toJson() const override;
    QVariant dbID() const override { return budgetId ? QVariant(*budgetId) : QVariant(); }

    // The example shown when no budget is set.
    static BudgetSet buildDemoList(const DateFilter &filter);
};

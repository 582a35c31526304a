#pragma once
#include "bean/UserBudget.h"

#include <QWidget>
#include <functional>

// The ring of what is left of a budget: income colour while money is left, a full ring in the
// spend colour when overspent; the label and the amount in its centre.
class BudgetCircleProgressWidget : public QWidget {
    Q_OBJECT
public:
    BudgetCircleProgressWidget(double used, double total, int size, int lineWidth, const QString &leftText = QString(),
                               const QString &leftOverflowText = QString(), QWidget *parent = nullptr);
    QString label() const;
    QString amount() const;
    double share() const;
    bool isOver() const;
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_used, m_total;
    int m_size, m_line;
    QString m_left, m_overflow;
};

// One category budget: icon, name, limit and bill count, its ring; editable rows offer
// "修改" and "删除" and open the category's bills on a tap.
class BudgetCategoryWidget : public QWidget {
    Q_OBJECT
public:
    BudgetCategoryWidget(const std::shared_ptr<UserBudget> &budget, bool editable, bool last,
                         std::function<void(const std::shared_ptr<UserBudget> &)> onDelete,
                         std::function<void(const std::shared_ptr<UserBudget> &, const Category &, double)> onEdit,
                         std::function<void(const std::shared_ptr<UserBudget> &)> onClick, QWidget *parent = nullptr);
    // "总额:800.00 | 12笔支出".
    static QString limitText(const UserBudget &budget);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    std::shared_ptr<UserBudget> m_budget;
    bool m_editable;
    std::function<void(const std::shared_ptr<UserBudget> &)> m_onClick;
};

namespace budget_helper {
// Whether the home shows its budget card: false logged out, else the current book's switch.
bool enableBudgetEntry();
// Stores the switch of the current book and sets the home's holder, so the card shows or hides
// at once; hiding toasts where it can be turned on again.
void switchBudgetEntry(bool enable, bool showToast = true);
} // namespace budget_helper

#pragma once
#include "bean/Installment.h"
#include "ui/cycle/TypedPlanListPage.h"

// Tab 0 of the plans page: one card per installment plan with what is left to pay and the next
// due date; reloads when a plan is saved or deleted elsewhere.
class InstallmentListPage : public TypedPlanListPage<Installment> {
    Q_OBJECT
public:
    explicit InstallmentListPage(std::function<void()> onLoadFinished = {}, QWidget *parent = nullptr);
    void startAdd() override;
    const QList<Installment> &plans() const { return m_items; }

protected:
    PlanListPresenter<Installment>::Hooks presenterHooks() const override;
    QWidget *buildItem(int index) override;
    QStringList tips() const override;
    QList<SortRow> sortRows() const override;
};

// The card of one plan.
class InstallmentItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit InstallmentItemWidget(const Installment &plan, QWidget *parent = nullptr);
};

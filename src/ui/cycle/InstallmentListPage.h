#pragma once
#include "bean/Installment.h"
#include "ui/cycle/PlanListPage.h"
#include "ui/cycle/PlanListPresenter.h"

#include <memory>

// Tab 0 of the plans page: one card per installment plan with what is left to pay and the next
// due date; reloads when a plan is saved or deleted elsewhere.
class InstallmentListPage : public PlanListPage {
    Q_OBJECT
public:
    explicit InstallmentListPage(std::function<void()> onLoadFinished = {}, QWidget *parent = nullptr);
    ~InstallmentListPage() override;
    void startAdd() override;
    const QList<Installment> &plans() const { return m_plans; }
    PlanListPresenter<Installment> *presenter() const { return m_presenter.get(); }
    void onGetList(const std::optional<QList<Installment>> &list);

protected:
    void createPresenter() override;
    QCoro::Task<> runLoad() override;
    int itemCount() const override { return int(m_plans.size()); }
    QWidget *buildItem(int index) override;
    QStringList tips() const override;
    QList<SortRow> sortRows() const override;
    qint64 currentSortColumn() const override;
    bool currentSortAsc() const override;
    void sortBy(qint64 column) override;

private:
    QList<Installment> m_plans;
    std::unique_ptr<PlanListPresenter<Installment>> m_presenter;
    quint64 m_eventHandle = 0;
};

// The card of one plan.
class InstallmentItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit InstallmentItemWidget(const Installment &plan, QWidget *parent = nullptr);
};

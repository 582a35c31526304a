#pragma once
#include "bean/Installment.h"
#include "ui/cycle/PackBillsPage.h"

// One stored plan: its totals and what is left, progress and next due date, and the bills the
// server booked for it. Deleting the plan keeps those bills.
class InstallmentDetailPage : public PackBillsPage {
    Q_OBJECT
public:
    explicit InstallmentDetailPage(const Installment &plan, QWidget *parent = nullptr);
    const Installment &plan() const { return m_plan; }
    void startDelete();
    QCoro::Task<> doDelete();

protected:
    QList<QWidget *> headRows() override;
    QString groupTitle(int count) const override;

private:
    Installment m_plan;
};

#pragma once
#include "bean/Bill.h"
#include "bean/Installment.h"
#include "ui/widget/sheet/ListSheet.h"

// The bills a plan makes, period by period (at most 120), under the plan's totals. Computed on
// the device; nothing is chosen.
class InstallmentPlanBillsSheet : public AbsListSheet<Bill> {
    Q_OBJECT
public:
    explicit InstallmentPlanBillsSheet(const Installment &plan, QWidget *parent = nullptr);

protected:
    QCoro::Task<QList<Bill>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<Bill> &) override { co_return false; }
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override { co_return std::nullopt; }
    QWidget *buildTitle(const QString &title, const std::optional<QString> &subtitle) override;
    QWidget *buildItem(const Bill &bill, int index) override;

private:
    Installment m_plan;
};

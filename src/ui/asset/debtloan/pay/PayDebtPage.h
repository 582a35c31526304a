#pragma once
#include "ui/asset/debtloan/DebtFormPage.h"
#include "ui/asset/debtloan/DebtLoanPresenters.h"

// Repaying a debt or collecting a loan, with optional interest, through an optional account.
class PayDebtPage : public DebtFormPage, public DebtMoveView {
    Q_OBJECT
public:
    explicit PayDebtPage(const Asset &debt, QWidget *parent = nullptr);

    void onFinished(bool ok) override;
    bool _isDebt() const { return m_debt.stype.value_or(0) == 51; }

protected:
    void buildRows() override;
    QString pageTitle() const override;
    void onSave() override;

private:
    Asset m_debt;
    bool m_billTime;
    PayDebtPresenterImpl m_presenter;
};

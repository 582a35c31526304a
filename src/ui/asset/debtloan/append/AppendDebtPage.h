#pragma once
#include "bean/Bill.h"
#include "ui/asset/debtloan/DebtFormPage.h"
#include "ui/asset/debtloan/DebtLoanPresenters.h"

// A further amount borrowed on a debt or lent on a loan; with a bill of type 6 or 7 it edits that
// bill instead (the debt and the account are read from the local tables).
class AppendDebtPage : public DebtFormPage, public DebtMoveView {
    Q_OBJECT
public:
    explicit AppendDebtPage(const Asset &debt, QWidget *parent = nullptr);
    explicit AppendDebtPage(const Bill &bill, QWidget *parent = nullptr);

    void onFinished(bool ok) override;
    bool _isDebt() const;
    bool _isEditDebLoan() const { return m_bill.has_value(); }
    const std::optional<Asset> &debtAsset() const { return m_debt; }

protected:
    void buildRows() override;
    QString pageTitle() const override;
    void onSave() override;
    void onStart() override;

private:
    void _loadInitChoosedAsset();

    std::optional<Asset> m_debt;
    std::optional<Bill> m_bill;
    bool m_billTime;
    AppendDebtPresenterImpl m_presenter;
};

#pragma once
#include "ui/asset/debtloan/DebtFormPage.h"
#include "ui/asset/debtloan/DebtLoanPresenters.h"

// A new debt (51) or loan (52), created on the server; or the name, dates and counted flag of an
// existing one. The page edits its own copy of the asset: the caller's is never written into.
class SubmitLoanPage : public DebtFormPage, public SubmitLoanView {
    Q_OBJECT
public:
    explicit SubmitLoanPage(qint64 stype, QWidget *parent = nullptr);
    explicit SubmitLoanPage(const Asset &asset, QWidget *parent = nullptr);

    void onSubmit(bool ok) override;
    bool _isEdit() const { return m_asset.has_value(); }
    bool _isDebt() const { return m_stype == 51; }
    bool inCount() const { return m_inCount; }
    void setInCount(bool on);

protected:
    void buildRows() override;
    QString pageTitle() const override;
    void onSave() override;

private:
    std::optional<Asset> m_asset;
    qint64 m_stype;
    std::optional<QDateTime> m_payDate;
    bool m_inCount = true;
    SubmitLoanPresenterImpl m_presenter;
};

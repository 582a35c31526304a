/*
 * Form for recording a repayment of a debt or a collection on a loan. The constructor connects the
 * presenter and builds the rows; onSave checks the input, locks the form and hands the amounts to
 * the presenter, whose answer comes back through onFinished. Debt and loan share the whole path
 * and differ just in their captions.
 */
#include "ui/asset/debtloan/pay/PayDebtPage.h"

#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "texts/S.h"

#include <QLineEdit>
#include <cmath>

PayDebtPage::PayDebtPage(const Asset &debt, QWidget *parent)
    : DebtFormPage(parent), m_debt(debt), m_billTime(UserApiConfigs::isBillTimeOpen())
{
    setObjectName(QStringLiteral("payDebtPage"));
    m_presenter.setView(this);
    // Called here and not left to a base constructor, because the overrides of this class and
    // m_debt are usable only from this point on.
    rebuild();
}

QString PayDebtPage::pageTitle() const
{
    return _isDebt() ? S::title_pay_debt() : S::title_pay_loan();
}

void PayDebtPage::buildRows()
{
    const bool debt = _isDebt();
    addTextRow(S::title_debtloan_name(), m_debt.name.value_or(QString()), 16, false);
    QLineEdit *principal = addMoneyRow(S::title_pay_money(), QString(), QStringLiteral("principal"));
    QLineEdit *interest =
        addMoneyRow(debt ? S::title_lixi_outcome_money() : S::title_lixi_income_money(), QString(), QStringLiteral("interest"));
    QLineEdit *remark = addTextRow(S::bill_remark_title(), QString(), 500, true, QStringLiteral("remark"));
    // Enter walks from principal to interest to remark, so the amounts can be typed without the
    // mouse.
    connect(principal, &QLineEdit::returnPressed, interest, [interest] { interest->setFocus(); });
    connect(interest, &QLineEdit::returnPressed, remark, [remark] { remark->setFocus(); });
    addPictureRow(debt ? S::title_debt_pay_image() : S::title_loan_pay_image());
    addAccountRow(debt ? S::title_pay_debt_account() : S::title_pay_loa_account(),
                  debt ? S::hint_pay_debt_account() : S::hint_pay_loan_account());
    addDateRow(debt ? S::title_pay_debt_date() : S::title_pay_loan_date(), m_billTime);
    addSaveButton(S::common_save());
}

void PayDebtPage::onSave()
{
    if (isSaving())
        return;
    if (!picturesReady())
        return;
    // The sign is dropped, so -50 is taken as 50; the direction of the payment follows from
    // m_debt.
    const double principal = std::fabs(debt_form::amountOf(textOf(QStringLiteral("principal"))));
    const double interest = std::fabs(debt_form::amountOf(textOf(QStringLiteral("interest"))));
    // One positive amount is enough: a principal of 0 with interest of 12.5 passes. Written as !(x
    // > 0), the test also rejects NaN.
    if (!(principal > 0) && !(interest > 0)) {
        functions::toast(S::alert_no_money());
        focusRow(QStringLiteral("principal"));
        return;
    }
    const QString remark = textOf(QStringLiteral("remark")).trimmed();
    // Locks the form before the presenter starts, so a second tap returns at the top of onSave.
    setSaving(true);
    m_presenter.savePayBill(m_debt, m_account, principal, interest, remark, chosenDate().toSecsSinceEpoch(),
                            pictureKeys());
}

// Success closes the page. Failure leaves it open and unlocks saving, so the user can try again.
void PayDebtPage::onFinished(bool ok)
{
    if (ok) {
        finish();
        return;
    }
    setSaving(false);
}

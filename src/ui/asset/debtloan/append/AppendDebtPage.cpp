/*
 * Drives the form for a further amount on a debt or loan, and for editing such a bill. A page
 * opened with a debt starts empty; one opened with a bill is filled from it, then looks up the
 * debt and account once started. Saving checks the input, sets the saving flag and hands over to
 * the presenter, whose onFinished closes the page or frees the form.
 */
#include "ui/asset/debtloan/append/AppendDebtPage.h"

#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "database/AssetDao.h"
#include "texts/S.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace {
// The amount of a stored bill as its plain number text (100 shows as 100.0), with the locale's
// decimal separator: the amount field reads it back that way.
QString plainAmount(double v)
{
    const QString oneZero = KLMoneyFormatter::decimalSeparator() + QLatin1Char('0');
    QString t = KLMoneyFormatter::format(v, 2, false, false);
    // Stops at one zero behind the separator: 100.00 becomes 100.0, 12.50 becomes 12.5 and 12.34
    // stays.
    while (t.endsWith(QLatin1Char('0')) && !t.endsWith(oneZero))
        t.chop(1);
    return t;
}
} // namespace

AppendDebtPage::AppendDebtPage(const Asset &debt, QWidget *parent)
    : DebtFormPage(parent), m_debt(debt), m_billTime(UserApiConfigs::isBillTimeOpen())
{
    setObjectName(QStringLiteral("appendDebtPage"));
    m_presenter.setView(this);
    // Belongs in this constructor: called from the base class's, the virtual buildRows would not
    // reach this class.
    rebuild();
}

AppendDebtPage::AppendDebtPage(const Bill &bill, QWidget *parent)
    : DebtFormPage(parent), m_bill(bill), m_billTime(UserApiConfigs::isBillTimeOpen())
{
    setObjectName(QStringLiteral("appendDebtPage"));
    m_presenter.setView(this);
    // By its size: the server's first bill of a new debt carries the amount negative.
    setTextOf(QStringLiteral("amount"), plainAmount(std::fabs(bill.money.value_or(0))));
    setTextOf(QStringLiteral("remark"), bill.remark.value_or(QString()));
    if (bill.time)
        m_date = date_utils::fromSec(*bill.time);
    setInitialPictures(bill.images);
    // Comes after the texts, date and pictures are set, so the first rows already show them.
    rebuild();
}

bool AppendDebtPage::_isDebt() const
{
    // In an edit the bill's type decides, since m_debt is empty until the lookup and stays so if
    // the debt is not stored here.
    if (m_bill)
        return m_bill->type.value_or(0) == 6;
    return m_debt && m_debt->stype.value_or(0) == 51;
}

QString AppendDebtPage::pageTitle() const
{
    if (m_bill)
        return S::title_edit_debtloan_bill();
    return _isDebt() ? S::title_append_debt() : S::title_append_loan();
}

void AppendDebtPage::onStart()
{
    if (!m_bill)
        return;
    QPointer<AppendDebtPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_loadInitChoosedAsset();
    });
}

void AppendDebtPage::_loadInitChoosedAsset()
{
    try {
        AssetDao dao;
        // An id below 1 means the bill has no account, so nothing is looked up.
        const qint64 accountId = m_bill->getDebtAboutAssetId();
        const std::optional<Asset> account = accountId >= 1 ? dao.findById(accountId) : std::nullopt;
        // A debt not stored here (a finished one whose list was never opened) still leaves the
        // account chosen: an empty choice would read as "the account was cleared" on save.
        if (const std::optional<Asset> debt = dao.findById(m_bill->getDebtCurrentAssetId()))
            m_debt = debt;
        m_account = account;
        rebuild();
    } catch (const std::exception &) {
    }
}

void AppendDebtPage::buildRows()
{
    const bool debt = _isDebt();
    addTextRow(S::title_debtloan_name(), m_debt ? m_debt->name.value_or(QString()) : QString(), 16, false);
    QLineEdit *amount = addMoneyRow(S::title_debtloan_money(), QString(), QStringLiteral("amount"));
    QLineEdit *remark = addTextRow(S::bill_remark_title(), QString(), 500, true, QStringLiteral("remark"));
    // The remark field is the connection's context, so the connection ends with that field when
    // the rows are redrawn.
    connect(amount, &QLineEdit::returnPressed, remark, [remark] { remark->setFocus(); });
    addPictureRow(S::bill_image_title());
    addAccountRow(debt ? S::title_debt_account() : S::title_loan_account(),
                  debt ? S::hint_debt_account() : S::hint_loan_account());
    addDateRow(S::title_debtloan_date(), m_billTime);
    addSaveButton(S::save_debtloan());
}

void AppendDebtPage::onSave()
{
    // All checks come before setSaving(true), so an early return leaves the form usable.
    if (isSaving())
        return;
    if (!picturesReady())
        return;
    const std::optional<double> typed = amountFromRow(QStringLiteral("amount"));
    if (!typed)
        return;
    const double amount = *typed;
    const QString remark = textOf(QStringLiteral("remark")).trimmed();
    const qint64 time = chosenDate().toSecsSinceEpoch();
    if (!m_bill && !m_debt)
        return;
    setSaving(true);
    // The returned bool is not needed: the presenter calls onFinished before it returns.
    if (m_bill)
        m_presenter.saveEditBill(*m_bill, m_debt, m_account, amount, remark, time, pictureKeys());
    else
        m_presenter.saveAppendBill(*m_debt, m_account, amount, remark, time, pictureKeys());
}

void AppendDebtPage::onFinished(bool ok)
{
    if (ok) {
        finish();
        return;
    }
    // Only a failure clears the flag, so the user can try again; after a success it stays set and
    // further taps do nothing while the page closes.
    setSaving(false);
}

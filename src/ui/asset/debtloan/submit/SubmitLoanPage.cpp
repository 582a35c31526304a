/*
 * Form for adding a debt or loan and for editing an existing one. The constructor chosen decides
 * the mode: with an asset the page is an edit, with a bare stype it creates. Changing the pay date
 * or the counted switch updates a member and rebuilds the rows from the members. onSave assembles
 * the asset from the fields, locks the form and starts the presenter's submit as a detached task,
 * which reports back through onSubmit.
 */
#include "ui/asset/debtloan/submit/SubmitLoanPage.h"

#include "utils/Clock.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "utils/date_utils.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Missing, empty and impossible dates such as 2024-02-30 all give nullopt; a valid day becomes
// midnight of that day. dayText writes the same format, so a stored date survives being loaded and
// saved again.
std::optional<QDateTime> parseDay(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QDate d = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return QDateTime(d, QTime(0, 0));
}
QString dayText(const QDateTime &d)
{
    return d.date().toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

SubmitLoanPage::SubmitLoanPage(qint64 stype, QWidget *parent) : DebtFormPage(parent), m_stype(stype)
{
    setObjectName(QStringLiteral("submitLoanPage"));
    m_presenter.setView(this);
    rebuild();
}

// The members and the name text are set before rebuild, because the rows are created from them. A
// start date that cannot be parsed leaves m_date as it was, and a missing incount is taken as
// counted.
SubmitLoanPage::SubmitLoanPage(const Asset &asset, QWidget *parent)
    : DebtFormPage(parent), m_asset(asset), m_stype(asset.stype.value_or(51))
{
    setObjectName(QStringLiteral("submitLoanPage"));
    m_presenter.setView(this);
    setTextOf(QStringLiteral("name"), asset.name.value_or(QString()));
    if (asset.loanInfo) {
        if (auto d = parseDay(asset.loanInfo->startdate))
            m_date = *d;
        m_payDate = parseDay(asset.loanInfo->enddate);
    }
    m_inCount = asset.incount.value_or(1) == 1;
    rebuild();
}

QString SubmitLoanPage::pageTitle() const
{
    if (_isEdit())
        return S::title_edit_debtloan();
    return _isDebt() ? S::title_add_debt() : S::title_add_loan();
}

void SubmitLoanPage::setInCount(bool on)
{
    m_inCount = on;
    rebuild();
}

void SubmitLoanPage::buildRows()
{
    const bool debt = _isDebt();
    QLineEdit *name = addTextRow(S::title_debtloan_name(), QString(), 16, true, QStringLiteral("name"));
    const QDate today = date_utils::fromSec(kclock::nowSec()).date();
    // The earliest selectable day is 1 January eight years back: for any day in 2025 it is
    // 2017-01-01. The pay date picker uses the same bound.
    const QDateTime first(QDate(today.year() - 8, 1, 1), QTime(0, 0));
    // Amount, remark, pictures and account exist just when adding. onSave must not read these rows
    // for an edit, and it branches on _isEdit in the same way.
    if (!_isEdit()) {
        QLineEdit *amount = addMoneyRow(S::title_debtloan_money(), QString(), QStringLiteral("amount"));
        QLineEdit *remark = addTextRow(S::bill_remark_title(), QString(), 500, true, QStringLiteral("remark"));
        connect(name, &QLineEdit::returnPressed, amount, [amount] { amount->setFocus(); });
        connect(amount, &QLineEdit::returnPressed, remark, [remark] { remark->setFocus(); });
        addPictureRow(S::title_debtloan_add_image());
        addAccountRow(debt ? S::title_debt_account() : S::title_loan_account(),
                      debt ? S::hint_debt_account() : S::hint_loan_account());
    }
    // The upper bound is the first day of the next month: on 15 March it is 1 April. Going to day
    // 1 before adding the month avoids the shortening addMonths applies to days such as the 31st,
    // and December rolls into the next year.
    addDateRow(S::title_debtloan_date(), false, first,
               QDateTime(QDate(today.year(), today.month(), 1).addMonths(1), QTime(0, 0)));
    // The pay date: its own row, empty until chosen.
    {
        ListTileWithLongTrailing::Options o;
        o.title = S::title_pay_date();
        o.trailing = m_payDate ? dayText(*m_payDate) : S::common_to_select();
        o.accentTrailing = m_payDate.has_value();
        QPointer<SubmitLoanPage> self(this);
        // first and today are captured by value because the tap comes long after buildRows has
        // returned.
        o.onTap = [self, first, today] {
            if (!self)
                return;
            self->setFocus();
            DatePickerWidget::Options p;
            p.initialDate = self->m_payDate.value_or(date_utils::fromSec(kclock::nowSec()));
            p.showQuickItems = true;
            p.firstDate = first;
            // Five years ahead, on the first of the current month: 2025-03-15 gives 2030-03-01.
            // Using day 1 keeps the date valid when today is 29 February.
            p.lastDate = QDateTime(QDate(today.year() + 5, today.month(), 1), QTime(0, 0));
            p.onConfirm = [self](const QDateTime &d) {
                if (!self)
                    return;
                // The row's text is fixed when it is built, so the new date shows up only through
                // the rebuild.
                self->m_payDate = d;
                self->rebuild();
            };
            DatePickerWidget::showInSheet(self, p);
        };
        auto *row = new ListTileWithLongTrailing(o);
        row->setObjectName(QStringLiteral("debtPayDateRow"));
        form()->addWidget(row);
    }
    {
        auto *sw = new KLSwitchWidget(m_inCount);
        sw->setObjectName(QStringLiteral("debtInCountSwitch"));
        QPointer<SubmitLoanPage> self(this);
        // The switch and the whole row both flip m_inCount and ignore the switch's own checked
        // state; the rebuild then makes a new switch that matches the member.
        connect(sw, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->setInCount(!self->m_inCount);
        });
        OptionItem::Options o;
        o.title = debt ? S::title_debt_incount() : S::title_loan_incount();
        o.subTitle = debt ? S::hint_debt_incount() : S::hint_loan_incount();
        o.trailingWidget = sw;
        o.onTap = [self] {
            if (self)
                self->setInCount(!self->m_inCount);
        };
        o.lastInGroup = true;
        form()->addWidget(new OptionItem(o));
    }
    addSaveButton(S::save_debtloan());
}

void SubmitLoanPage::onSave()
{
    if (isSaving())
        return;
    const QString name = textOf(QStringLiteral("name")).trimmed();
    // The limit applies after trimming and counts UTF-16 units, so an emoji outside the basic
    // plane uses up two of the 16.
    if (name.isEmpty() || name.size() > 16) {
        functions::toast(name.isEmpty() ? S::alert_no_name() : S::alert_name_to_large_16());
        focusRow(QStringLiteral("name"));
        return;
    }
    Asset asset;
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();
    std::optional<Asset> account;
    if (_isEdit()) {
        asset = *m_asset;  // a copy: the caller's asset changes only through the stored result
        asset.name = name;
        // The dates are written through asset.loanInfo further down, so it must hold a value in
        // both branches.
        if (!asset.loanInfo)
            asset.loanInfo = LoanInfo();
    } else {
        const std::optional<double> typed = amountFromRow(QStringLiteral("amount"));
        if (!typed)
            return;
        const double amount = *typed;
        if (!picturesReady())
            return;
        const QString remark = textOf(QStringLiteral("remark")).trimmed();
        // Debts are stored negative and loans positive: 500 typed for a debt becomes -500, in both
        // asset.money and loan.money. The two must agree in sign.
        const double signedAmount = _isDebt() ? -amount : amount;
        asset.name = name;
        asset.type = 5;
        asset.stype = m_stype;
        asset.money = signedAmount;
        LoanInfo loan;
        loan.money = signedAmount;
        asset.loanInfo = loan;
        if (!remark.isEmpty())
            extra["remark"] = remark.toStdString();
        if (m_account && m_account->assetId)
            extra["accountId"] = *m_account->assetId;
        const auto keys = pictureKeys();
        // The picture keys travel as JSON text inside a string, not as a nested array: two keys
        // give ["a","b"], while no keys give the text null.
        nlohmann::ordered_json images = nullptr;
        if (keys && !keys->isEmpty()) {
            images = nlohmann::ordered_json::array();
            for (const QString &k : *keys)
                images.push_back(k.toStdString());
        }
        extra["images"] = images.dump();
        account = m_account;
    }
    // Without a valid chosen date the loan starts today.
    const QDateTime loanDate = m_date.isValid() ? m_date : date_utils::fromSec(kclock::nowSec());
    asset.loanInfo->startdate = dayText(loanDate);
    // An unset pay date clears enddate, so on an edit no stale or unreadable value is carried over
    // from the copied asset.
    asset.loanInfo->enddate = m_payDate ? std::optional<QString>(dayText(*m_payDate)) : std::nullopt;
    asset.incount = m_inCount ? 1 : 0;
    // Must come before the submit starts, as onSubmit turns the flag off again on failure.
    setSaving(true);
    if (_isEdit())
        extra = nlohmann::ordered_json::object();
    async::startDetached(m_presenter.submit(asset, extra, account), "debt submit");
}

// A failed submit keeps the page open and allows saving again.
void SubmitLoanPage::onSubmit(bool ok)
{
    if (ok) {
        finish();
        return;
    }
    setSaving(false);
}

/*
 * Deletes an account after its password has been typed in. Each edit runs _verify, which enables
 * the button according to the length of the text; a press starts _gotoDelete, which sends the
 * encoded password and waits for the server. Success is handed to
 * delete_account::afterDeleteAccount, and a refusal ends the loading state so that the user can
 * try again.
 */
#include "ui/account/delete/DeleteAccountByPwd.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/network/api/AccountAPI.h"
#include "texts/S.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/delete/DeleteAccoutnStep1.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

DeleteAccountByPwd::DeleteAccountByPwd(QWidget *parent)
    : BasePage(parent)
{
    setObjectName(QStringLiteral("DeleteAccountByPwd"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = S::cancel_account_title();
    col->addWidget(new KLAppBar(bar, this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(8);
    // The field of the other account forms: outlined on the card colour, so it shows on the page.
    auto *input = new AccountInputField(S::input_password(), S::cancel_account_by_password(), this);
    input->setObjectName(QStringLiteral("deletePasswordField"));
    input->setPassword(true);
    m_field = input->edit();
    m_field->setObjectName(QStringLiteral("deletePassword"));
    body->addWidget(input);
    body->addSpacing(24);
    m_button = delete_account::buildDangerButton(S::cancel_account_confirm(), [this] {
        if (m_enabled && !m_loading)
            async::startDetached(_gotoDelete(), "delete account");
    }, this);
    m_button->setObjectName(QStringLiteral("deleteConfirm"));
    body->addWidget(m_button);
    body->addStretch(1);
    col->addLayout(body, 1);
    connect(m_field, &QLineEdit::textChanged, this, [this] { _verify(); });
    // The first call brings the new button into line with the still empty field.
    _verify();
}

// Counts the trimmed text, the same text that _gotoDelete encodes: "abc " has 3 characters left
// and keeps the button off, "abcd" has 4 and turns it on. The button's own state is compared too,
// because m_enabled starts as false and would otherwise match the empty field before the button
// was ever disabled.
void DeleteAccountByPwd::_verify()
{
    const bool enabled = m_field->text().trimmed().size() >= 4;
    if (enabled == m_enabled && m_button->button()->isEnabled() == enabled)
        return;
    m_enabled = enabled;
    m_button->button()->setEnabled(enabled);
}

QCoro::Task<> DeleteAccountByPwd::_gotoDelete()
{
    QPointer<DeleteAccountByPwd> self(this);
    m_loading = true;
    m_button->setLoading(true);
    const QString digest = functions::encodePwd(m_field->text().trimmed());
    // Kept from before the wait, so that the clean-up concerns this account even if the session
    // changes meanwhile.
    const QString uid = AccountManager::instance().userId();
    auto res = co_await AccountAPI().deleteAccount(uid, digest);
    if (res.ec == 200) {
        // The server has deleted the account: this device follows whether or not the page is still open.
        delete_account::afterDeleteAccount(self, uid);
        co_return;
    }
    if (!self)
        co_return;
    m_loading = false;
    m_button->setLoading(false);
}

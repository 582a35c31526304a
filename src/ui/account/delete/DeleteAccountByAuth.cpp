/*
 * Confirms the deletion of an account that signs in through another service, and sends the request
 * once that service has authorised it. The constructor subscribes to the Weibo, WeChat and QQ
 * kits; a good answer goes to _doDeleteAccount with that service's platform number, any other to a
 * toast. The button leads to _gotoDelete, which picks a toast or a notice by the account's
 * platform. While a request runs, m_loading makes a press do nothing. Success ends in
 * delete_account::afterDeleteAccount, failure makes the button usable again.
 */
#include "ui/account/delete/DeleteAccountByAuth.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/network/api/AccountAPI.h"
#include "platform/LoginKits.h"
#include "texts/S.h"
#include "ui/account/AccountNav.h"
#include "ui/account/delete/DeleteAccoutnStep1.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

DeleteAccountByAuth::DeleteAccountByAuth(QWidget *parent)
    : BasePage(parent)
{
    setObjectName(QStringLiteral("DeleteAccountByAuth"));
    login_kits::registerApp(login_kits::Kit::Weibo);
    login_kits::registerApp(login_kits::Kit::WeChat);
    login_kits::registerApp(login_kits::Kit::QQ);
    // The handlers hold a guarded pointer instead of this, so an answer that finds the page
    // destroyed stops at the first test.
    QPointer<DeleteAccountByAuth> self(this);
    m_subscriptions << login_kits::subscribe(login_kits::Kit::Weibo, [self](const login_kits::KitResponse &r) {
        if (!self)
            return;
        // Code 0 deletes as platform 3 and -1 toasts the Weibo cancel text. Any other code passes
        // an empty message, for which _onThirdLoginFailed builds one from the service name.
        if (r.errorCode == 0)
            async::startDetached(self->_doDeleteAccount(3, r.userId, r.accessToken), "delete third");
        else if (r.errorCode == -1)
            self->_onThirdLoginFailed(S::auth_weibo_cancel(), S::platform_weibo());
        else
            self->_onThirdLoginFailed(QString(), S::platform_weibo());
    });
    m_subscriptions << login_kits::subscribe(login_kits::Kit::WeChat, [self](const login_kits::KitResponse &r) {
        if (!self)
            return;
        // WeChat answers with a code instead of a token: it travels in the accessToken argument,
        // with an empty ptuid. Without a code there is nothing to send, so that counts as a
        // failure even when errorCode is 0.
        if (r.errorCode != 0 || r.code.isEmpty())
            self->_onThirdLoginFailed(QString(), S::platform_wechat());
        else
            async::startDetached(self->_doDeleteAccount(7, QString(), r.code), "delete third");
    });
    m_subscriptions << login_kits::subscribe(login_kits::Kit::QQ, [self](const login_kits::KitResponse &r) {
        if (!self)
            return;
        if (r.errorCode == 0 && !r.accessToken.isEmpty())
            async::startDetached(self->_doDeleteAccount(5, r.userId, r.accessToken), "delete third");
        else
            self->_onThirdLoginFailed(QString(), QStringLiteral("QQ"));
    });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const auto &user = AccountManager::instance().user;
    // Without a user the page stays empty and m_button stays null, which is why _doDeleteAccount
    // tests the button before using it.
    if (!user)
        return;
    KLAppBar::Options bar;
    bar.title = S::cancel_account_title();
    col->addWidget(new KLAppBar(bar, this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    const QString account = user->getAccount();
    auto *text = new StyledLabel(QStringList{S::cancel_account_auth_tips_1(), account, S::cancel_account_auth_tips_2(), account,
                                             S::cancel_account_auth_tips_3()}
                                     .join(QLatin1Char(' ')),
                                 roles::hint, this);
    text->setObjectName(QStringLiteral("authTips"));
    text->setWordWrap(true);
    body->addWidget(text);
    body->addSpacing(24);
    m_button = delete_account::buildDangerButton(S::cancel_account_auth_confirm(), [this] {
        if (!m_loading)
            _gotoDelete();
    }, this);
    m_button->setObjectName(QStringLiteral("authDeleteConfirm"));
    body->addWidget(m_button);
    body->addStretch(1);
    col->addLayout(body, 1);
}

DeleteAccountByAuth::~DeleteAccountByAuth()
{
    for (int s : m_subscriptions)
        login_kits::cancel(s);
}

void DeleteAccountByAuth::_gotoDelete()
{
    const auto &user = AccountManager::instance().user;
    if (!user)
        return;
    // An account without a platform reads as -1, which matches neither branch below.
    const qint64 platform = user->platform.value_or(-1);
    if (platform == 7 || platform == 10) {
        // Only iOS offers these authorisations.
        functions::toast(QStringList{S::only_ios_support_auth_prefix(), user->getAccount(), S::login()}.join(QLatin1Char(' ')));
        return;
    }
    if (platform == 3 || platform == 5) {
        // Desktop systems have no Weibo or QQ kit to ask.
        if (login_kits::isPCDevice())
            account_nav::showThirdLoginDesktopNotice(this);
    }
}

QCoro::Task<> DeleteAccountByAuth::_doDeleteAccount(qint64 platform, QString ptuid, QString accessToken)
{
    QPointer<DeleteAccountByAuth> self(this);
    m_loading = true;
    if (m_button)
        m_button->setLoading(true);
    // Read before the request is awaited: by the time the answer comes, another account may be
    // logged in, and the clean-up must still name the deleted one.
    const QString uid = AccountManager::instance().userId();
    auto res = co_await AccountAPI().deleteThirdAccount(platform, ptuid, accessToken);
    if (res.ec == 200) {
        // The server has deleted the account: this device follows whether or not the page is still open.
        delete_account::afterDeleteAccount(self, uid);
        co_return;
    }
    if (!self)
        co_return;
    // Reached only when the deletion was refused and the page still exists; a new authorisation
    // can then start another attempt.
    m_loading = false;
    if (m_button)
        m_button->setLoading(false);
}

void DeleteAccountByAuth::_onThirdLoginFailed(const QString &message, const QString &service)
{
    functions::toast(!message.isEmpty() ? message : service + QLatin1Char(' ') + S::auth_cancel_suffix());
}

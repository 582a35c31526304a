/*
 * Takes a new password for an account whose code was entered on the page before, and sends
 * account, code and password in a single request. Mode 1 resets the password and announces it on
 * the event bus, so that the waiting verification page can close; the other mode binds the account
 * and updates the stored user. The request runs as a detached coroutine that may outlive the page,
 * and m_loading lets only one run at a time.
 */
#include "ui/account/SetPwdPage.h"

#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AccountAPI.h"
#include "texts/S.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/AccountNav.h"
#include "ui/auth/AuthRules.h"
#include "account/AccountManager.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/common/Decorations.h"

#include <QPointer>
#include <QVBoxLayout>

SetPwdPage::SetPwdPage(int mode, const QString &account, const QString &code, QWidget *parent)
    : BasePage(parent)
    , m_mode(mode)
    , m_account(account)
    , m_code(code)
{
    setObjectName(QStringLiteral("SetPwdPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = QStringLiteral("设置新密码");
    bar.withDivider = true;
    col->addWidget(new KLAppBar(bar, this));

    auto *form = new QWidget(this);
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    auto *card = new CardBox(form);
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(16, 16, 16, 16);
    m_password = new AccountInputField(S::common_password(), S::input_password_hint(), card);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setPassword(true);
    m_password->setMaxLength(auth_rules::kPasswordMaxLength);
    m_password->setValidator([](const QString &v) { return auth_rules::validatePassword(v, true); });
    cl->addWidget(m_password);
    fl->addWidget(card);
    fl->addSpacing(12);
    m_next = new KitButton(S::common_next(), KitButton::Kind::Filled, form);
    m_next->setObjectName(QStringLiteral("nextButton"));
    m_next->setMinHeight(46);
    fl->addWidget(m_next);

    col->addWidget(account_nav::buildFormScroller(form, this, 20, 20), 1);
    connect(m_next, &KitButton::activated, this, [this] {
        if (!m_loading)
            async::startDetached(_submit(), "setpwd");
    });
    // Enter is forwarded as the button's own signal, so it goes through the handler above and its
    // m_loading test rather than needing a second one.
    connect(m_password, &AccountInputField::submitted, m_next, &KitButton::activated);
    m_password->edit()->setFocus();
}

// A failed request must come back here with false; otherwise the flag would block each later
// attempt.
void SetPwdPage::setLoading(bool on)
{
    m_loading = on;
    m_next->setLoading(on);
}

QCoro::Task<void> SetPwdPage::_submit()
{
    if (m_loading || !m_password->validate())
        co_return;
    // Taken as a local before the first co_await, since the field goes away with the page.
    const QString password = m_password->text().trimmed();
    QPointer<SetPwdPage> self(this);
    setLoading(true);
    if (m_mode == 1) {
        auto res = co_await AccountAPI().resetPassword(m_account, m_code, functions::encodePwd(password));
        // Success closes this page and then sends the event; failure gives the button back for
        // another try. In both cases the page is touched only if it still exists, while the event
        // goes out regardless.
        if (res.ec == 200) {
            // The password is changed on the server: the find-password page below closes on the
            // event even when the user has already left this page.
            if (self)
                account_nav::closePage(self);
            EventBus::instance().sendEvent(QStringLiteral("account.setpwd.success"));
        } else if (self) {
            setLoading(false);
        }
        co_return;
    }
    // Read before the request, so that the update after the wait is made for the same account even
    // if another user has logged in by then.
    const QString uid = AccountManager::instance().userId();
    auto res = co_await AccountAPI().bindAccount(uid, m_account, m_code, password);
    // The server has made the binding: the stored user takes it whether or not the page is still open.
    if (res.ec == 200 && co_await AccountManager::instance().updateInfoOf(uid, res.data)) {
        if (self)
            account_nav::closePage(self);
        co_return;
    }
    if (self)
        setLoading(false);
}

/*
 * Drives four verification flows with one form, the mode choosing title, label, code type and what
 * follows. Asking for a code sets m_codeIssued and perhaps m_issuedDigest, which reveal the Next
 * button and feed the local check of the typed code. Modes 0 and 1 then pass account and code on
 * to another page, while a binding either collects a password first or is sent from here. Requests
 * run as detached coroutines, so after each wait the page is reached through a QPointer; m_sending
 * and m_binding keep the two kinds of request from overlapping themselves.
 */
#include "ui/account/RegisterVerifyPage.h"

#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AccountAPI.h"
#include "texts/S.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/AccountNav.h"
#include "ui/account/RegisterInfoPage.h"
#include "ui/account/SetPwdPage.h"
#include "ui/auth/AuthRules.h"
#include "account/AccountManager.h"
#include "ui/base/HomeWindow.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The support contact named in the "no code received" notice.
const QString kSupportContact = QStringLiteral("kelora_support");

// The default covers mode 0 as well as mode 3, so a registration is labelled as wanting an e-mail
// address.
QString accountLabel(int mode)
{
    switch (mode) {
    case 1: return S::login_phone_or_email();
    case 2: return S::phone();
    default: return S::email();
    }
}

// Mode 0 gives type 1, mode 1 gives 2, and modes 2 and 3 both give 3: the type alone does not tell
// a phone binding from an e-mail binding.
int codeType(int mode) { return mode == 0 ? 1 : mode == 1 ? 2 : 3; }
} // namespace

RegisterVerifyPage::RegisterVerifyPage(int mode, const std::optional<QString> &initialAccount, QWidget *parent)
    : BasePage(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("RegisterVerifyPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new KLAppBar(title(), this));

    auto *form = new QWidget(this);
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    if (mode == 0) {
        account_nav::addGreeting(fl, form);
    }
    m_account = new AccountInputField(accountLabel(mode), QString(), form);
    m_account->setObjectName(QStringLiteral("accountField"));
    // The same validator serves all modes; whether the account is of the kind a binding needs is
    // tested in _getVerifyCode().
    m_account->setValidator(&auth_rules::validateAccount);
    if (initialAccount)
        m_account->setText(*initialAccount);
    fl->addWidget(m_account);
    fl->addSpacing(16);

    m_code = new AccountInputField(QStringLiteral("验证码"), QString(), form);
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->setValidator(&auth_rules::validateCode);
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *trailing = new QWidget;
    auto *tl = new QHBoxLayout(trailing);
    tl->setContentsMargins(0, 0, 0, 0);
    m_codeButton = new KitButton(S::login_get_verify_code(), KitButton::Kind::Text, trailing);
    m_codeButton->setObjectName(QStringLiteral("codeButton"));
    m_spinner = new ActivityIndicator(24, trailing);
    m_spinner->hide();
    tl->addWidget(m_codeButton);
    tl->addWidget(m_spinner);
    m_code->setTrailing(trailing);
    fl->addWidget(m_code);
    fl->addSpacing(8);

    auto *linkRow = new QHBoxLayout;
    linkRow->addStretch(1);
    auto *cannot = new QLabel(form);
    // The link carries its colour in its text: it is written again when the theme changes.
    AppTheme::follow(cannot, [cannot](const Theme &t) {
        cannot->setText(QStringLiteral("<a href=\"#\" style=\"color:%1;\">%2</a>")
                            .arg(t.hintColor.name(), S::login_cannot_get_verify_code()));
    });
    cannot->setObjectName(QStringLiteral("cannotGetCode"));
    QFont lf = AppTheme::current().bodySmall.font();
    cannot->setFont(lf);
    connect(cannot, &QLabel::linkActivated, this, [this] { showCannotGetCode(); });
    linkRow->addWidget(cannot);
    fl->addLayout(linkRow);
    fl->addSpacing(32);

    m_next = new KitButton(S::common_next(), KitButton::Kind::Filled, form);
    m_next->setObjectName(QStringLiteral("nextButton"));
    m_next->setMinHeight(46);
    fl->addWidget(m_next);

    col->addWidget(account_nav::buildFormScroller(form, this, 32, 20), 1);

    // Enter walks through the form: from the account to the code field, and from there to the same
    // step as the Next button.
    connect(m_account, &AccountInputField::submitted, this, [this] { m_code->edit()->setFocus(); });
    connect(m_code, &AccountInputField::submitted, this, &RegisterVerifyPage::startNextStep);
    connect(m_next, &KitButton::activated, this, &RegisterVerifyPage::startNextStep);
    connect(m_codeButton, &KitButton::activated, this,
            [this] { async::startDetached(_getVerifyCode(), "getverifycode"); });
    // With both flags still false this shows the code button and hides the spinner and Next, which
    // appears once a code has been issued.
    refreshState();
    m_account->edit()->setFocus();
}

QString RegisterVerifyPage::title() const
{
    switch (m_mode) {
    case 0: return S::register_account();
    case 1: return S::find_password();
    case 2: return S::bind_phone();
    default: return S::bind_email();
    }
}

QAbstractButton *RegisterVerifyPage::codeButton() const { return m_codeButton; }

// The handlers hold a QPointer, so an event that arrives after the page is destroyed does nothing.
page_events::EventMap RegisterVerifyPage::initEventBus()
{
    QPointer<RegisterVerifyPage> self(this);
    page_events::EventMap map;
    // The event alone is not enough: a change that leaves nobody logged in keeps the page open.
    map.append({events::kAccountChange, [self](const QVariant &) {
                    if (self && AccountManager::instance().isLoggedIn())
                        account_nav::closePage(self);
                }});
    // SetPwdPage sends this event after a successful reset, its mode 1, which is reached from this
    // page's mode 1. The page that asked for the code then closes too, instead of reappearing with
    // a code already used.
    if (m_mode == 1)
        map.append({QStringLiteral("account.setpwd.success"), [self](const QVariant &) {
                        if (self)
                            account_nav::closePage(self);
                    }});
    return map;
}

// Derives the three visibilities from the two flags, so it must be called after either changes.
// While sending, the spinner takes the button's place; Next follows m_codeIssued alone.
void RegisterVerifyPage::refreshState()
{
    m_codeButton->setVisible(!m_sending);
    m_spinner->setVisible(m_sending);
    m_next->setVisible(m_codeIssued);
}

void RegisterVerifyPage::showCannotGetCode()
{
    m_account->edit()->clearFocus();
    m_code->edit()->clearFocus();
    platform_utils::DialogReactArgs args;
    args.withCancel = false;
    QString text = S::login_cannot_get_verify_code_weixin();
    text.replace(QStringLiteral("{support_contact}"), kSupportContact);
    platform_utils::showDialogReact(this, S::common_tips(), text, args);
}

// Runs one code request at a time and leaves the result in m_codeIssued and m_issuedDigest for
// _nextStep(). Each way out after m_sending is set has to clear it while the page exists, or no
// further code could be asked for.
QCoro::Task<void> RegisterVerifyPage::_getVerifyCode()
{
    const QString account = m_account->text().trimmed();
    if (account.isEmpty()) {
        functions::toast(QStringLiteral("请输入账号"));
        co_return;
    }
    if (m_sending)
        co_return;
    m_sending = true;
    // A new request voids the previous code at once. Keeping the old digest would check the newly
    // typed code against the wrong one, and if this request fails Next stays hidden.
    m_codeIssued = false;
    m_issuedDigest.reset();
    const bool isEmail = auth_rules::isEmailAccount(account);
    if ((m_mode == 3 && !isEmail) || (m_mode == 2 && isEmail)) {
        functions::toast(m_mode == 3 ? S::email_is_wrong() : S::phone_is_wrong());
        m_sending = false;
        refreshState();
        co_return;
    }
    refreshState();
    QPointer<RegisterVerifyPage> self(this);
    try {
        auto res = co_await AccountAPI().getVerifyCode(account, codeType(m_mode));
        if (!self)
            co_return;
        if (res.ec == 200) {
            m_codeIssued = true;
            m_issuedDigest = res.data;
        }
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("getVerifyCode: ") + QString::fromUtf8(e.what()));
    }
    // Tested again because a request that throws skips the check inside the try block, and the
    // page may have gone during that wait as well.
    if (!self)
        co_return;
    m_sending = false;
    refreshState();
}

void RegisterVerifyPage::startNextStep() { async::startDetached(_nextStep(), "verify next"); }

QCoro::Task<void> RegisterVerifyPage::_nextStep()
{
    // A binding is under way: a second tap or Enter would send it again.
    if (m_binding)
        co_return;
    // Both fields are validated before the results are combined, so a bad account does not hide a
    // bad code.
    const bool a = m_account->validate();
    const bool c = m_code->validate();
    if (!a || !c)
        co_return;
    const QString account = m_account->text().trimmed();
    const QString code = m_code->text().trimmed();
    // A reply without a digest leaves the check to the server at the next request.
    if (auth_rules::precheckCode(account, code, m_codeIssued, m_issuedDigest) == auth_rules::CodeCheck::Mismatch) {
        functions::toast(QStringLiteral("验证码错误"));
        co_return;
    }
    // For finding a password and for registering, nothing is sent here. Account and code travel to
    // the next page, whose own request carries them to the server.
    if (m_mode == 1) {
        base::gotoPage(this, new SetPwdPage(1, account, code));
        co_return;
    }
    if (m_mode == 0) {
        base::gotoPage(this, new RegisterInfoPage(account, code));
        co_return;
    }
    const std::optional<User> user = AccountManager::instance().user;
    const bool hasEmail = user && user->email && !user->email->isEmpty();
    const bool hasPhone = user && user->phone && !user->phone->isEmpty();
    // An account with neither e-mail nor phone is getting its first one, so a password is chosen
    // along with it on SetPwdPage in mode 2. With either already present, the binding is sent
    // directly below.
    if (!hasEmail && !hasPhone) {
        // The parent is fetched before this page closes, because it is the parent that then opens
        // the next page; this page would no longer be a fit starting point.
        QWidget *host = parentWidget();
        auto *next = new SetPwdPage(2, account, code);
        account_nav::closePage(this);
        base::gotoPage(host, next);
        co_return;
    }
    QPointer<RegisterVerifyPage> self(this);
    // The id is read before the wait and used for both the request and the update. Should the
    // login change meanwhile, the reply is still filed under the account that asked for it.
    const QString uid = AccountManager::instance().userId();
    setBinding(true);
    auto res = co_await AccountAPI().bindAccount(uid, account, code, QString());
    // The server has made the binding: the stored user takes it whether or not the page is still open.
    if (res.ec == 200 && co_await AccountManager::instance().updateInfoOf(uid, res.data)) {
        if (self)
            account_nav::closePage(self);
        co_return;
    }
    if (self)
        setBinding(false);
}

// The flag stops a repeat in _nextStep(), including one from Enter in the code field, which the
// button's loading look alone would not cover.
void RegisterVerifyPage::setBinding(bool on)
{
    m_binding = on;
    m_next->setLoading(on);
}

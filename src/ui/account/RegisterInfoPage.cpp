/*
 * Builds the profile form and, once both fields pass, sends the whole registration as one JSON
 * text together with the account and code handed to the constructor. The avatar arrives through a
 * callback that fills m_avatar, so it is ready before the user touches anything. Sending runs as a
 * detached coroutine that can outlive the page: it copies what it needs first and touches the page
 * afterwards only through a guarded pointer. A good reply leads through pre-login, the handover of
 * logged-out bills and post-login, in that order; m_loading keeps a second submission out
 * meanwhile.
 */
#include "ui/account/RegisterInfoPage.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/api/AccountAPI.h"
#include "core/sync/DataSyncer.h"
#include "core/sync/LoggedOutBills.h"
#include "texts/S.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/AccountNav.h"
#include "ui/account/avatar/AvatarChangeWidget.h"
#include "ui/auth/AuthRules.h"
#include "ui/auth/LoginFlow.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"

#include <QPointer>
#include <QVBoxLayout>

RegisterInfoPage::RegisterInfoPage(const QString &account, const QString &code, QWidget *parent)
    : BasePage(parent)
    , m_account(account)
    , m_code(code)
{
    setObjectName(QStringLiteral("RegisterInfoPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = S::register_set_info();
    bar.leadingIcon = KIcon::Close;
    col->addWidget(new KLAppBar(bar, this));

    auto *form = new QWidget(this);
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    // A new account always gets an avatar: the editor draws a random one at once and reports it.
    AvatarChangeWidget::Options ao;
    // The callback has to be in the options before the editor is built, because the editor's
    // constructor already calls it with the first random avatar. Set later, m_avatar would stay
    // empty until the user changed the picture.
    ao.onChanged = [this](const QString &avatar) { m_avatar = avatar; };
    fl->addWidget(new AvatarChangeWidget(ao, form));
    fl->addSpacing(32);

    m_nickname = new AccountInputField(S::nickname(), S::nickname_input_hint(), form);
    m_nickname->setObjectName(QStringLiteral("nicknameField"));
    m_nickname->setMaxLength(32);
    // Only blank input is refused: "   " trims to nothing and fails, while " Ann " passes and is
    // sent as "Ann", since _register() trims it.
    m_nickname->setValidator([](const QString &v) -> std::optional<QString> {
        if (v.trimmed().isEmpty())
            return S::nickname_input_hint();
        return std::nullopt;
    });
    fl->addWidget(m_nickname);
    fl->addSpacing(32);

    m_password = new AccountInputField(S::common_password(), S::input_password_hint(), form);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setPassword(true);
    m_password->setMaxLength(auth_rules::kPasswordMaxLength);
    m_password->setValidator([](const QString &v) { return auth_rules::validatePassword(v, true); });
    fl->addWidget(m_password);
    fl->addSpacing(32);

    m_done = new KitButton(S::register_done(), KitButton::Kind::Filled, form);
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setMinHeight(46);
    fl->addWidget(m_done);

    col->addWidget(account_nav::buildFormScroller(form, this, 32, 12), 1);
    // Shared by the button and by Enter in the password field, so both take the same m_loading
    // guard before a new coroutine is started.
    auto start = [this] {
        if (!m_loading)
            async::startDetached(_register(), "register");
    };
    connect(m_done, &KitButton::activated, this, start);
    connect(m_password, &AccountInputField::submitted, this, start);
    connect(m_nickname, &AccountInputField::submitted, this, [this] { m_password->edit()->setFocus(); });
    m_nickname->edit()->setFocus();
}

// An ordered_json keeps its members in the order they are inserted, where nlohmann's default json
// sorts them by key. The text therefore always runs name, gender, pwd, code, account, avatar, and
// moving a line here changes what is sent.
nlohmann::ordered_json RegisterInfoPage::buildProfile(const QString &name, const QString &password,
                                                      const QString &code, const QString &account,
                                                      const QString &avatar)
{
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    v["name"] = name.toStdString();
    v["gender"] = "1";
    v["pwd"] = functions::encodePwd(password).toStdString();
    v["code"] = code.toStdString();
    v["account"] = account.toStdString();
    v["avatar"] = avatar.toStdString();
    return v;
}

// Flag and button change together: the flag turns away further submissions, the button shows the
// user that one is running.
void RegisterInfoPage::setLoading(bool on)
{
    m_loading = on;
    m_done->setLoading(on);
}

QCoro::Task<void> RegisterInfoPage::_register()
{
    // Both validators run before either result is tested. Joined directly with &&, a bad nickname
    // would leave the password unchecked until the next try.
    const bool n = m_nickname->validate();
    const bool p = m_password->validate();
    if (!n || !p || m_loading)
        co_return;
    const QString name = m_nickname->text().trimmed();
    const QString password = m_password->text().trimmed();
    setLoading(true);
    QPointer<RegisterInfoPage> self(this);
    // Kept here: the page may be gone when the reply comes.
    const QString account = m_account;
    // The profile is complete before the first co_await, so no member is read once the page could
    // have been destroyed.
    const auto profile = buildProfile(name, password, m_code, account, m_avatar);
    auto res = co_await AccountAPI().registerAccount(QString::fromStdString(profile.dump()));
    // On a refusal the button is given back and the page stays open with its input, so the user
    // can correct it and send again.
    if (res.ec != 200) {
        if (self)
            setLoading(false);
        co_return;
    }
    AccountManager &session = AccountManager::instance();
    // As at a login: the bills recorded logged out take the new account's categories before any
    // request can send them.
    SyncPass pass = co_await DataSyncer::instance().acquirePass();
    // The pass is held from before pre-login until the bills have been moved, then given up before
    // afterLogin() starts. Releasing it earlier would let a sync run between the login and the
    // handover.
    if (res.data && session.onPreLogin(res.data->user, res.data->token)) {
        co_await logged_out_bills::passToAccount(session.userId());
        pass.reset();
        co_await session.afterLogin();
    } else {
        // The account exists, but a reply that names no user or carries no token logs nobody in;
        // the account is remembered for the login page all the same.
        session.onPreLogin(std::nullopt, std::nullopt);
        functions::toast(login_flow::registeredNotLoggedInMessage());
    }
    // Both outcomes reach this point, and it uses the local copy of the account because the page
    // may already be gone.
    KV::saveSysString(login_flow::kLoginAccount, account);
    KV::saveSysInt(login_flow::kLoginPlatform, auth_rules::platformOfAccount(account));
    if (self)
        account_nav::closePage(self);
}

/*
 * Signs a user in by account and password and offers the external sign-in buttons under the form.
 * The login button and Enter in the password field both lead to startLogin(), which runs
 * _gotoLogin() as a detached coroutine: validate, ask the server, complete the login, then do the
 * follow-up work. That coroutine does not close the page; the account-change handler from
 * initEventBus() does, so the page can be gone while the coroutine still runs. m_loading is set
 * from the request until a failure and blocks a second attempt.
 */
#include "ui/account/LoginPage.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/api/AccountAPI.h"
#include "platform/LoginKits.h"
#include "texts/S.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/AccountNav.h"
#include "ui/account/RegisterVerifyPage.h"
#include "ui/auth/AuthRules.h"
#include "ui/auth/LoginFlow.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/logger.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A round sign-in button: a disc in the service's colour with its mark.
class ThirdLoginButton : public QAbstractButton {
public:
    // The fixed square size makes the ellipse drawn in paintEvent() a circle.
    ThirdLoginButton(const QString &glyph, const QColor &color, QWidget *parent)
        : QAbstractButton(parent), m_glyph(glyph), m_color(color)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? m_color.darker(115) : m_color);
        // Insetting by 1 on each side leaves a disc of 42 in the square of 44, so its smoothed
        // edge is not cut off.
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        QFont f = font();
        // A mark of two characters such as "QQ" gets 13 pixels and a single one 18, so that both
        // fit the disc.
        f.setPixelSize(m_glyph.size() > 1 ? 13 : 18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, m_glyph);
    }

private:
    QString m_glyph;
    QColor m_color;
};

// A short line beside the section title.
class ShortRule : public QWidget {
public:
    explicit ShortRule(QWidget *parent) : QWidget(parent) { setFixedSize(36, 1); }

protected:
    // The colour is read from the theme at each paint, so a repaint after a theme change picks up
    // the new one.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::current().hintColor.lighter(130));
    }
};

QWidget *shortRule(QWidget *parent) { return new ShortRule(parent); }

} // namespace

// Stacks the app bar, the form and the external sign-in section. Only the form's scroller has a
// stretch factor, so the section keeps to the bottom of the page while the form scrolls above it.
LoginPage::LoginPage(QWidget *parent)
    : BasePage(parent)
{
    setObjectName(QStringLiteral("LoginPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    KLAppBar::Options bar;
    bar.title = S::login();
    bar.leadingIcon = KIcon::Close;
    bar.withDivider = false;
    bar.centerTitle = false;
    col->addWidget(new KLAppBar(bar, this));

    auto *form = new QWidget(this);
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    account_nav::addGreeting(fl, form);

    m_account = new AccountInputField(S::account(), S::login_phone_or_email(), form);
    m_account->setObjectName(QStringLiteral("accountField"));
    m_account->setValidator(&auth_rules::validateAccount);
    fl->addWidget(m_account);
    fl->addSpacing(16);

    m_password = new AccountInputField(S::common_password(), S::account_pwd_hint(), form);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setPassword(true);
    m_password->setMaxLength(auth_rules::kPasswordMaxLength);
    // A validator receives just the text, so the lambda supplies the second argument of
    // validatePassword().
    m_password->setValidator([](const QString &v) { return auth_rules::validatePassword(v, false); });
    fl->addWidget(m_password);
    fl->addSpacing(32);

    m_loginButton = new KitButton(S::login_start(), KitButton::Kind::Filled, form);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setMinHeight(46);
    fl->addWidget(m_loginButton);
    fl->addSpacing(12);

    auto *links = new QHBoxLayout;
    links->addStretch(1);
    auto *forget = new KitButton(S::login_forget_pwd(), KitButton::Kind::Text, form);
    auto *reg = new KitButton(S::register_account(), KitButton::Kind::Text, form);
    forget->setObjectName(QStringLiteral("forgetButton"));
    reg->setObjectName(QStringLiteral("registerButton"));
    m_forget = forget;
    m_register = reg;
    links->addWidget(forget);
    links->addSpacing(24);
    links->addWidget(reg);
    links->addStretch(1);
    fl->addLayout(links);

    col->addWidget(account_nav::buildFormScroller(form, this, 32, 20), 1);
    col->addWidget(buildThirdSection());

    // The account of the last password sign-in.
    m_account->setText(KV::getSysString(login_flow::kLoginAccount).value_or(QString()));

    // Enter walks through the form: from the account to the password, and from there to the
    // sign-in.
    connect(m_account, &AccountInputField::submitted, this, [this] { m_password->edit()->setFocus(); });
    connect(m_password, &AccountInputField::submitted, this, &LoginPage::startLogin);
    connect(m_loginButton, &KitButton::activated, this, &LoginPage::startLogin);
    // Password recovery takes along the account typed so far, while registration below starts
    // without one; the first argument tells the two uses of the page apart.
    connect(forget, &KitButton::activated, this,
            [this] { base::gotoPage(this, new RegisterVerifyPage(1, m_account->text().trimmed())); });
    connect(reg, &KitButton::activated, this, [this] { base::gotoPage(this, new RegisterVerifyPage(0)); });
}

LoginPage::~LoginPage()
{
    // Ends the subscriptions collected in buildThirdSection(), so that none outlives the page.
    for (int s : m_kitSubscriptions)
        login_kits::cancel(s);
}

void LoginPage::open(QWidget *context) { base::gotoPage(context, new LoginPage()); }

// The event alone does not tell that somebody is logged in, so the login state is checked before
// closing. The QPointer covers a delivery after the page is deleted. closePage() is used rather
// than a plain pop because another page, such as the registration one, may lie on top of this one.
page_events::EventMap LoginPage::initEventBus()
{
    QPointer<LoginPage> self(this);
    return {{events::kAccountChange, [self](const QVariant &) {
                 if (self && AccountManager::instance().isLoggedIn())
                     account_nav::closePage(self);
             }}};
}

// Called from the constructor, it also fills m_kitSubscriptions, m_thirdButtons and the two
// availability flags. The flags are read once, so an app installed while the page is open gets its
// button only when the page is opened anew.
QWidget *LoginPage::buildThirdSection()
{
    // The kits: registered and listened to for the page's lifetime; the stand-in never answers.
    using login_kits::Kit;
    login_kits::registerApp(Kit::Weibo);
    m_kitSubscriptions << login_kits::subscribe(Kit::Weibo, {});
    login_kits::registerApp(Kit::WeChat);
    m_kitSubscriptions << login_kits::subscribe(Kit::WeChat, {});
    m_weChatAvailable = login_kits::isWeChatAvailable();
    m_qqAvailable = login_kits::isQQAvailable();
    login_kits::registerApp(Kit::QQ);
    m_kitSubscriptions << login_kits::subscribe(Kit::QQ, {});

    auto *holder = new QWidget(this);
    auto *hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *section = new QWidget(holder);
    section->setMaximumWidth(420);
    hl->addWidget(section);
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(16, 8, 16, 24);
    col->setSpacing(14);
    auto *titleRow = new QHBoxLayout;
    titleRow->addStretch(1);
    titleRow->addWidget(shortRule(section), 0, Qt::AlignVCenter);
    auto *title = new StyledLabel(S::login_by_third(), roles::hint, section);
    titleRow->addSpacing(10);
    titleRow->addWidget(title);
    titleRow->addSpacing(10);
    titleRow->addWidget(shortRule(section), 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    col->addLayout(titleRow);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The row starts with a stretch and each button adds one after itself, which keeps the gaps
    // equal: three buttons share four gaps. The order of the calls is also the order of
    // thirdButtons().
    auto add = [&](QAbstractButton *b) {
        row->addWidget(b);
        row->addStretch(1);
        m_thirdButtons << b;
    };
    if (login_kits::hasAppleSignIn())
        add(buildThirdLoginButton(QStringLiteral("apple"), QStringLiteral("A"), Qt::black, &LoginPage::_loginByApple));
    if (m_weChatAvailable)
        add(buildThirdLoginButton(QStringLiteral("weixin"), QStringLiteral("微"), QColor(0x07, 0xC1, 0x60),
                                  &LoginPage::_loginByWeiXin));
    if (m_qqAvailable)
        add(buildThirdLoginButton(QStringLiteral("qq"), QStringLiteral("QQ"), QColor(0x12, 0xB7, 0xF5),
                                  &LoginPage::_loginByQQ));
    // Weibo is added without an availability check, so the row has at least one button.
    add(buildThirdLoginButton(QStringLiteral("weibo"), QStringLiteral("博"), QColor(0xE6, 0x16, 0x2D),
                              &LoginPage::_loginByWeiBo));
    col->addLayout(row);
    return holder;
}

// The name serves twice: as the object name by which users of thirdButtons() tell the service, and
// as the tooltip the user sees. Changing it changes both.
QAbstractButton *LoginPage::buildThirdLoginButton(const QString &name, const QString &glyph, const QColor &color,
                                                  void (LoginPage::*action)())
{
    auto *b = new ThirdLoginButton(glyph, color, this);
    b->setObjectName(name);
    b->setToolTip(name);
    connect(b, &QAbstractButton::clicked, this, action);
    return b;
}

// True means that the caller may go on to the kit; on a desktop system the notice is shown and the
// result is false.
bool LoginPage::_beforeLoginByThird()
{
    if (!login_kits::isPCDevice())
        return true;
    account_nav::showThirdLoginDesktopNotice(this);
    return false;
}

// On systems with the kits these ask them to authorise; the answers arrive through the
// subscriptions. This build has no kit, so the desktop notice is all that happens.
void LoginPage::_loginByWeiBo() { _beforeLoginByThird(); }
void LoginPage::_loginByQQ() { _beforeLoginByThird(); }

void LoginPage::_loginByWeiXin()
{
    if (!m_weChatAvailable) {
        functions::toast(QStringLiteral("检测到你手机未安装微信，无法登录"));
        return;
    }
    _beforeLoginByThird();
}

void LoginPage::_loginByApple() { functions::toast(QStringLiteral("登录失败，请稍后重试")); }

void LoginPage::startLogin()
{
    // Enter in the password field does not pass through the button, so this flag, not the button's
    // loading look, is what stops a second request.
    if (m_loading)
        return;
    async::startDetached(_gotoLogin(), "login");
}

void LoginPage::setLoading(bool on)
{
    m_loading = on;
    m_loginButton->setLoading(on);
}

void LoginPage::_onLoginError() { setLoading(false); }

// The page may be deleted during any co_await here, so members are touched after one only once
// self has been checked. The account, the password and the response are locals of the coroutine
// and stay valid without the page.
QCoro::Task<void> LoginPage::_gotoLogin()
{
    // Both checks run before the test, so two bad fields show two messages; joining the calls with
    // && would skip the second. If both fail, the account gets the focus.
    const bool accountOk = m_account->validate();
    const bool passwordOk = m_password->validate();
    if (!accountOk || !passwordOk) {
        if (!accountOk)
            m_account->edit()->setFocus();
        co_return;
    }
    // Set before the first co_await, so that a second startLogin() is already refused while the
    // request is under way.
    setLoading(true);
    QPointer<LoginPage> self(this);
    try {
        const QString account = m_account->text().trimmed();
        const QString password = m_password->text().trimmed();
        auto res = co_await AccountAPI().login(account, password);
        // If the page was closed during the request, the answer is dropped and completeLogin() is
        // not reached.
        if (!self)
            co_return;
        // A code of 200 without data also counts as a failure, because the user and token are read
        // from the data below.
        if (res.ec != 200 || !res.data) {
            _onLoginError();
            co_return;
        }
        const bool ok = co_await login_flow::completeLogin(res.data->user, res.data->token);
        // Only a failure ends the loading state. After a success it stays on, so the form cannot
        // be sent again before the page closes.
        if (!ok) {
            if (self)
                _onLoginError();
            co_return;
        }
        // The page may already be gone: "account.change" closed it.
        co_await login_flow::onLoginSuccess(auth_rules::platformOfAccount(account),
                                            res.json.value_or(nlohmann::ordered_json::object()), account);
    } catch (const std::exception &e) {
        // Catches exceptions from the request and from the later steps alike. One thrown by
        // onLoginSuccess() arrives when completeLogin() has already succeeded.
        logger::w(QStringLiteral("登录出错: ") + QString::fromUtf8(e.what()));
        if (self)
            _onLoginError();
    }
}

#include "ui/account/AccountInfoPage.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AccountAPI.h"
#include "core/network/api/UserAPI.h"
#include "texts/S.h"
#include "ui/account/AccountNav.h"
#include "ui/account/RegisterVerifyPage.h"
#include "ui/account/avatar/AvatarChangeWidget.h"
#include "ui/account/delete/DeleteAccoutnStep1.h"
#include "ui/account/loginrecord/LoginRecordManagePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/ScrollBody.h"
#include "ui/common/StyledLabel.h"
#include "ui/settings/SettingRows.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/SmallViews.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <nlohmann/json.hpp>

namespace {
// As at registration: a name of at most 32 characters, and not blank.
constexpr int kNameMaxLength = 32;

bool refuseBlankName(const QString &text)
{
    if (!text.trimmed().isEmpty())
        return false;
    functions::toast(S::nickname_input_hint());
    return true;
}
} // namespace

namespace account_info {
QCoro::Task<bool> saveAvatar(QString avatar)
{
    AccountManager &am = AccountManager::instance();
    if (!am.user)
        co_return false;
    const QString uid = am.userId();
    // The session's user takes the avatar before the request goes: a refused save (the request
    // layer toasts it) leaves it there until the server's user information next replaces it. The
    // answer writes nothing, so one that comes after a logout or another login changes no user.
    User u = *am.user;
    u.avatar = avatar;
    co_await am.updateInfoOf(uid, u);
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    v["avatar"] = avatar.toStdString();
    auto res = co_await UserAPI().updateInfo(uid, QString::fromStdString(v.dump()));
    co_return res.ec == 200;
}
} // namespace account_info

AccountInfoPage::AccountInfoPage(QWidget *parent)
    : BasePage(parent)
    , m_col(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("AccountInfoPage"));
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = S::account_info_title();
    m_bar = new KLAppBar(bar, this);
    m_col->addWidget(m_bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_col->addWidget(m_scroll, 1);
}

AccountInfoPage::~AccountInfoPage()
{
    // A new avatar goes to the server when the page closes (only the last one chosen). Storing
    // it sends "account.refresh" at once: this page no longer listens by then.
    stopEvents();
    AccountManager &am = AccountManager::instance();
    if (m_newAvatar && am.user && am.user->avatar.value_or(QString()) != *m_newAvatar)
        async::startDetached(account_info::saveAvatar(*m_newAvatar), "save avatar");
}

page_events::EventMap AccountInfoPage::initEventBus()
{
    return {{events::kAccountChange, [this](const QVariant &) { onAccountEvent(); }},
            {events::kAccountRefresh, [this](const QVariant &) { onAccountEvent(); }}};
}

void AccountInfoPage::onStart()
{
    QTimer::singleShot(250, this, [this] {
        // No WeChat kit on this system: the WeChat row is never offered, nothing to subscribe to.
        m_ready = true;
        rebuild();
    });
}

void AccountInfoPage::onAccountEvent()
{
    if (!AccountManager::instance().isLoggedIn()) {
        if (!m_closing) {
            m_closing = true;
            QPointer<AccountInfoPage> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self)
                    account_nav::closePage(self);
            });
        }
        return;
    }
    if (m_ready)
        rebuild();
}

void AccountInfoPage::confirm(const QString &title, const QString &message, std::function<void()> onConfirm,
                              const QString &confirmText)
{
    platform_utils::DialogReactArgs args;
    args.themeColor = AppTheme::current().errorColor;
    if (!confirmText.isEmpty())
        args.confirmText = confirmText;
    // The question is an overlay of the window and may outlive the page (a logout elsewhere
    // closes the page under it): confirmed then, it does nothing.
    args.confirmCallback = [self = QPointer<AccountInfoPage>(this), onConfirm = std::move(onConfirm)] {
        if (self)
            onConfirm();
    };
    platform_utils::showDialogReact(this, title, message, args);
}

void AccountInfoPage::rebuild()
{
    const auto &user = AccountManager::instance().user;
    if (!m_ready || !user) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("accountBody"));
        base::replaceScrollBody(m_scroll, empty);
        m_rows = nullptr;
        return;
    }
    if (m_bar->findChild<QWidget *>(QStringLiteral("deleteAction")) == nullptr) {
        KLAppBar::Options bar;
        bar.title = S::account_info_title();
        auto *del = KLAppBar::buildSimpleBarAction([this] {
            confirm(S::cancel_account_title(), S::cancel_account_hint(),
                    [this] { base::gotoPage(this, new DeleteAccoutnStep1); }, S::cancel_account_view_risk());
        }, KIcon::None, S::cancel_account_title_simply());
        del->setObjectName(QStringLiteral("deleteAction"));
        bar.actions << del;
        auto *newBar = new KLAppBar(bar, this);
        m_col->replaceWidget(m_bar, newBar);
        m_bar->deleteLater();
        m_bar = newBar;
    }
    if (!m_shownName)
        m_shownName = user->name.value_or(QString());

    // The avatar editor is made once: a redraw (a rename, a refresh of the user) keeps it
    // unfolded as it is and lets an upload under way report to it.
    if (!m_rows) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("accountBody"));
        auto *pageCol = new QVBoxLayout(page);
        pageCol->setContentsMargins(12, 0, 12, 12);
        pageCol->setSpacing(0);
        AvatarChangeWidget::Options ao;
        ao.avatar = m_newAvatar ? m_newAvatar : user->avatar;
        ao.uploadOffered = true;
        ao.foldable = true;
        QPointer<AccountInfoPage> self(this);
        ao.onChanged = [self](const QString &a) {
            if (self)
                self->m_newAvatar = a;
        };
        pageCol->addWidget(new AvatarChangeWidget(ao, page));
        m_rows = new QWidget(page);
        pageCol->addWidget(m_rows);
        pageCol->addStretch(1);
        base::replaceScrollBody(m_scroll, page);
    }
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    using setting_rows::arrowRow;
    const qint64 platform = user->platform.value_or(-1);
    col->addWidget(arrowRow(
        QStringLiteral("nameRow"), S::nickname(), *m_shownName, [this] { editName(); }, body));
    auto *date = new OptionItem({S::register_date(), QString(), nullptr, date_utils::time2Date(user->time.value_or(0)), {}, false}, body);
    date->setObjectName(QStringLiteral("registerDateRow"));
    col->addWidget(date);
    auto *account = new OptionItem({S::register_new_account(), QString(), nullptr, user->getAccount(), {}, false}, body);
    account->setObjectName(QStringLiteral("accountRow"));
    col->addWidget(account);
    const QString phone = user->phone.value_or(QString());
    if (platform != 2 && !phone.isEmpty())
        col->addWidget(arrowRow(QStringLiteral("phoneRow"), S::bind_phone(), phone, [this] {
            confirm(S::unbind_phone(), S::unbind_phone_msg(), [this] { async::startDetached(_unbind(2), "unbind"); });
        }, body));
    if (platform != 6) {
        const QString email = user->email.value_or(QString());
        col->addWidget(arrowRow(QStringLiteral("emailRow"), S::bind_email(), email.isEmpty() ? S::bind_not() : email,
                                [this, email] {
                                    if (email.isEmpty()) {
                                        base::gotoPage(this, new RegisterVerifyPage(3));
                                        return;
                                    }
                                    confirm(S::unbind_email(), S::unbind_email_msg(),
                                            [this] { async::startDetached(_unbind(6), "unbind"); });
                                }, body));
    }
    col->addSpacing(12);
    col->addWidget(arrowRow(QStringLiteral("loginRecordRow"), S::login_record_manage(), QString(),
                            [this] { base::gotoPage(this, new LoginRecordManagePage); }, body));
    OptionItem::Options lo;
    lo.title = S::logout();
    lo.trailingWidget = new QWidget;
    lo.onTap = [this] {
        confirm(S::logout(), S::logout_confirm_msg(), [this] { async::startDetached(_logout(), "logout"); });
    };
    lo.lastInGroup = true;
    auto *logout = new OptionItem(lo, body);
    logout->setObjectName(QStringLiteral("logoutRow"));
    if (auto *title = logout->findChild<StyledLabel *>())
        title->setRole([](const Theme &t) { return t.bodyMedium.withColor(t.errorColor); });
    col->addWidget(logout);
    QWidget *page = m_rows->parentWidget();
    page->layout()->replaceWidget(m_rows, body);
    body->setPalette(QPalette()); // built without a parent: from here it follows the theme
    // Out of the page at once, so nothing finds the old rows; deleted later, as a tap on one of
    // them may still be running.
    m_rows->hide();
    m_rows->setParent(nullptr);
    m_rows->deleteLater();
    m_rows = body;
    body->show();
}

void AccountInfoPage::editName()
{
    kelora_dialog::TextFieldArgs args;
    args.inputFormatters <<
        [](const QString &before, const QString &now) { return now.size() > kNameMaxLength ? before : now; };
    // A blank name keeps the dialog open, with its message.
    args.keepDialogIfConfirm = true;
    auto dialog = std::make_shared<QPointer<Overlay>>();
    *dialog = kelora_dialog::showTextFieldAlertDialog(
        this, S::nickname(), m_shownName, S::nickname_input_hint(),
        [self = QPointer<AccountInfoPage>(this), dialog](const QString &text) {
            if (refuseBlankName(text))
                return;
            if (*dialog)
                (*dialog)->dismiss();
            if (self)
                self->rename(text);
        },
        args);
}

void AccountInfoPage::rename(const QString &text)
{
    const auto &user = AccountManager::instance().user;
    if (!user || refuseBlankName(text))
        return;
    const QString name = text.trimmed();
    if (name == user->name.value_or(QString()))
        return;
    m_shownName = name;
    rebuild();
    async::startDetached(_rename(name), "rename");
}

QCoro::Task<> AccountInfoPage::_rename(QString name)
{
    QPointer<AccountInfoPage> self(this);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this);
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    v["name"] = name.toStdString();
    AccountManager &am = AccountManager::instance();
    const QString uid = am.userId();
    auto res = co_await UserAPI().updateInfo(uid, QString::fromStdString(v.dump()));
    // The name belongs to the user it was sent for: after a logout or another login meanwhile
    // nothing is stored.
    if (res.ec == 200 && am.user && am.userId() == uid) {
        User u = *am.user;
        u.name = name;
        co_await am.updateInfoOf(uid, u);
    } else {
        logger::w(QStringLiteral("rename failed: %1").arg(res.ec));
        // The page shows the name that is kept, not the refused one.
        if (self && am.user && am.userId() == uid) {
            self->m_shownName = am.user->name.value_or(QString());
            self->rebuild();
        }
    }
    if (loading)
        loading->dismiss();
}

QCoro::Task<> AccountInfoPage::_unbind(qint64 platform)
{
    QPointer<AccountInfoPage> self(this);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, true);
    AccountManager &am = AccountManager::instance();
    const QString uid = am.userId();
    auto res = co_await AccountAPI().unbind(uid, platform);
    if (loading)
        loading->dismiss();
    // A session that ended meanwhile stays ended.
    if (res.ec == 200 && res.data)
        co_await am.updateInfoOf(uid, res.data);
}

QCoro::Task<> AccountInfoPage::_logout()
{
    AccountManager &am = AccountManager::instance();
    co_await AccountAPI().logout(am.userId());
    // The session ends whatever the server answered.
    am.onLogout();
}

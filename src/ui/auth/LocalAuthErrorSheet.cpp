/*
 * Offers a locked-out user two ways on: log out, which resets the lock, or close the sheet. The
 * static show wraps a new sheet in an overlay and gives it to the home window of the calling
 * widget. The logout runs as a detached coroutine that has to allow for the sheet going away
 * before it ends.
 */
#include "ui/auth/LocalAuthErrorSheet.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/auth/LocalAuth.h"
#include "core/eventbus/EventBus.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/icons/KitIcons.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

LocalAuthErrorSheet::LocalAuthErrorSheet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LocalAuthErrorSheet"));
    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);
    auto *picture = new QLabel(this);
    picture->setPixmap(kit_icons::picture(QStringLiteral("assets/guide/error.svg"), QSize(120, 120), devicePixelRatioF()));
    picture->setAlignment(Qt::AlignCenter);
    col->addWidget(picture);
    col->addSpacing(24);
    auto *guide = new QLabel(S::auth_failed_guide(), this);
    guide->setWordWrap(true);
    guide->setFont(t.bodyMedium.font());
    col->addWidget(guide);
    col->addSpacing(24);
    auto *logout = new KitButton(S::logout(), KitButton::Kind::Filled, this);
    logout->setObjectName(QStringLiteral("lockLogout"));
    logout->setMinHeight(44);
    // The click only starts the coroutine; it carries on after the handler has returned.
    connect(logout, &KitButton::activated, this, [this] { async::startDetached(_clearAndLogOut(), "lock logout"); });
    col->addWidget(logout);
    col->addSpacing(8);
    auto *close = new KitButton(S::common_close(), KitButton::Kind::Outlined, this);
    close->setObjectName(QStringLiteral("lockErrorClose"));
    close->setMinHeight(44);
    connect(close, &KitButton::activated, this, [this] { closeOverlayOf(this); });
    col->addWidget(close);
}

// context serves only to find the home window. Without one the overlay is never shown and has to
// be deleted here, since nobody else takes it.
void LocalAuthErrorSheet::show(QWidget *context)
{
    // The sheet belongs to the lock: above it, and the only thing besides it that takes input.
    auto *o = new Overlay(Overlay::Kind::Sheet, new LocalAuthErrorSheet);
    if (HomeWindow *w = HomeWindow::of(context))
        w->showOverlayOverLock(o);
    else
        o->deleteLater();
}

// The lock type is saved before the account manager is called, so a screen that reads the lock
// again in response finds the new value.
QCoro::Task<> LocalAuthErrorSheet::_clearAndLogOut()
{
    QPointer<LocalAuthErrorSheet> self(this);
    co_await local_auth::saveSecurityType(-1);
    if (AccountManager::instance().isLoggedIn())
        AccountManager::instance().onLogout();
    else
        // Nobody to log out: the root screen still re-reads the (now cleared) lock.
        AccountManager::instance().notifyLogin();
    // The sheet may have been destroyed during the wait or by the account change, so it is closed
    // only if it still exists.
    if (self)
        closeOverlayOf(self);
}

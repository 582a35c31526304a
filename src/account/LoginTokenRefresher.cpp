/*
 * Settles a session that is logged in but holds no token: an unreadable token is read once more,
 * and a missing one ends the session. The result is in failed before the view is told.
 */
#include "account/LoginTokenRefresher.h"

#include "account/AccountManager.h"
#include "core/UiSeams.h"
#include "utils/logger.h"

bool LoginTokenRefresher::hasToken()
{
    const auto &t = AccountManager::instance().token;
    return t && !t->isEmpty();
}

bool LoginTokenRefresher::needRefresh() { return AccountManager::instance().isLoggedIn() && !hasToken(); }

QCoro::Task<> LoginTokenRefresher::startRefreshToken()
{
    if (refreshing)
        co_return;
    failed = false;
    // Set before the await, so a second call made during the read returns at once.
    refreshing = true;
    AccountManager &am = AccountManager::instance();
    if (needRefresh() && am.tokenUnreadable()) {
        try {
            co_await am.readTokenAgain();
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("token read error: ") + QString::fromUtf8(e.what()));
        }
    }
    bool success = hasToken();
    // Asked again because the read may have changed the state; a token still unreadable skips the
    // logout and counts as a failure.
    if (needRefresh() && !am.tokenUnreadable()) {
        logger::d(QStringLiteral("会话没有令牌，需要重新登录"));
        seams::showToast(QStringLiteral("登录已失效，请重新登录"), false);
        am.onLogout();
        success = true; // the session is over; nothing is left to wait for
    }
    refreshing = false;
    failed = !success;
    if (_view)
        _view->onRefreshFinished();
}

#include "ui/auth/LoginFlow.h"

#include "account/AccountManager.h"
#include "bean/Category.h"
#include "utils/SessionHooks.h"
#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/ClientConfigRefresher.h"
#include "core/network/api/CategoryAPI.h"
#include "core/sync/DataSyncer.h"
#include "core/sync/LoggedOutBills.h"
#include "database/CategoryDao.h"
#include "ui/book/BookListPresenter.h"
#include "utils/logger.h"

namespace login_flow {
namespace {

void saveCategories(const QList<Category> &list)
{
    try {
        CategoryDao().saveTree(list);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("登录后保存分类失败: ") + QString::fromUtf8(e.what()));
    }
}

// What made the first loads fail, or nothing when they succeeded.
QCoro::Task<std::optional<QString>> loadInitDataOrReason()
{
    try {
        const QString uid = AccountManager::instance().userId();
        // Both types, for the book current before the login (the new user's is restored later).
        auto cats = co_await CategoryAPI().list(uid, session_hooks::currentBookId().value_or(-1), -1);
        if (cats.ec != 200)
            co_return undoneMessage();
        // Without a category no bill can be saved: such a login is not finished.
        const QList<Category> categories = cats.data.value_or(QList<Category>());
        if (categories.isEmpty()) {
            logger::w(QStringLiteral("首次加载失败: 分类列表为空"));
            co_return noCategoriesMessage();
        }
        saveCategories(categories);
        co_await home_page_initer::refresh_client_configs(false);
        // The visible books, stored as the book list stores them; a failed list keeps the local
        // ones and does not undo the login.
        BookListPresenterImpl books;
        co_await books.loadFromAPI(1);
        co_return std::nullopt;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("首次加载失败: ") + QString::fromUtf8(e.what()));
        co_return undoneMessage();
    }
}
} // namespace

QCoro::Task<bool> loadInitData()
{
    const std::optional<QString> failure = co_await loadInitDataOrReason();
    co_return !failure;
}

QString undoneMessage() { return QStringLiteral("登录未完成：账户数据加载失败，请稍后重新登录"); }
QString incompleteReplyMessage() { return QStringLiteral("登录失败：服务器的回复缺少账户信息，请稍后重试"); }
QString registeredNotLoggedInMessage()
{
    return QStringLiteral("注册成功，请用新账号登录");
}
QString noCategoriesMessage() { return QStringLiteral("登录未完成：服务器没有返回可用的分类，请稍后重新登录"); }

QCoro::Task<bool> completeLogin(const std::optional<User> &user, const std::optional<QString> &token)
{
    AccountManager &session = AccountManager::instance();
    // From the moment the user is held until the bills recorded logged out have the account's
    // categories, no request may send them.
    SyncPass pass = co_await DataSyncer::instance().acquirePass();
    if (!session.onPreLogin(user, token)) {
        // A success reply that names no user or carries no token logs nobody in: say so.
        session.onPreLogin(std::nullopt, std::nullopt);
        logger::d(QStringLiteral("登录回复缺少 %1").arg(user && user->hasId() ? QStringLiteral("token") : QStringLiteral("user")));
        functions::toastError(incompleteReplyMessage());
        co_return false;
    }
    if (const std::optional<QString> failure = co_await loadInitDataOrReason()) {
        // Either the login completes or nothing of it stays: no half-held session.
        session.onPreLogin(std::nullopt, std::nullopt);
        functions::toastError(*failure);
        co_return false;
    }
    // The account's categories of the current book are stored now.
    co_await logged_out_bills::passToAccount(session.userId());
    pass.reset();
    co_await session.afterLogin();
    co_return true;
}

QCoro::Task<void> onLoginSuccess(int platform, const nlohmann::ordered_json &data,
                                 const std::optional<QString> &recordAccount)
{
    KV::saveSysString(kLoginAccount, recordAccount);
    KV::saveSysInt(kLoginPlatform, platform);
    if (data.is_object() && data.contains("userconfigs"))
        UserApiConfigs::saveConfigs(data["userconfigs"]);
    co_return;
}

} // namespace login_flow

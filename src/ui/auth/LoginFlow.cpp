#include "ui/auth/LoginFlow.h"

#include "bean/Book.h"
#include "bean/Category.h"
#include "core/SessionHooks.h"
#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/network/CommonRequest.h"
#include "core/network/api/AccountAPI.h"
#include "database/BookDao.h"
#include "database/BookMemberDao.h"
#include "database/CategoryDao.h"
#include "ui/auth/LoginSession.h"
#include "utils/logger.h"

namespace login_flow {
namespace {

using json = nlohmann::ordered_json;

class CategoryListParser : public AbsListParser<Category> {
public:
    std::optional<Category> parseItem(const json &item) const override { return Category::fromJson(item); }
};

class BookListParser : public AbsListParser<Book> {
public:
    std::optional<Book> parseItem(const json &item) const override { return Book::fromJson(item); }
};

ConfigRefresher &refresherSlot()
{
    static ConfigRefresher r;
    return r;
}

void saveCategories(const QList<Category> &list)
{
    QList<Category> rows;
    for (const Category &c : list) {
        rows.append(c);
        if (c.subList)
            for (const Category &child : *c.subList)
                rows.append(child);
    }
    try {
        CategoryDao().saveAll(rows);
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("登录后保存分类失败: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> builtInRefresh(bool notify)
{
    const QString stampKey = QStringLiteral("time_refresh_client_configs");
    if (!functions::isExpired(stampKey, 14400000)) {
        logger::d(QStringLiteral("=========无需更新 config"));
        co_return;
    }
    const bool installed = KV::getSysBool(QStringLiteral("app_has_installed"), false);
    try {
        const qint64 version = KV::getSysInt(QStringLiteral("client_config_version")).value_or(-1);
        auto res = co_await ClientAPI().init(LoginSession::current().userId(), version, !installed);
        if (res.ec == 200 && res.json && res.json->is_object()) {
            const json &d = *res.json;
            if (d.contains("configs") && d["configs"].is_object()) {
                const json &c = d["configs"];
                if (c.contains("version") && c["version"].is_number())
                    KV::saveSysInt(QStringLiteral("client_config_version"), c["version"].get<qint64>());
                ApiConfigs::saveConfigs(c);
            }
            if (d.contains("userinfo")) {
                if (auto u = User::fromJson(d["userinfo"]))
                    co_await LoginSession::current().updateInfo(u, notify);
            }
            if (d.contains("userconfigs"))
                UserApiConfigs::saveConfigs(d["userconfigs"]);
            functions::recordExpire(stampKey);
        }
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("refresh_client_configs: ") + QString::fromUtf8(e.what()));
    }
    if (!installed)
        KV::saveSysBool(QStringLiteral("app_has_installed"), true);
}

} // namespace

void setClientConfigRefresher(ConfigRefresher refresher) { refresherSlot() = std::move(refresher); }

QCoro::Task<void> refreshClientConfigs(bool notify)
{
    if (refresherSlot())
        co_await refresherSlot()(notify);
    else
        co_await builtInRefresh(notify);
}

QCoro::Task<bool> loadBooksFromApi(qint64 visibleType)
{
    const QString uid = LoginSession::current().userId();
    CommonRequest r;
    r.path(QStringLiteral("book"), QStringLiteral("list"));
    r.userId(uid);
    r.type(visibleType);
    auto res = co_await r.post(BookListParser());
    if (res.ec != 200)
        co_return false;
    const QList<Book> books = res.data.value_or(QList<Book>());
    BookDao dao;
    // The user's stored books of that visibility go first: the server's list replaces them.
    QList<Book> old = dao.listAll(QStringList{QStringLiteral("userid")}, {uid});
    for (const Book &b : old)
        if (b.bookid && (visibleType == -1 || b.visible.value_or(1) == visibleType))
            dao.deleteAll(QStringList{QStringLiteral("bookid")}, {*b.bookid});
    dao.saveAll(books);
    BookMemberDao members;
    for (const Book &b : books)
        if (b.members && b.bookid)
            members.saveAll(QList<BookMember>(b.members->begin(), b.members->end()), *b.bookid);
    if (!books.isEmpty()) {
        if (visibleType == -1) {
            functions::recordExpire(QStringLiteral("book_refresh_1"));
            functions::recordExpire(QStringLiteral("book_refresh_0"));
        } else {
            functions::recordExpire(QStringLiteral("book_refresh_") + QString::number(visibleType));
        }
    }
    co_return true;
}

QCoro::Task<bool> loadInitData()
{
    try {
        const QString uid = LoginSession::current().userId();
        CommonRequest r;
        r.path(QStringLiteral("category"), QStringLiteral("listv2"));
        r.userId(uid);
        r.bookId(session_hooks::currentBookId().value_or(-1));
        auto cats = co_await r.post(CategoryListParser());
        if (cats.ec != 200)
            co_return false;
        saveCategories(cats.data.value_or(QList<Category>()));
        co_await refreshClientConfigs(false);
        co_await loadBooksFromApi(1);
        co_return true;
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("首次加载失败: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QString undoneMessage() { return QStringLiteral("登录未完成：账户数据加载失败，请稍后重新登录"); }

QCoro::Task<bool> completeLogin(const std::optional<User> &user, const std::optional<QString> &token)
{
    LoginSession &session = LoginSession::current();
    if (!session.onPreLogin(user, token)) {
        session.cancelPreLogin();
        co_return false;
    }
    if (!co_await loadInitData()) {
        // Either the login completes or nothing of it stays: no half-held session.
        session.cancelPreLogin();
        functions::toastError(undoneMessage());
        co_return false;
    }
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

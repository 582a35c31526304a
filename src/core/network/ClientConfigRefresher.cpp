#include "core/network/ClientConfigRefresher.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "core/network/api/ClientAPI.h"
#include "core/functions.h"
#include "utils/logger.h"

namespace home_page_initer {

QCoro::Task<> refresh_client_configs(bool notify)
{
    const QString stampKey = QStringLiteral("time_refresh_client_configs");
    bool installed = true;
    try {
        if (!functions::isExpired(stampKey, 14400000)) {
            logger::d(QStringLiteral("=========无需更新 config"));
            co_return;
        }
        installed = KV::getSysBool(QStringLiteral("app_has_installed"), false);
        const qint64 version = KV::getSysInt(QStringLiteral("client_config_version")).value_or(-1);
        AccountManager &am = AccountManager::instance();
        const QString uid = am.userId();
        const auto res = co_await ClientAPI().init(uid, version, !installed);
        if (res.ec == 200) {
            // The user's part of the answer belongs to the session it was asked for: after a
            // logout or another login meanwhile it would bring the old user back or fill the
            // current one's entries with his settings.
            const bool sameSession = am.userId() == uid;
            const nlohmann::ordered_json d = res.json.value_or(nlohmann::ordered_json::object());
            if (d.contains("configs")) {
                const auto &configs = d["configs"];
                if (!configs.is_object() || !configs.contains("version") || !configs["version"].is_number())
                    throw TypeError("\"configs\" has no numeric \"version\"");
                const auto &v = configs["version"];
                KV::saveSysInt(QStringLiteral("client_config_version"),
                               v.is_number_integer() ? v.get<qint64>() : qint64(v.get<double>()));
                ApiConfigs::saveConfigs(configs);
            }
            // The configuration is no one's and stays stored. From a user of another id than the
            // one asked for on, nothing is taken: neither that user nor the settings beside it.
            std::optional<User> user;
            if (d.contains("userinfo") && d["userinfo"].is_object()) {
                user = User::fromJson(d["userinfo"]);
                if (user && !user->isUser(uid))
                    throw TypeError("the answer names another user");
            }
            if (user && sameSession)
                async::startDetached(am.updateInfoOf(uid, user, notify), "update user");
            if (sameSession) {
                if (d.contains("userconfigs"))
                    UserApiConfigs::saveConfigs(d["userconfigs"]);
                functions::recordExpire(stampKey);
            } else {
                logger::d(QStringLiteral("=========config 回复晚于账户变化，用户部分不保存"));
            }
        }
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("=========config 更新失败 ") + QString::fromUtf8(e.what()));
    }
    if (!installed)
        KV::saveSysBool(QStringLiteral("app_has_installed"), true);
}

} // namespace home_page_initer

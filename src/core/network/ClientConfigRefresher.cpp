#include "core/network/ClientConfigRefresher.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "core/network/api/AccountAPI.h"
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
        const auto res =
            co_await ClientAPI().init(AccountManager::instance().userId(), version, !installed);
        if (res.ec == 200) {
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
            if (d.contains("userinfo")) {
                const auto &info = d["userinfo"];
                std::optional<User> user = info.is_object() ? User::fromJson(info) : std::nullopt;
                if (user)
                    async::startDetached(AccountManager::instance().updateInfo(user, notify), "update user");
            }
            if (d.contains("userconfigs"))
                UserApiConfigs::saveConfigs(d["userconfigs"]);
            functions::recordExpire(stampKey);
        }
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("=========config 更新失败 ") + QString::fromUtf8(e.what()));
    }
    if (!installed)
        KV::saveSysBool(QStringLiteral("app_has_installed"), true);
}

} // namespace home_page_initer

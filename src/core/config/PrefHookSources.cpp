#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "currency/CurrencyHelper.h"
#include "utils/PrefHooks.h"

// Hands the preferences to the records and value utilities below them. Installed while the core
// library loads, so every program and test that links it has them before main.
namespace {
const bool prefHookSourcesInstalled = [] {
    pref_hooks::setBaseCurrencySource([] { return UserApiConfigs::getBaseCurrency(); });
    pref_hooks::setBaseCurrencySignSource([] { return CurrencyHelper::getBaseCurrencySign(); });
    pref_hooks::setCommonCurrencySignSource([] { return CurrencyHelper::getCommonCurrencySign(); });
    pref_hooks::setThousandsSource([] { return UserApiConfigs::isThousandsEnabled(); });
    pref_hooks::setBookHeaderImageSource([] { return UserApiConfigs::getString(QStringLiteral("headerimg")); });
    pref_hooks::setCoverImageHostSource([] { return ApiConfigs::getCoverImageHost(); });
    pref_hooks::setImageHostSettingSource([] { return KV::getSysString(QStringLiteral("record_image_host")); });
    return true;
}();
} // namespace

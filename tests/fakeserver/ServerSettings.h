#pragma once
// The server's own answers to what the record code asks of the program's preferences.
#include "deploy_config.h"
#include "utils/PrefHooks.h"

#include <QString>
#include <optional>

namespace fake_server {

// The server runs the program's record code (statistics items, bills, plans), which asks the
// program's preferences for the base currency and the like. The server is no program: it never
// opens that store (another process owns it), so it answers with what a store without those
// settings gives.
inline void useServerSettings()
{
    pref_hooks::setBaseCurrencySource([] { return QStringLiteral("CNY"); });
    pref_hooks::setBaseCurrencySignSource([] { return QString(); });
    pref_hooks::setCommonCurrencySignSource([] { return QString(); });
    pref_hooks::setThousandsSource([] { return false; });
    pref_hooks::setBookHeaderImageSource([] { return std::optional<QString>(); });
    pref_hooks::setCoverImageHostSource([] { return QString::fromUtf8(deploy::kImageHost); });
    pref_hooks::setImageHostSettingSource([] { return std::optional<QString>(); });
}

} // namespace fake_server

/*
 * Applies a changed setting to the holders and stores that the running program reads. Most setters
 * end in onUpdateSwitch, which writes the local value, sends an event if one is named, and starts
 * a server update for a logged-in user. Setters backed by a holder change it before that call. The
 * budget and weekly entries take their own helpers instead, so they skip that path.
 */
#include "ui/settings/SettingsSwitches.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "core/network/api/UserAPI.h"
#include "texts/S.h"
#include "ui/budget/BudgetWidgets.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/weekly/WeeklyEntry.h"
#include "ui/settings/SettingsHolders.h"
#include "ui/theme/ThemeHelper.h"

#include <nlohmann/json.hpp>

namespace settings_switches {

void onUpdateSwitch(const QString &key, const std::optional<QString> &eventName, bool value)
{
    // Stored before the event goes out, so a listener that reads the setting back finds the new
    // value.
    UserApiConfigs::updateUserSwitch(key, value ? 1 : 0);
    if (eventName)
        EventBus::instance().sendEvent(*eventName, value);
    AccountManager &am = AccountManager::instance();
    if (!am.isLoggedIn())
        return;
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    v[key.toStdString()] = value ? 1 : 0;
    // The lambda captures nothing and takes the user id and text as by-value parameters, so both
    // live in the coroutine's frame after this function returns. For "thousands" switched on, the
    // text is {"thousands":1}.
    async::startDetached(
        [](QString uid, QString text) -> QCoro::Task<> { co_await UserAPI().updateConfig(uid, text); }(
            am.userId(), QString::fromStdString(v.dump())),
        "updateconfig");
}

void setMultiCurrency(bool value)
{
    settings_page::multiCurrencyProvider(AccountManager::instance().userId())->setValue(value);
    onUpdateSwitch(QStringLiteral("mcurrency"), std::nullopt, value);
    // Sent last, once both the holder and the stored switch carry the new value.
    EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
}

void setAsset(bool value)
{
    home_page::assetSwitchProvider()->setValue(value);
    onUpdateSwitch(QStringLiteral("asseton2"), std::nullopt, value);
}

void setBaoxiao(bool value)
{
    home_page::baoxiaoSwitchProvider()->setValue(value);
    onUpdateSwitch(QStringLiteral("baoxiaoon"), std::nullopt, value);
}

void setThousands(bool value) { onUpdateSwitch(QStringLiteral("thousands"), std::nullopt, value); }

void setMoneyColor(bool spendRed)
{
    // Only red is guarded; a call with false always stores and sends again.
    if (spendRed && UserApiConfigs::getMoneyColorFlag())
        return;
    onUpdateSwitch(QStringLiteral("moneycolor"), QStringLiteral("money_color_switch"), spendRed);
}

bool budgetEntry()
{
    return home_page::homeEntryBudgetProvider()->value();
}

void setBudgetEntry(bool value) { budget_helper::switchBudgetEntry(value, false); }

// The home card's value: -1 also while the home shows a month without today.
int weeklyEntryType() { return weeklyEntryParamProvider()->params().entry; }

void setWeeklyEntryType(int type)
{
    weeklyEntryParamProvider()->refreshType(type);
    WeeklyEntryHelper::setWeeklyEntry(home_hooks::currentBookId(), type);
}

QString themeName()
{
    const auto id = ThemeProvider::instance()->themeId();
    if (id && *id == ThemeHelper::DARK_BLACK)
        return S::theme_id_dark();
    if (id && *id == ThemeHelper::WHITE)
        return S::theme_id_white();
    // Reached without an id and also with an id that is neither of the two above.
    return S::theme_id_auto();
}

} // namespace settings_switches

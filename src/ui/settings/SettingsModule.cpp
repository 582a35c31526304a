/*
 * Registers a factory for each of the three page keys, so a page is built only when its key is
 * asked for. Each call makes a new page without a parent and ignores the arguments map.
 */
#include "ui/settings/SettingsModule.h"

#include "deploy_config.h"
#include "ui/account/AccountInfoPage.h"
#include "ui/feedback/TuCaoPage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/settings/SettingsPage.h"

namespace settings_module {
void install()
{
    home_hooks::setPageFactory(QStringLiteral("settings"), [](const QVariantMap &) { return new SettingsPage; });
    home_hooks::setPageFactory(QStringLiteral("account"), [](const QVariantMap &) { return new AccountInfoPage; });
    home_hooks::setPageFactory(QStringLiteral("feedback"), [](const QVariantMap &) {
        return new TuCaoPage(QString::fromUtf8(deploy::kFeedbackProductId), QString::fromUtf8(deploy::kSiteUrl));
    });
}
} // namespace settings_module

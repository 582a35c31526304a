#include "ui/settings/SettingsHolders.h"

#include "core/config/UserApiConfigs.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace settings_page {
namespace {
QHash<QString, QPointer<home_page::SwitchHolder>> &multi()
{
    static QHash<QString, QPointer<home_page::SwitchHolder>> m;
    return m;
}
QHash<QString, QPointer<TextHolder>> &base()
{
    static QHash<QString, QPointer<TextHolder>> m;
    return m;
}
} // namespace

home_page::SwitchHolder *multiCurrencyProvider(const QString &uid)
{
    auto &h = multi()[uid];
    if (!h)
        h = new home_page::SwitchHolder(UserApiConfigs::isMultiCurrencyOpen(), qApp);
    return h;
}

TextHolder *baseCurrencyProvider(const QString &uid)
{
    auto &h = base()[uid];
    if (!h)
        h = new TextHolder(UserApiConfigs::getBaseCurrency(), qApp);
    return h;
}

void resetForTest()
{
    for (auto &h : multi())
        delete h.data();
    for (auto &h : base())
        delete h.data();
    multi().clear();
    base().clear();
}
} // namespace settings_page

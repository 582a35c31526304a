#include "ui/settings/SettingsHolders.h"

#include "utils/SessionHooks.h"
#include "core/config/UserApiConfigs.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>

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

// The holders live for the run, and the stored values change under them: the server's
// configuration refresh, a logout. The current user's holders take the stored values once the
// store has settled (one pass for a burst of changes, after the currency sign was reset).
void followStore()
{
    static bool following = false;
    if (following)
        return;
    following = true;
    UserApiConfigs::addCurrencyChangeHandler([] {
        static bool pending = false;
        if (pending)
            return;
        pending = true;
        QTimer::singleShot(0, qApp, [] {
            pending = false;
            const QString uid = session_hooks::userIdOrEmpty();
            if (home_page::SwitchHolder *h = multi().value(uid))
                h->setValue(UserApiConfigs::isMultiCurrencyOpen());
            if (TextHolder *h = base().value(uid))
                h->setValue(UserApiConfigs::getBaseCurrency());
        });
    });
}
} // namespace

home_page::SwitchHolder *multiCurrencyProvider(const QString &uid)
{
    followStore();
    auto &h = multi()[uid];
    if (!h)
        h = new home_page::SwitchHolder(UserApiConfigs::isMultiCurrencyOpen(), qApp);
    return h;
}

TextHolder *baseCurrencyProvider(const QString &uid)
{
    followStore();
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

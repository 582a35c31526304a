#include "ui/home_page/HomeState.h"

#include "bean/Book.h"
#include "utils/Clock.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "ui/home_page/HomeHooks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

namespace home_page {
namespace {
QPointer<DateFilter> g_time;
QPointer<SwitchHolder> g_asset;
QPointer<SwitchHolder> g_baoxiao;
QPointer<SwitchHolder> g_budgetEntry;
} // namespace

QList<int> checkMonth(int year, int month)
{
    const auto config = home_hooks::currentConfig();
    if (!config || !config->isCustomMonth())
        return {year, month};
    // A start day past the 28th runs over into the next month (30 February is 2 March), so the
    // month before may start after today as well: step back until the period holds today.
    const qint64 now = kclock::nowSec();
    for (int step = 0; step < 12; ++step) {
        const QList<qint64> range = BookConfig::getTimeRangeInSec(year, month, config);
        if (range.isEmpty() || now >= range.first())
            break;
        if (month == 1) {
            --year;
            month = 12;
        } else {
            --month;
        }
    }
    return {year, month};
}

static QList<int> todayMonth()
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date();
    return checkMonth(today.year(), today.month());
}

DateFilter *homeTimeProvider()
{
    if (!g_time) {
        g_time = new DateFilter(qApp);
        const QList<int> ym = todayMonth();
        g_time->setMonthFilter(ym[0], ym[1], false);
    }
    return g_time;
}

void resetMonth()
{
    const QList<int> ym = todayMonth();
    homeTimeProvider()->setMonthFilter(ym[0], ym[1]);
}

static bool readAssetSwitch() { return UserApiConfigs::isAssetOpen(); }
static bool readBaoxiaoSwitch() { return UserApiConfigs::isBaoXiaoOpen(); }

// The holders live for the run while the stored switches change under them: the server's
// configuration (at a refresh or in a login's reply) and the next session's entries after a login
// or logout. The bill editor reads the store when it opens, so the menu and settings follow it.
static SwitchHolder *makeSwitchHolder(bool (*read)())
{
    auto *h = new SwitchHolder(read(), qApp);
    EventBus::instance().addListener(
        events::kAccountChange, [h, read](const QVariant &) { h->setValue(read()); }, h);
    static bool following = false;
    if (!following) {
        following = true;
        UserApiConfigs::addStoredHandler([](const QString &stored) {
            if (stored == QLatin1String("asseton2") && g_asset)
                g_asset->setValue(readAssetSwitch());
            else if (stored == QLatin1String("baoxiaoon") && g_baoxiao)
                g_baoxiao->setValue(readBaoxiaoSwitch());
        });
    }
    return h;
}

SwitchHolder *assetSwitchProvider()
{
    if (!g_asset)
        g_asset = makeSwitchHolder(readAssetSwitch);
    return g_asset;
}

SwitchHolder *baoxiaoSwitchProvider()
{
    if (!g_baoxiao)
        g_baoxiao = makeSwitchHolder(readBaoxiaoSwitch);
    return g_baoxiao;
}

bool enableBudgetEntry()
{
    if (!home_hooks::isLoggedIn())
        return false;
    return KV::getUserBool(QStringLiteral("budget_main_entry_%1").arg(home_hooks::currentBookId()), true);
}

SwitchHolder *homeEntryBudgetProvider()
{
    if (!g_budgetEntry) {
        auto *h = new SwitchHolder(enableBudgetEntry(), qApp);
        g_budgetEntry = h;
        for (const QString &e : {events::kAccountChange, events::kBookSwitch})
            EventBus::instance().addListener(
                e, [h](const QVariant &) { h->setValue(enableBudgetEntry()); }, h);
    }
    return g_budgetEntry;
}

void resetForTest()
{
    delete g_time;
    delete g_asset;
    delete g_baoxiao;
    delete g_budgetEntry;
}

} // namespace home_page

/*
 * Waits for the home widget to be shown, lets a delay pass, and then starts a set of background
 * jobs. The constructor or the event filter calls schedule(), whose timer calls run() if the home
 * is still shown. The jobs come from a replaceable set of functions, while the two that open
 * dialogs are coroutines that check the home again after waiting. Stored flags keep the upgrade
 * sheet and the widget refresh from repeating at later starts.
 */
#include "ui/startup/HomeChores.h"

#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/kv/KV.h"
#include "core/network/ClientConfigRefresher.h"
#include "core/network/api_host_helper.h"
#include "platform/WidgetKit.h"
#include "ui/widget/sheet/ListSheet.h"
#include "upgradekit/UpgradeInfoDialog.h"
#include "upgradekit/UpgradeKit.h"
#include "upgradekit/UpgradeVersionDialog.h"
#include "core/PackageUtils.h"
#include "utils/logger.h"

#include <QEvent>
#include <QTimer>

const QString HomeChores::kWidgetRefreshKey = QStringLiteral("refresh_widget_when_launch_v2");

namespace {
// The home counts as shown while it exists and its window is open.
bool isShown(const QPointer<QWidget> &home)
{
    return home && home->window() && home->window()->isVisible();
}

// The coroutines take everything by value: the chores object may be gone when they resume.
QCoro::Task<> showUpgradeLog(QPointer<QWidget> home)
{
    const PackageInfo package = co_await PackageUtils::getPackageInfoCompat();
    const QString key = HomeChores::upgradeLogKey(package.buildNumber);
    // Checked after the wait, since the home may have closed meanwhile. Leaving here does not set
    // the key, so a later start can still show the sheet.
    if (KV::getSysBool(key) || !isShown(home))
        co_return;
    base::showSheet(home, new UpgradeInfoDialog);
    KV::saveSysBool(key, true);
}

QCoro::Task<> offerUpgrade(QPointer<QWidget> home, HomeChores::UpgradeCheck check)
{
    // The function is a by-value parameter, so it stays alive in this coroutine's frame while its
    // task is awaited.
    const std::optional<UpgradeVersionInfo> info = co_await check();
    if (!info)
        co_return;
    if (!isShown(home)) {
        logger::d(QStringLiteral("upgrade: the home is gone, no dialog"));
        co_return;
    }
    UpgradeVersionDialog::show(home, *info);
}
} // namespace

HomeChores::Services HomeChores::defaultServices()
{
    Services s;
    s.checkUpgrade = [] { return UpgradeKit().checkUpgrade(); };
    s.refreshWidgetKit = [] { widget_kit::refreshInBackground(); };
    s.refreshApiHost = [] { async::startDetached(api_host_helper::refresh_api_host(), "api host"); };
    s.refreshClientConfigs = [] {
        async::startDetached(home_page_initer::refresh_client_configs(true), "client configs");
    };
    return s;
}

HomeChores *HomeChores::attach(QWidget *home, Services services)
{
    // The home owns the new object as its QObject parent, so the caller must not delete it.
    return new HomeChores(home, std::move(services));
}

QString HomeChores::upgradeLogKey(const QString &buildNumber)
{
    return QStringLiteral("show_upgrade_log_") + buildNumber;
}

HomeChores::HomeChores(QWidget *home, Services services)
    : QObject(home)
    , m_home(home)
    , m_services(std::move(services))
{
    // A home that is already visible may send no further show event, so the delay starts at once;
    // otherwise the filter waits for the first one.
    if (home->isVisible())
        schedule();
    else
        home->installEventFilter(this);
}

bool HomeChores::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_home && event->type() == QEvent::Show) {
        // Removed at the first show, so hiding and showing the home again does not come back here.
        m_home->removeEventFilter(this);
        schedule();
    }
    return QObject::eventFilter(watched, event);
}

void HomeChores::schedule()
{
    // Keeps a second call from starting another timer and running the chores twice.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Parented to the home: a home deleted meanwhile takes the timer with it.
    QTimer::singleShot(kDelayMs, this, [this] {
        if (!isShown(m_home)) {
            logger::d(QStringLiteral("start-up chores skipped: the home is gone"));
            return;
        }
        run();
    });
}

void HomeChores::run()
{
    // Set before the jobs start, so hasRun() means started, not finished.
    m_ran = true;
    async::startDetached(showUpgradeLog(m_home), "upgrade log");
    // Without a logged-in user the key stays unset, which leaves the refresh to a later start.
    if (session_hooks::loggedInUserId() && !KV::getSysBool(kWidgetRefreshKey)) {
        if (m_services.refreshWidgetKit)
            m_services.refreshWidgetKit();
        // Saved right after the call, without waiting for a result, and even when no refresh
        // function is set.
        KV::saveSysBool(kWidgetRefreshKey, true);
    }
    if (m_services.refreshApiHost)
        m_services.refreshApiHost();
    if (m_services.refreshClientConfigs)
        m_services.refreshClientConfigs();
    if (m_services.checkUpgrade)
        async::startDetached(offerUpgrade(m_home, m_services.checkUpgrade), "upgrade check");
}

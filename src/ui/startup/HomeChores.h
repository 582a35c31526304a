#pragma once
#include "upgradekit/UpgradeVersionInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

// The home's start-up chores, run once, one second after the home is first shown (skipped when
// the home is gone or its window closed by then), none awaited:
//  1. the what's-new sheet once per build number (also at the first start after installation);
//  2. a one-time refresh of the home-screen widget data at a start with a logged-in user;
//  3. the API host refresh; 4. the client configuration refresh with notification;
//  5. the update check, whose answer opens the update dialog while the home is still shown.
// The object is a child of the home and dies with it.
class HomeChores : public QObject {
    Q_OBJECT
public:
    using UpgradeCheck = std::function<QCoro::Task<std::optional<UpgradeVersionInfo>>()>;
    // The services the chores start; tests replace them.
    struct Services {
        UpgradeCheck checkUpgrade;
        std::function<void()> refreshWidgetKit;
        std::function<void()> refreshApiHost;
        std::function<void()> refreshClientConfigs;
    };
    static Services defaultServices();

    static HomeChores *attach(QWidget *home, Services services = defaultServices());

    // System keys.
    static QString upgradeLogKey(const QString &buildNumber); // "show_upgrade_log_" + build
    static const QString kWidgetRefreshKey;                   // "refresh_widget_when_launch_v2"
    static constexpr int kDelayMs = 1000;

    bool isScheduled() const { return m_scheduled; }
    bool hasRun() const { return m_ran; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HomeChores(QWidget *home, Services services);
    void schedule();
    void run();

    QPointer<QWidget> m_home;
    Services m_services;
    bool m_scheduled = false;
    bool m_ran = false;
};

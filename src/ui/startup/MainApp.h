#pragma once
#include "ui/base/BasePage.h"

#include <QPointer>

class QStackedLayout;

// The root screen: the home page for the whole run, with the app lock in front of it when due.
// The program counts as in the background while none of its windows (its own dialogs included)
// is the active window; the lock is due when it comes back more than 60 s after the last moment
// the user was known to be present. The absence is the longer of the monotonic and the wall-clock
// time: the monotonic clock stands still while the computer sleeps, and the wall clock can be set
// back.
class MainAppWidget : public BasePage {
    Q_OBJECT
public:
    explicit MainAppWidget(QWidget *parent = nullptr);
    ~MainAppWidget() override;

    static constexpr qint64 kLockAfterMs = 60000;
    static constexpr int kQuickOpenDelayMs = 250;

    bool isLockShown() const { return bool(m_lockPage); }
    QWidget *homePage() const { return m_homePage; }
    int protectTypeForTest() const { return m_protectType; }

    // Lifecycle as the program reports it (public so tests can drive it).
    void onPaused();
    void onResumed();

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadBioConfigs();
    void loadQuickOpen();
    bool needAuth() const;
    // The user is present now.
    void markActive();
    void rebuild();
    void onAuthFinished(bool passed);
    // The application state and the window's activation both report a change; each pause and
    // resume is handled once.
    void toBackground();
    void toForeground();
    // The lock setup stored a new type: follow it without waiting for a restart.
    void onProtectTypeChanged();

    QStackedLayout *m_stack;
    QPointer<QWidget> m_homePage;
    QPointer<QWidget> m_lockPage;
    int m_protectType = -1;
    qint64 m_lastActive = -1;     // monotonic ms; -1 unset
    qint64 m_lastActiveWall = -1; // wall-clock ms of the same moment
    QPointer<QWidget> m_watchedWindow;
    bool m_inBackground = false;
};

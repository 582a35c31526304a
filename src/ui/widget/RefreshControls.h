#pragma once
#include <QAbstractButton>
#include <QCoroTask>
#include <functional>

class ActivityIndicator;
class QScrollArea;

// Accepts at most one tap every interval, measured on the monotonic clock; a refused tap toasts
// "请勿频繁操作" and does not extend the wait. The first tap is always accepted.
class TapThrottle {
public:
    explicit TapThrottle(qint64 minIntervalMs = 2500)
        : m_interval(minIntervalMs)
    {
    }
    bool accept();

private:
    qint64 m_interval;
    qint64 m_last = -1;
};

// The refresh buttons of desktop screens (no pull-to-refresh there). The button never starts its
// own spinner: the screen calls startRefresh / stopRefresh around its refresh.
class KLRefreshButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { AppBar, Floating };
    explicit KLRefreshButton(Style style, std::function<void()> onRefresh = {}, QWidget *parent = nullptr);

    void startRefresh() { updateRefreshState(true); }
    void stopRefresh() { updateRefreshState(false); }
    void updateRefreshState(bool value);
    bool isRefreshing() const { return m_refreshing; }
    int repaintRequests() const { return m_stateChanges; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void callbackOnClick();
    Style m_style;
    std::function<void()> m_onRefresh;
    TapThrottle m_throttle;
    bool m_refreshing = false;
    int m_stateChanges = 0;
    ActivityIndicator *m_spinner;
};

// A list wrapper with a refresh spinner: it shows while the refresh runs, started by code or by
// pulling the list down (where the page wires it).
class KLRefreshIndicator : public QWidget {
    Q_OBJECT
public:
    // onRefresh runs the refresh and calls done() when it has finished.
    using Refresh = std::function<void(std::function<void()> done)>;
    KLRefreshIndicator(QWidget *child, Refresh onRefresh, QWidget *parent = nullptr);

    // The usual frame of a page's list: `refresh` is a task of `owner` (not started once the owner
    // is gone) and the spinner shows until it ends, also when it throws. With `pull`, pulling the
    // list down at its top runs it too, unless it is running already.
    static KLRefreshIndicator *around(QScrollArea *list, QObject *owner,
                                      std::function<QCoro::Task<>()> refresh, const char *what, bool pull);
    // The same around a frame that holds the list among other views: the spinner shows at the
    // frame's top, and pulling the list runs the refresh.
    static KLRefreshIndicator *around(QWidget *frame, QScrollArea *list, QObject *owner,
                                      std::function<QCoro::Task<>()> refresh, const char *what, bool pull);

    // Shows the spinner and runs onRefresh until it reports done.
    void show();
    // The same, unless a refresh is running (a pull, or a page asking for one while it runs).
    void showIfIdle();
    bool isRefreshing() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void placeSpinner();
    Refresh m_onRefresh;
    QWidget *m_spinner = nullptr; // made at the first refresh
};

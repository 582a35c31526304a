/*
 * Gives a screen two ways to refresh by hand: a button, and a wrapper that lays a spinner over a
 * list. A click on the button passes the throttle and then calls the screen, while the button's
 * spinner changes only through updateRefreshState(). The wrapper shows its own spinner, runs the
 * refresh as a detached task and hides the spinner when the task calls done. That task can outlive
 * the page, so it reaches the owner and the wrapper through QPointer.
 */
#include "ui/widget/RefreshControls.h"

#include "core/UiSeams.h"
#include "core/async/Detach.h"
#include "texts/S.h"
#include "ui/base/Monotonic.h"
#include "ui/common/Icons.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/PullToRefresh.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

bool TapThrottle::accept()
{
    const qint64 now = monotonic::nowMs();
    // m_last is -1 until a tap is accepted. With 2500 ms, a tap accepted at 1000 refuses one at
    // 3400 and lets one at 3500 through.
    if (m_last >= 0 && now - m_last < m_interval) {
        seams::showToast(S::common_refresh_too_quick());
        return false;
    }
    m_last = now;
    return true;
}

KLRefreshButton::KLRefreshButton(Style style, std::function<void()> onRefresh, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_onRefresh(std::move(onRefresh))
    , m_spinner(new ActivityIndicator(20, this))
{
    m_spinner->hide();
    setCursor(Qt::PointingHandCursor);
    setToolTip(S::common_refresh());
    setAccessibleName(S::common_refresh());
    connect(this, &QAbstractButton::clicked, this, &KLRefreshButton::callbackOnClick);
}

QSize KLRefreshButton::sizeHint() const { return m_style == Style::Floating ? QSize(40, 40) : QSize(40, 40); }

void KLRefreshButton::updateRefreshState(bool value)
{
    // Repeated calls with the same value stop here, so m_stateChanges counts real changes, not
    // calls.
    if (value == m_refreshing)
        return;
    m_refreshing = value;
    ++m_stateChanges;
    m_spinner->setVisible(value);
    update();
}

void KLRefreshButton::callbackOnClick()
{
    if (!m_throttle.accept())
        return;
    if (m_onRefresh)
        m_onRefresh();
}

void KLRefreshButton::resizeEvent(QResizeEvent *) { m_spinner->move((width() - 20) / 2, (height() - 20) / 2); }

void KLRefreshButton::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor iconColor = t.onSurface;
    if (m_style == Style::Floating) {
        // In a 40 px button the disc spans y 1 to 38, so its shadow, 1.5 lower, ends at 39.5 and
        // is not clipped.
        const QRectF c = QRectF(rect()).adjusted(1, 1, -1, -2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(c.translated(0, 1.5));
        p.setBrush(isDown() ? t.secondary.darker(110) : t.secondary);
        p.drawEllipse(c);
        iconColor = t.onSecondary;
    } else if (isDown() || underMouse()) {
        QColor h = t.textMain;
        h.setAlphaF(isDown() ? 0.12 : 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(h);
        p.drawEllipse(rect());
    }
    // The icon gives way to the spinner child, which sits at the same centre.
    if (!m_refreshing)
        icons::paint(p, QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22), KIcon::Refresh, iconColor);
}

namespace {
// The refresh spinner on a small raised disc of the card colour, so it shows over any header.
class SpinnerDisc : public QWidget {
public:
    static constexpr int kSize = 40;
    explicit SpinnerDisc(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(kSize, kSize);
        // The disc lies over the list, so clicks and wheel steps must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *spinner = new ActivityIndicator(24, this);
        spinner->setColor(AppTheme::current().secondary);
        spinner->move((kSize - 24) / 2, (kSize - 24) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 36));
        p.drawEllipse(QRectF(2, 3, kSize - 4, kSize - 4));
        p.setBrush(AppTheme::current().cardColor);
        p.drawEllipse(QRectF(2, 1.5, kSize - 4, kSize - 4));
    }
};
} // namespace

KLRefreshIndicator::KLRefreshIndicator(QWidget *child, Refresh onRefresh, QWidget *parent)
    : QWidget(parent), m_onRefresh(std::move(onRefresh))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // Only the child is in the layout; the spinner floats above it and is placed by hand.
    l->addWidget(child);
}

// Hides QWidget::show(), which is not virtual: on this type the call starts a refresh, while
// through a QWidget pointer it only shows the widget.
void KLRefreshIndicator::show()
{
    // The spinner is made at its first use: a list that is never refreshed by hand (most first
    // paints) does not pay for it.
    if (!m_spinner) {
        m_spinner = new SpinnerDisc(this);
        placeSpinner();
    }
    m_spinner->show();
    m_spinner->raise();
    // done() may come after this widget is destroyed; the QPointer then turns it into a no-op.
    QPointer<KLRefreshIndicator> self(this);
    if (!m_onRefresh) {
        m_spinner->hide();
        return;
    }
    m_onRefresh([self] {
        if (self)
            self->m_spinner->hide();
    });
}

KLRefreshIndicator *KLRefreshIndicator::around(QScrollArea *list, QObject *owner,
                                               std::function<QCoro::Task<>()> refresh, const char *what,
                                               bool pull)
{
    return around(list, list, owner, std::move(refresh), what, pull);
}

KLRefreshIndicator *KLRefreshIndicator::around(QWidget *frame, QScrollArea *list, QObject *owner,
                                               std::function<QCoro::Task<>()> refresh, const char *what,
                                               bool pull)
{
    auto *indicator =
        new KLRefreshIndicator(frame, [owner = QPointer<QObject>(owner), refresh = std::move(refresh),
                                       what](std::function<void()> done) {
            // The coroutine lambda captures nothing and takes its data as parameters: these are
            // copied into the coroutine frame, while captures would die with the temporary
            // closure. So `run` stays alive as long as its task. `what` is kept as a bare pointer
            // and must stay valid, as a string literal does.
            async::startDetached(
                [](QPointer<QObject> page, std::function<QCoro::Task<>()> run, std::function<void()> finished,
                   const char *name) -> QCoro::Task<> {
                    // The spinner stops whatever the refresh does; a throw is only logged.
                    if (page && run)
                        co_await async::awaitLogged(run(), QLatin1String(name) + QLatin1String(" failed: "));
                    finished();
                }(owner, refresh, std::move(done), what),
                what);
        });
    if (pull) {
        QPointer<KLRefreshIndicator> self(indicator);
        // The filter belongs to the list, not to the indicator, so it checks that the indicator
        // still exists.
        new PullToRefresh(list, [self] {
            if (self)
                self->showIfIdle();
        });
    }
    return indicator;
}

void KLRefreshIndicator::showIfIdle()
{
    if (!isRefreshing())
        show();
}

bool KLRefreshIndicator::isRefreshing() const
{
    // isHidden() tells of the spinner's own state, so a refresh still counts as running while the
    // page around it is not visible.
    return m_spinner && !m_spinner->isHidden();
}

void KLRefreshIndicator::placeSpinner()
{
    // Also called by resizes before the spinner exists. At a width of 400 the 40 px disc lands at
    // x 180.
    if (m_spinner)
        m_spinner->move((width() - SpinnerDisc::kSize) / 2, 12);
}

void KLRefreshIndicator::resizeEvent(QResizeEvent *)
{
    placeSpinner();
}

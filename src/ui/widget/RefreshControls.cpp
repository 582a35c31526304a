#include "ui/widget/RefreshControls.h"

#include "core/UiSeams.h"
#include "texts/S.h"
#include "ui/base/Monotonic.h"
#include "ui/common/Icons.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

bool TapThrottle::accept()
{
    const qint64 now = monotonic::nowMs();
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
    if (!m_refreshing)
        icons::paint(p, QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22), KIcon::Refresh, iconColor);
}

KLRefreshIndicator::KLRefreshIndicator(QWidget *child, Refresh onRefresh, QWidget *parent)
    : QWidget(parent)
    , m_onRefresh(std::move(onRefresh))
    , m_spinner(new ActivityIndicator(24, this))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    m_spinner->setColor(AppTheme::current().secondary);
    m_spinner->hide();
    m_spinner->raise();
}

void KLRefreshIndicator::show()
{
    m_spinner->show();
    m_spinner->raise();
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

bool KLRefreshIndicator::isRefreshing() const { return !m_spinner->isHidden(); }

void KLRefreshIndicator::resizeEvent(QResizeEvent *) { m_spinner->move((width() - 24) / 2, 16); }

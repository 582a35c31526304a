#include "ui/widget/SlidingPages.h"

#include "ui/widget/KitAnimations.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <cmath>

SlidingPages::SlidingPages(QWidget *parent) : QWidget(parent), m_anim(new QVariantAnimation(this))
{
    m_anim->setDuration(kSlideMs);
    m_anim->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_offset = v.toDouble();
        place();
    });
    // Drags anywhere on a page (rows, lists, their viewports) may swipe, also on children made
    // later: the filter sits on the application and takes only events of this widget's own.
    qApp->installEventFilter(this);
}

void SlidingPages::addPage(QWidget *page)
{
    page->setParent(this);
    m_pages << page;
    place();
    page->show();
}

bool SlidingPages::isSliding() const { return m_anim->state() == QAbstractAnimation::Running; }

void SlidingPages::setCurrentIndex(int index, bool animate)
{
    index = qBound(0, index, qMax(0, count() - 1));
    m_index = index;
    m_anim->stop();
    if (animate && kit_anim::enabled() && isVisible() && std::abs(m_offset - index) > 1e-6) {
        m_anim->setStartValue(m_offset);
        m_anim->setEndValue(double(index));
        m_anim->start();
        return;
    }
    m_offset = index;
    place();
}

void SlidingPages::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    place();
}

void SlidingPages::place()
{
    const int w = width();
    for (int i = 0; i < count(); ++i) {
        const int x = int(std::lround((i - m_offset) * w));
        m_pages[i]->setGeometry(x, 0, w, height());
        // Pages wholly outside stay hidden, so they cost no painting and take no focus.
        m_pages[i]->setVisible(w > 0 ? x > -w && x < w : i == m_index);
    }
}

void SlidingPages::settleDrag()
{
    const int target = qBound(0, int(std::lround(m_offset)), count() - 1);
    const bool changed = target != m_index;
    setCurrentIndex(target);
    if (changed)
        emit swipedTo(target);
}

bool SlidingPages::eventFilter(QObject *watched, QEvent *e)
{
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // A sideways drag that starts on a page is ours; anything else goes on as usual.
    auto *w = qobject_cast<QWidget *>(watched);
    if (count() < 2 || !w || !isAncestorOf(w))
        return false;
    switch (type) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::LeftButton && !isSliding()) {
            m_pressed = true;
            m_dragging = false;
            m_pressX = int(me->globalPosition().x());
            m_pressY = int(me->globalPosition().y());
            m_pressOffset = m_offset;
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_pressed)
            return false;
        auto *me = static_cast<QMouseEvent *>(e);
        const int dx = int(me->globalPosition().x()) - m_pressX;
        const int dy = int(me->globalPosition().y()) - m_pressY;
        if (!m_dragging) {
            if (std::abs(dx) < QApplication::startDragDistance() * 2)
                return false;
            if (std::abs(dy) >= std::abs(dx)) {
                m_pressed = false; // a vertical scroll, not ours
                return false;
            }
            m_dragging = true;
        }
        const double w = qMax(1, width());
        m_offset = qBound(0.0, m_pressOffset - dx / w, double(count() - 1));
        place();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool wasDragging = m_dragging;
        m_pressed = false;
        m_dragging = false;
        if (wasDragging) {
            settleDrag();
            return true; // no click at the end of a swipe
        }
        return false;
    }
    default:
        return false;
    }
}

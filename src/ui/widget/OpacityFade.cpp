/*
 * Animates one opacity effect between 0 and 1 and, with collapse, hides the target once a fade-out
 * ends. setShown records the wanted state before starting the animation, and the finished handler
 * reads it, so only a fade that was heading out hides the widget.
 */
#include "ui/widget/OpacityFade.h"

#include "ui/widget/KitAnimations.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

OpacityFade::OpacityFade(QWidget *target, bool collapse)
    : QObject(target)
    , m_target(target)
    , m_effect(new QGraphicsOpacityEffect(target))
    , m_fade(new QPropertyAnimation(m_effect, "opacity", this))
    , m_collapse(collapse)
{
    // of() finds the fade by this name among the target's direct children.
    setObjectName(QStringLiteral("opacityFade"));
    m_effect->setOpacity(1.0);
    target->setGraphicsEffect(m_effect);
    m_fade->setDuration(kit_anim::kDurationMs);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (m_collapse && !m_shown)
            m_target->hide();
    });
}

OpacityFade *OpacityFade::of(const QWidget *target)
{
    return target ? target->findChild<OpacityFade *>(QStringLiteral("opacityFade"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

qreal OpacityFade::opacity() const { return m_effect->opacity(); }

void OpacityFade::setShown(bool shown, bool animate)
{
    // Already there, or on the way there: nothing to start again.
    const bool running = m_fade->state() == QAbstractAnimation::Running;
    // A call without animation still passes during a running fade, to cut it short.
    if (shown == m_shown && (!running || animate))
        return;
    m_shown = shown;
    m_fade->stop();
    if (!animate) {
        m_effect->setOpacity(shown ? 1.0 : 0.0);
        if (m_collapse)
            m_target->setVisible(shown);
        return;
    }
    if (shown && m_collapse && m_target->isHidden()) {
        // Back in its place, still transparent, before it fades in.
        m_effect->setOpacity(0.0);
        m_target->show();
    }
    // Starting from the present opacity avoids a jump: shown again at 0.4 during a fade-out, it
    // runs from 0.4 to 1.
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(shown ? 1.0 : 0.0);
    m_fade->start();
}

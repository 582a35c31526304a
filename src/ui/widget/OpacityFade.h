#pragma once
#include <QObject>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

// Shows and hides a widget by fading its opacity over the kit's 250 ms. With collapse, a widget
// faded out is hidden at the end (and shown again before it fades in), so it leaves no gap;
// otherwise it keeps its place. The fade belongs to the widget (a child of it).
class OpacityFade : public QObject {
    Q_OBJECT
public:
    OpacityFade(QWidget *target, bool collapse);
    // The fade of a widget, when it has one.
    static OpacityFade *of(const QWidget *target);

    // Fades towards fully shown or hidden; animate false jumps there.
    void setShown(bool shown, bool animate);
    bool isShown() const { return m_shown; }
    qreal opacity() const;
    const QPropertyAnimation *animation() const { return m_fade; }

private:
    QWidget *m_target;
    QGraphicsOpacityEffect *m_effect;
    QPropertyAnimation *m_fade;
    bool m_collapse;
    bool m_shown = true;
};

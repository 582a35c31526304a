/*
 * Animates small changes in the bill editor with Qt property animations. Except for page slides,
 * each animation is a child of the object it moves, so a new request can find the one still
 * running and stop it first. When kit_anim is switched off, the end state is set directly.
 * SlideBox does the same for one child widget, through its offset property and the m_in flag.
 */
#include "ui/bill/EditorMotion.h"

#include "ui/widget/KitAnimations.h"

#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace editor_motion {

namespace {

const char *kShownProp = "_motionShown";

// Stops the running animation of one property of a target, if any.
void stopRunning(QObject *target, const QByteArray &prop)
{
    // Stopping an animation part way does not emit finished, so the end handler of an abandoned
    // one, such as the handler that hides a chip, does not run after a newer request.
    for (QPropertyAnimation *a : target->findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly))
        if (a->propertyName() == prop)
            a->stop(), a->deleteLater();
}

} // namespace

bool enabled()
{
    return kit_anim::enabled();
}

void slideToPage(QStackedWidget *pages, int index)
{
    const int from = pages->currentIndex();
    QWidget *old = pages->currentWidget();
    // With animations off, for the same page, in an empty or invisible stack, or for an index out
    // of range there is nothing to slide. setCurrentIndex itself ignores an index that has no
    // page.
    if (!enabled() || from == index || !old || !pages->isVisible() || index < 0 || index >= pages->count()) {
        pages->setCurrentIndex(index);
        return;
    }
    // A picture still sliding from an earlier change is deleted at once, and its animation group
    // goes with it as its child.
    for (QLabel *stale : pages->findChildren<QLabel *>(QStringLiteral("_pageSlidePicture"), Qt::FindDirectChildrenOnly))
        delete stale;
    auto *picture = new QLabel(pages);
    picture->setObjectName(QStringLiteral("_pageSlidePicture"));
    // The old page must be grabbed before the switch, because the stack shows one page at a time.
    picture->setPixmap(old->grab());
    picture->setGeometry(old->geometry());
    pages->setCurrentIndex(index);
    QWidget *next = pages->currentWidget();
    // The sign gives the direction. In a stack 400 wide, going from page 0 to 1 moves the new page
    // from x 400 to 0 and the picture from 0 to -400; going back mirrors both.
    const int w = pages->width() * (index > from ? 1 : -1);
    const QPoint home = next->pos();
    picture->show();
    picture->raise();

    auto *group = new QParallelAnimationGroup(picture);
    auto *in = new QPropertyAnimation(next, "pos", group);
    in->setStartValue(home + QPoint(w, 0));
    in->setEndValue(home);
    auto *out = new QPropertyAnimation(picture, "pos", group);
    out->setStartValue(home);
    out->setEndValue(home - QPoint(w, 0));
    for (QPropertyAnimation *a : {in, out}) {
        a->setDuration(kPageMs);
        a->setEasingCurve(QEasingCurve::InOutCubic);
    }
    QPointer<QWidget> guard(next);
    // The guard covers a page deleted while it slides. Deleting the picture also frees the group.
    QObject::connect(group, &QAbstractAnimation::finished, picture, [picture, guard, home] {
        if (guard)
            guard->move(home);
        picture->deleteLater();
    });
    group->start();
}

QEasingCurve fastOutSlowIn()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    // The points are two control points and the end; the curve starts at (0, 0) by itself.
    c.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return c;
}

bool isShown(const QWidget *w)
{
    // Before the first setShownAnimated the property is absent, and the widget's own hidden flag
    // decides.
    const QVariant v = w->property(kShownProp);
    return v.isValid() ? v.toBool() : !w->isHidden();
}

void setShownAnimated(QWidget *w, bool shown)
{
    if (!w)
        return;
    // Must be read before the property is overwritten, or the previous request is lost.
    const bool was = isShown(w);
    w->setProperty(kShownProp, shown);
    stopRunning(w, "maximumWidth");
    if (!enabled() || !w->window()->isVisible()) {
        w->setMaximumWidth(QWIDGETSIZE_MAX);
        w->setVisible(shown);
        return;
    }
    // Nothing to animate when the same state is asked for again and the widget already has it. A
    // chip still shrinking is not hidden yet, so a repeated hide passes this test and goes on from
    // the present width.
    if (was == shown && w->isHidden() == !shown) {
        w->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    auto *anim = new QPropertyAnimation(w, "maximumWidth", w);
    anim->setDuration(kChipMs);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> guard(w);
    if (shown) {
        // A chip caught while shrinking grows again from its present width instead of from 0.
        const int from = w->isHidden() ? 0 : w->width();
        w->setMaximumWidth(from);
        w->setVisible(true);
        anim->setStartValue(from);
        anim->setEndValue(qMax(1, w->sizeHint().width()));
        QObject::connect(anim, &QPropertyAnimation::finished, w, [guard] {
            if (guard)
                guard->setMaximumWidth(QWIDGETSIZE_MAX);
        });
    } else {
        anim->setStartValue(qMax(1, w->width()));
        anim->setEndValue(0);
        QObject::connect(anim, &QPropertyAnimation::finished, w, [guard] {
            if (!guard)
                return;
            // Hide before the limit is lifted; otherwise the chip would return to full width for a
            // moment.
            guard->setVisible(false);
            guard->setMaximumWidth(QWIDGETSIZE_MAX);
        });
    }
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void scrollRowTo(QScrollArea *row, int rightEnd)
{
    QScrollBar *bar = row->horizontalScrollBar();
    const int viewport = row->viewport()->width();
    if (rightEnd - bar->value() < viewport)
        return;
    // With a viewport 300 wide, a scroll value of 50 and a right end of 400, the end lies at 350
    // in view, so the row scrolls to 100. The bounds keep the target inside the bar's range.
    const int target = qBound(bar->minimum(), rightEnd - viewport, bar->maximum());
    stopRunning(bar, "value");
    if (!enabled()) {
        bar->setValue(target);
        return;
    }
    auto *anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(kScrollMs);
    anim->setEasingCurve(fastOutSlowIn());
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace editor_motion

SlideBox::SlideBox(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    m_child->setParent(this);
    setAttribute(Qt::WA_NoSystemBackground, false);
    hide();
}

QSize SlideBox::sizeHint() const
{
    return m_child->sizeHint();
}

QSize SlideBox::minimumSizeHint() const
{
    return m_child->minimumSizeHint();
}

void SlideBox::setOffset(int y)
{
    m_offset = y;
    place();
}

void SlideBox::place()
{
    // The child keeps the box's size and is just shifted, so at an offset of a full height or more
    // it lies outside the box and Qt clips it away.
    m_child->setGeometry(0, m_offset, width(), height());
}

void SlideBox::resizeEvent(QResizeEvent *)
{
    place();
}

void SlideBox::slideIn()
{
    m_in = true;
    for (QPropertyAnimation *a : findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly))
        a->stop(), a->deleteLater();
    show();
    m_child->show();
    if (!editor_motion::enabled()) {
        setOffset(0);
        return;
    }
    auto *anim = new QPropertyAnimation(this, "offset", this);
    anim->setDuration(editor_motion::kFeeLineMs);
    anim->setEasingCurve(editor_motion::fastOutSlowIn());
    // A box just shown may not have its final height yet, so the size hint serves as a lower
    // bound. A height of 56 gives a start 112 pixels down.
    anim->setStartValue(2 * qMax(height(), sizeHint().height()));
    anim->setEndValue(0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void SlideBox::slideOut()
{
    m_in = false;
    for (QPropertyAnimation *a : findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly))
        a->stop(), a->deleteLater();
    if (!editor_motion::enabled() || isHidden()) {
        hide();
        setOffset(0);
        return;
    }
    auto *anim = new QPropertyAnimation(this, "offset", this);
    anim->setDuration(editor_motion::kFeeLineMs);
    anim->setEasingCurve(editor_motion::fastOutSlowIn());
    // Starts at the present offset, so a slideOut during slideIn continues from where the child
    // is.
    anim->setStartValue(m_offset);
    anim->setEndValue(2 * qMax(height(), sizeHint().height()));
    QPointer<SlideBox> self(this);
    connect(anim, &QPropertyAnimation::finished, this, [self] {
        // If slideIn has set m_in again by now, the box stays visible.
        if (self && !self->m_in) {
            self->hide();
            self->setOffset(0);
        }
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

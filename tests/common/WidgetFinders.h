#pragma once
// Finding, tapping and reading widgets as a person sees them, for widget tests.
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/widget/KitButton.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace testui {

// A page's help button: the help icon with the tooltip "帮助", and no word.
inline bool isHelpButton(QWidget *w)
{
    auto *b = qobject_cast<QAbstractButton *>(w);
    return b && b->property("iconAsset").toString() == QLatin1String("assets/icons/ic_help.svg") &&
           b->toolTip() == S::common_help() && b->text().isEmpty();
}

// The first descendant of that name (and type) that is shown within root; null when none is.
template<typename T = QWidget>
T *findShown(QWidget *root, const QString &name)
{
    for (T *w : root->findChildren<T *>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

// The first descendant of that type whose text() is the given text; null when there is none (or
// no root).
template<typename T>
T *withText(QWidget *root, const QString &text)
{
    if (root)
        for (T *w : root->findChildren<T *>())
            if (w->text() == text)
                return w;
    return nullptr;
}

// A left click in the middle of the widget; the events it posts are handled before returning.
inline void tap(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
}

// Presses the confirm button of the question on top of the window.
inline void confirmDialog(HomeWindow *window)
{
    Overlay *o = window->topOverlay();
    QVERIFY(o);
    for (auto *b : o->findChildren<KitButton *>()) {
        if (b->text() != S::common_cancel() && b->text() != QStringLiteral("取消")) {
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2));
            return;
        }
    }
    QFAIL("no confirm button");
}

// Pulls a list down as a mouse does: three notches of the wheel upwards over its top.
inline void pullDown(QScrollArea *list)
{
    QVERIFY(list);
    QWidget *viewport = list->viewport();
    const QPointF at(viewport->width() / 2.0, 20);
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    }
}

// Whether a laid-out label draws its text as written rather than as HTML: it looks and measures
// the same when told to take its text as plain text ("a<b 和 c>d" would otherwise lose "<b 和 c>"
// and turn bold).
inline bool showsTextLiterally(QLabel *label)
{
    if (!label || label->text().isEmpty() || label->size().isEmpty())
        return false;
    const Qt::TextFormat format = label->textFormat();
    const QImage shown = label->grab().toImage();
    const QSize hint = label->sizeHint();
    label->setTextFormat(Qt::PlainText);
    const bool same = label->grab().toImage() == shown && label->sizeHint() == hint;
    label->setTextFormat(format);
    return same;
}

// The text of a settings row's value label ("<row>Value"); empty when there is none.
inline QString rowValue(QWidget *page, const QString &row)
{
    auto *l = page->findChild<QLabel *>(row + QStringLiteral("Value"));
    return l ? l->text() : QString();
}

} // namespace testui

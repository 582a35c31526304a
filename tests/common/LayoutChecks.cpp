/*
 * Measures laid-out widgets and describes what a person could not see in full. shownRect() is the
 * base: it clips a widget by its parents and window, and the other geometric checks compare its
 * result with a full rectangle or with another widget's shown part. These rectangles are in window
 * coordinates, so they can be compared directly. The two list checks search the widgets below
 * root, not root itself, and return an empty list for a null root.
 */
#include "common/LayoutChecks.h"

#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"

#include <QAbstractButton>
#include <QChartView>
#include <QLabel>
#include <QScrollArea>
#include <QRegularExpression>
#include <QWidget>

namespace layoutcheck {

QRect shownRect(const QWidget *w)
{
    if (!w || !w->isVisible())
        return {};
    const QWidget *window = w->window();
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    // Each parent can only shrink the rectangle. A 300 px wide child at x 350 in a 400 px wide
    // window keeps 50 px; once nothing is left, the result stays empty.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

QString notWhole(const QWidget *w)
{
    if (!w)
        return QStringLiteral("missing");
    if (!w->isVisible())
        return QStringLiteral("hidden");
    const QRect full(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    const QRect shown = shownRect(w);
    // Exact equality: losing a single pixel on one side already counts as not whole.
    if (shown == full)
        return {};
    return QStringLiteral("at %1,%2 %3x%4 shows %5,%6 %7x%8 in a %9x%10 window")
        .arg(full.x()).arg(full.y()).arg(full.width()).arg(full.height())
        .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
        .arg(w->window()->width()).arg(w->window()->height());
}

bool isMoneyText(const QString &text)
{
    // Needs exactly two decimals, or a digit before a unit: "1,234.56" matches at "4.56" and
    // "3.5w" through the second branch, while "3.142" and a plain "12" do not match.
    static const QRegularExpression money(QStringLiteral("\\d\\.\\d\\d(?!\\d)|\\d(\\.\\d+)?[wk万]"));
    return money.match(text).hasMatch();
}

namespace {

QString describe(const QWidget *w, const QString &text, const QString &shown)
{
    return QStringLiteral("%1 \"%2\" shows \"%3\" in %4 px").arg(QString::fromLatin1(w->metaObject()->className()), text, shown)
        .arg(w->width());
}

// The widest line of a plain one-line (or broken by hand) label against the room it has.
bool labelTooNarrow(const QLabel *l)
{
    // Wrapped text can break onto further lines, and rich text holds markup that font metrics
    // would count as characters, so neither can be judged by line width.
    if (l->wordWrap() || l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
        return false;
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int widest = 0;
    for (const QString &line : l->text().split(QLatin1Char('\n')))
        widest = qMax(widest, l->fontMetrics().horizontalAdvance(line));
    // indent() is negative when unset and then counts as 0. With 100 px of contents, margin 4 and
    // indent 10, a line may take 82 px.
    return widest > room.width() - qMax(0, l->indent());
}

} // namespace

QStringList cutMoneyTexts(QWidget *root)
{
    QStringList out;
    if (!root)
        return out;
    (void)root->grab();  // painted cells note what they drew
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->width() <= 0)
            continue;
        const QVariant value = w->property("value");
        const QVariant shownValue = w->property("shownValue");
        // Both properties are required, since an ordinary widget such as a slider has a value too.
        // Such a cell is finished here, even when its value is no amount.
        if (value.isValid() && shownValue.isValid()) {
            if (isMoneyText(value.toString()) && value.toString() != shownValue.toString())
                out << describe(w, value.toString(), shownValue.toString());
            continue;
        }
        auto *label = qobject_cast<QLabel *>(w);
        if (!label || !isMoneyText(label->text()))
            continue;
        const QRect full(w->mapTo(w->window(), QPoint(0, 0)), w->size());
        const QRect shown = shownRect(w);
        if (auto *elided = qobject_cast<ElidedLabel *>(label)) {
            if (elided->shownText() != label->text())
                out << describe(w, label->text(), elided->shownText());
        } else if (labelTooNarrow(label)) {
            out << describe(w, label->text(), QStringLiteral("(too narrow)"));
        } else if (!shown.isEmpty() && shown.width() < full.width()) {
            // Only the width counts: a label scrolled half out at the top is not reported, nor is
            // one wholly out of view, whose shown rectangle is empty.
            out << describe(w, label->text(), QStringLiteral("(cut across to %1 px)").arg(shown.width()));
        }
    }
    return out;
}

namespace {

QString nameOf(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    if (auto *l = qobject_cast<const QLabel *>(w))
        name += QStringLiteral(" \"%1\"").arg(l->text());
    else if (auto *b = qobject_cast<const QAbstractButton *>(w))
        name += QStringLiteral(" \"%1\"").arg(b->text());
    return name;
}

// The round add button floats wherever it is; other floating buttons carry the mark.
bool isFloating(const QWidget *w)
{
    return w->property("floatingButton").toBool() || qobject_cast<const FabButton *>(w);
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QStringList underFloatingButtons(QWidget *root)
{
    QStringList out;
    if (!root)
        return out;
    QList<QWidget *> buttons;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisible() && isFloating(w))
            buttons << w;
    for (QWidget *button : std::as_const(buttons)) {
        const QRect b = shownRect(button);
        for (QWidget *w : root->findChildren<QWidget *>()) {
            // Ancestors surround the button and its own children belong to it, so neither counts
            // as an overlap.
            if (!w->isVisible() || w == button || w->isAncestorOf(button) || button->isAncestorOf(w) || isFloating(w))
                continue;
            // Stays null for kinds not handled below and for empty texts; a null rectangle
            // intersects nothing.
            QRect r;
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                // Takes the visible part of the content, not the area's frame, so blank space
                // beyond short content is no overlap.
                if (area->widget())
                    r = shownRect(area->widget());
            } else if (auto *label = qobject_cast<QLabel *>(w)) {
                if (!label->text().isEmpty())
                    r = shownRect(label);
            } else if (auto *text = qobject_cast<QAbstractButton *>(w)) {
                if (!text->text().isEmpty())
                    r = shownRect(text);
            } else if (qobject_cast<QChartView *>(w)) {
                r = shownRect(w);
            }
            if (r.intersects(b))
                out << QStringLiteral("%1 at %2 lies over %3 shown at %4")
                           .arg(nameOf(button), rectText(b), nameOf(w), rectText(r));
        }
    }
    return out;
}

} // namespace layoutcheck

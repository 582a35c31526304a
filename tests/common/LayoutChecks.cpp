#include "common/LayoutChecks.h"

#include "ui/common/StyledLabel.h"

#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace layoutcheck {

QRect shownRect(const QWidget *w)
{
    if (!w || !w->isVisible())
        return {};
    const QWidget *window = w->window();
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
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
    if (shown == full)
        return {};
    return QStringLiteral("at %1,%2 %3x%4 shows %5,%6 %7x%8 in a %9x%10 window")
        .arg(full.x()).arg(full.y()).arg(full.width()).arg(full.height())
        .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
        .arg(w->window()->width()).arg(w->window()->height());
}

bool isMoneyText(const QString &text)
{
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
    if (l->wordWrap() || l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
        return false;
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int widest = 0;
    for (const QString &line : l->text().split(QLatin1Char('\n')))
        widest = qMax(widest, l->fontMetrics().horizontalAdvance(line));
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
            out << describe(w, label->text(), QStringLiteral("(cut across to %1 px)").arg(shown.width()));
        }
    }
    return out;
}

} // namespace layoutcheck

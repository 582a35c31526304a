/*
 * Builds the two kinds of settings row by filling OptionItem options with a trailing widget: a
 * switch, or a strip of text, marks and arrow. The rows keep no state of their own; the value is
 * fixed when a row is made, and a change is shown by making a new row. Object names derive from
 * the row's name, with "Switch" or "Value" added for the inner widget.
 */
#include "ui/settings/SettingRows.h"

#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/widget/OptionRows.h"

#include <QHBoxLayout>

namespace setting_rows {

QString semanticsText(const QString &label, bool value)
{
    return label + QLatin1Char(' ') + (value ? S::a11y_switch_on() : S::a11y_switch_off()) + QLatin1Char(' ') +
           S::a11_double_click_to_toggle();
}

OptionItem *switchRow(const QString &objectName, const QString &title, const QString &hint, bool value,
                      std::function<void()> onToggle, QWidget *parent)
{
    auto *sw = new KLSwitchWidget(value);
    sw->setObjectName(objectName + QStringLiteral("Switch"));
    // The row reads out the switch; the switch itself stays out of the accessibility tree.
    sw->setAccessibleName(QString());
    // A checkable button has already flipped when it reports the click, so it is put back first: a
    // toggle that is turned down, for want of a login say, leaves the stored value showing.
    // onToggle runs last because it may replace the rows.
    QObject::connect(sw, &QAbstractButton::clicked, sw, [sw, value, onToggle] {
        sw->setChecked(value); // the page redraws with the stored value
        onToggle();
    });
    OptionItem::Options o;
    o.title = title;
    o.subTitle = hint;
    o.trailingWidget = sw;
    o.onTap = onToggle;
    auto *row = new OptionItem(o, parent);
    row->setObjectName(objectName);
    row->setAccessibleName(semanticsText(title, value));
    return row;
}

OptionItem *arrowRow(const QString &objectName, const QString &title, const QString &trailingText,
                     std::function<void()> onTap, QWidget *parent, const QList<QWidget *> &marks, const QString &hint)
{
    auto *trail = new QWidget;
    auto *tl = new QHBoxLayout(trail);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    // An empty text adds no label at all, so the marks and the arrow take up no extra spacing.
    if (!trailingText.isEmpty()) {
        // A long value (a nickname, an e-mail address) is cut rather than widening the row.
        auto *text = new ElidedLabel(trailingText, roles::hint, trail);
        text->setObjectName(objectName + QStringLiteral("Value"));
        tl->addWidget(text);
    }
    // The marks arrive without a parent; from here on they belong to the row.
    for (QWidget *m : marks) {
        m->setParent(trail);
        tl->addWidget(m);
    }
    tl->addWidget(new ArrowIndicator(trail));
    OptionItem::Options o;
    o.title = title;
    o.subTitle = hint;
    o.trailingWidget = trail;
    o.onTap = std::move(onTap);
    auto *row = new OptionItem(o, parent);
    row->setObjectName(objectName);
    return row;
}

} // namespace setting_rows

/*
 * Builds a keypad whose keys each hold their own copy of the callback and hand it their digit as
 * text; the panel keeps no record of what was typed.
 */
#include "ui/auth/PinCodePanel.h"

#include "core/vibrate/vibrate.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PinCodePanel::PinCodePanel(std::function<void(const QString &)> onTap, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const QList<QStringList> rows = {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                                     {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")},
                                     {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")},
                                     {QStringLiteral("0")}};
    for (const QStringList &row : rows) {
        auto *rl = new QHBoxLayout;
        rl->setSpacing(0);
        for (const QString &digit : row) {
            auto *key = new KitButton(digit, KitButton::Kind::Text, this);
            // Gives each key a name to find it by, such as pinKey_7 for the 7.
            key->setObjectName(QStringLiteral("pinKey_") + digit);
            AppTheme::follow(key, [key](const Theme &t) { key->setTextColor(t.hintColor); });
            key->setTextPixelSize(18);
            key->setPaddings(24, 12);
            connect(key, &KitButton::activated, this, [onTap, digit] {
                if (!onTap)
                    return;
                vibrate::vibrate_click();
                onTap(digit);
            });
            // Equal stretches on both sides spread three keys evenly over the row and centre the
            // lone 0 below the middle column.
            rl->addStretch(1);
            rl->addWidget(key);
            rl->addStretch(1);
        }
        col->addLayout(rl);
    }
}

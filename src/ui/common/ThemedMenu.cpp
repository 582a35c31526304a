#include "ui/common/ThemedMenu.h"

#include "ui/theme/AppTheme.h"

#include <QMenu>

QMenu *themedMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    themeMenu(menu);
    return menu;
}

void themeMenu(QMenu *menu)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    AppTheme::follow(menu, [menu](const Theme &t) {
        QPalette p = t.palette();
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            p.setColor(role, t.dialogBackground);
        // Entries that cannot be chosen still carry information (the in and out sums): they are
        // dimmed to the subtitle colour, which stays readable on the dialog colour.
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, t.textSubtitle);
        menu->setPalette(p);
        // The panel in exactly the dialog colour (a style may shade its menus' base colour), edged
        // in the divider colour so that a light menu stands out from a light page.
        menu->setStyleSheet(QStringLiteral("QMenu { background-color: %1; border: 1px solid %2; }")
                                .arg(t.dialogBackground.name(), t.dividerColor.name()));
    });
}

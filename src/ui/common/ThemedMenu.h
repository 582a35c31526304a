#pragma once

class QMenu;
class QWidget;

// A pop-up menu in the theme's dialog colours that follows theme changes, deleted once closed.
// A menu is a window of its own: the main window's palette never reaches it.
QMenu *themedMenu(QWidget *parent);
// The same for a menu made elsewhere (a menu class of its own).
void themeMenu(QMenu *menu);

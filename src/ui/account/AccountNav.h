#pragma once
#include <QWidget>

// Navigation helpers of the account pages.
namespace account_nav {
// Closes exactly this page: popped when it is on top, otherwise taken out of the stack.
void closePage(QWidget *page);
// Form layout shared by the account pages: a scrolling, width-responsive column.
QWidget *buildFormScroller(QWidget *form, QWidget *parent, int sideMargin, int topMargin);
QFont headingFont();
// The notice of desktop systems, which have no WeChat, QQ or Weibo kit.
void showThirdLoginDesktopNotice(QWidget *context);
} // namespace account_nav

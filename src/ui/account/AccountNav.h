#pragma once
#include <QWidget>

class QVBoxLayout;

// Navigation helpers of the account pages.
namespace account_nav {
// Closes exactly this page: popped when it is on top, otherwise taken out of the stack.
void closePage(QWidget *page);
// Form layout shared by the account pages: a scrolling, width-responsive column.
QWidget *buildFormScroller(QWidget *form, QWidget *parent, int sideMargin, int topMargin);
QFont headingFont();
// The two greeting lines over the fields of the login and sign-up forms, then the gap under them.
void addGreeting(QVBoxLayout *column, QWidget *form);
// The notice of desktop systems, which have no WeChat, QQ or Weibo kit.
void showThirdLoginDesktopNotice(QWidget *context);
} // namespace account_nav

#pragma once
#include "ui/base/BasePage.h"

#include <functional>

// The risks of deleting the account, and the way on to the confirmation that fits the account:
// the password for phone and e-mail accounts, the service's authorisation for the others.
class DeleteAccoutnStep1 : public BasePage {
    Q_OBJECT
public:
    explicit DeleteAccoutnStep1(QWidget *parent = nullptr);
};

class ProcessButton;

namespace delete_account {
// The full-width red button of the deletion pages.
ProcessButton *buildDangerButton(const QString &text, std::function<void()> onPressed, QWidget *parent);
// A deletion the server accepted: forget the remembered account, log out, erase what the device
// kept of the account, and close the page.
void afterDeleteAccount(QWidget *page);
} // namespace delete_account

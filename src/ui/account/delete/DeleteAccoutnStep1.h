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
// A deletion the server accepted for the account uid: forget the remembered account, log that
// account out, erase what the device kept of it, and close the page when it is still there (null:
// the user left it meanwhile; the account is gone all the same).
void afterDeleteAccount(QWidget *page, const QString &uid);
} // namespace delete_account

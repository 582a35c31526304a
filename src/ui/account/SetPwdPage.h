#pragma once
#include "ui/base/BasePage.h"

#include <QCoroTask>

class AccountInputField;
class KitButton;

// Choosing a password after a verification code was accepted: 1 reset a forgotten password,
// 2 bind a first phone number or e-mail address together with its password.
class SetPwdPage : public BasePage {
    Q_OBJECT
public:
    SetPwdPage(int mode, const QString &account, const QString &code, QWidget *parent = nullptr);

    AccountInputField *passwordField() const { return m_password; }
    KitButton *nextButton() const { return m_next; }
    bool isLoading() const { return m_loading; }

private:
    QCoro::Task<void> _submit();
    void setLoading(bool on);

    int m_mode;
    QString m_account;
    QString m_code;
    bool m_loading = false;
    AccountInputField *m_password = nullptr;
    KitButton *m_next = nullptr;
};

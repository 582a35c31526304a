#pragma once
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

class AccountInputField;
class KitButton;

// The second step of a registration: avatar, nickname and password; sends the registration and
// logs the new user in.
class RegisterInfoPage : public BasePage {
    Q_OBJECT
public:
    RegisterInfoPage(const QString &account, const QString &code, QWidget *parent = nullptr);

    AccountInputField *nicknameField() const { return m_nickname; }
    AccountInputField *passwordField() const { return m_password; }
    KitButton *doneButton() const { return m_done; }
    bool isLoading() const { return m_loading; }

    // The registration profile in its member order; the password only as its digest.
    static nlohmann::ordered_json buildProfile(const QString &name, const QString &password,
                                               const QString &code, const QString &account,
                                               const QString &avatar);

private:
    QCoro::Task<void> _register();
    void setLoading(bool on);

    QString m_account;
    QString m_code;
    QString m_avatar; // the editor's last reported address
    bool m_loading = false;
    AccountInputField *m_nickname = nullptr;
    AccountInputField *m_password = nullptr;
    KitButton *m_done = nullptr;
};

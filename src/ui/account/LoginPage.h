#pragma once
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

class AccountInputField;
class KitButton;
class QAbstractButton;

// Sign-in by account (phone number or e-mail address) and password, with the ways to register,
// to recover a password and to sign in through WeChat, QQ, Weibo or Apple. Closes itself once a
// user is logged in.
class LoginPage : public BasePage {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    // Opens the login page over the page stack of the window holding context.
    static void open(QWidget *context);

    AccountInputField *accountField() const { return m_account; }
    AccountInputField *passwordField() const { return m_password; }
    KitButton *loginButton() const { return m_loginButton; }
    QAbstractButton *forgetButton() const { return m_forget; }
    QAbstractButton *registerButton() const { return m_register; }
    // The external sign-in buttons in their order; objectName tells the service.
    QList<QAbstractButton *> thirdButtons() const { return m_thirdButtons; }
    bool isLoading() const { return m_loading; }

protected:
    page_events::EventMap initEventBus() override;

private:
    QWidget *buildThirdSection();
    QAbstractButton *buildThirdLoginButton(const QString &name, const QString &glyph, const QColor &color,
                                           void (LoginPage::*action)());
    QCoro::Task<void> _gotoLogin();
    void startLogin();
    void _onLoginError();
    void setLoading(bool on);
    bool _beforeLoginByThird();
    void _loginByWeiBo();
    void _loginByQQ();
    void _loginByWeiXin();
    void _loginByApple();

    AccountInputField *m_account = nullptr;
    AccountInputField *m_password = nullptr;
    KitButton *m_loginButton = nullptr;
    QAbstractButton *m_forget = nullptr;
    QAbstractButton *m_register = nullptr;
    QList<QAbstractButton *> m_thirdButtons;
    QList<int> m_kitSubscriptions;
    bool m_loading = false;
    bool m_weChatAvailable = false;
    bool m_qqAvailable = false;
};

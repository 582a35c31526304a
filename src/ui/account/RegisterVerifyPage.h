#pragma once
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <optional>

class AccountInputField;
class KitButton;
class QAbstractButton;
class ActivityIndicator;

// The steps that need a verification code: 0 register, 1 find a password, 2 bind a phone number,
// 3 bind an e-mail address. Asks the server for a code, pre-checks the typed code against the
// digest the server sent and hands over to the next page.
class RegisterVerifyPage : public BasePage {
    Q_OBJECT
public:
    explicit RegisterVerifyPage(int mode, const std::optional<QString> &initialAccount = std::nullopt,
                                QWidget *parent = nullptr);

    int mode() const { return m_mode; }
    QString title() const;
    AccountInputField *accountField() const { return m_account; }
    AccountInputField *codeField() const { return m_code; }
    QAbstractButton *codeButton() const;
    KitButton *nextButton() const { return m_next; }
    bool isSending() const { return m_sending; }
    bool hasIssuedCode() const { return m_codeIssued; }
    bool isBinding() const { return m_binding; }

protected:
    page_events::EventMap initEventBus() override;

private:
    QCoro::Task<void> _getVerifyCode();
    QCoro::Task<void> _nextStep();
    void startNextStep();
    void refreshState();
    void setBinding(bool on);
    void showCannotGetCode();

    int m_mode;
    bool m_sending = false;
    bool m_binding = false;                // the bind request is under way
    bool m_codeIssued = false;             // a code request succeeded since the last one started
    std::optional<QString> m_issuedDigest; // its digest, when the reply carried one
    AccountInputField *m_account = nullptr;
    AccountInputField *m_code = nullptr;
    KitButton *m_codeButton = nullptr;
    ActivityIndicator *m_spinner = nullptr;
    KitButton *m_next = nullptr;
};

#pragma once
#include "ui/base/BasePage.h"

#include <QCoroTask>

class QLineEdit;
class ProcessButton;

// Deletion of a phone or e-mail account, confirmed by its password (4 characters at least,
// trimmed; the server checks it).
class DeleteAccountByPwd : public BasePage {
    Q_OBJECT
public:
    explicit DeleteAccountByPwd(QWidget *parent = nullptr);
    bool isEnabledFlag() const { return m_enabled; }
    bool isLoading() const { return m_loading; }
    QLineEdit *field() const { return m_field; }

private:
    void _verify();
    QCoro::Task<> _gotoDelete();
    QLineEdit *m_field;
    ProcessButton *m_button;
    bool m_enabled = false;
    bool m_loading = false;
};

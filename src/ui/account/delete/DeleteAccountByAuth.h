#pragma once
#include "ui/base/BasePage.h"

#include <QCoroTask>

class ProcessButton;

// Deletion of an account of WeChat, QQ, Weibo or Apple, confirmed by a fresh authorisation of
// that service. Desktop systems have none of the kits: QQ and Weibo accounts get the desktop
// notice, WeChat and Apple accounts the iOS-only toast.
class DeleteAccountByAuth : public BasePage {
    Q_OBJECT
public:
    explicit DeleteAccountByAuth(QWidget *parent = nullptr);
    ~DeleteAccountByAuth() override;
    void _gotoDelete();

private:
    QCoro::Task<> _doDeleteAccount(qint64 platform, QString ptuid, QString accessToken);
    void _onThirdLoginFailed(const QString &message, const QString &service);
    ProcessButton *m_button = nullptr;
    bool m_loading = false;
    QList<int> m_subscriptions;
};

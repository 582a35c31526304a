#pragma once
#include "core/auth/LocalAuth.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

// Unlock by the biometric check alone: it runs by itself 200 ms after the panel is first shown,
// and again from the retry button.
class AuthPanelBio : public QWidget {
    Q_OBJECT
public:
    explicit AuthPanelBio(std::function<void(bool)> onResult, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::function<void(bool)> m_onResult;
    bool m_autoStarted = false;
};

namespace auth_panels {
// The biometric check of both panels: a failure toasts at the panel's place, then the result goes
// to onResult (nothing when the platform itself failed). Nothing happens once the panel is gone.
QCoro::Task<> checkBio(QPointer<QWidget> panel, local_auth::ToastPosition failurePosition,
                       std::function<void(bool)> onResult);
} // namespace auth_panels

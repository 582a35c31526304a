/*
 * Runs the biometric check as a detached coroutine and reports the outcome to the owner of the
 * panel. The panel starts it after its first show and again from the retry button, both through
 * checkBio.
 */
#include "ui/auth/AuthPanelBio.h"

#include "core/async/Detach.h"
#include "texts/S.h"
#include "ui/auth/LocalAuthErrorSheet.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "utils/logger.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace auth_panels {
// The arguments are taken by value so that they live in the coroutine across the wait. A result of
// 1 reports true and anything else false, with a toast only for -1; onResult must be callable,
// since it is not tested.
QCoro::Task<> checkBio(QPointer<QWidget> panel, local_auth::ToastPosition failurePosition,
                       std::function<void(bool)> onResult)
{
    int result = 0;
    try {
        result = co_await local_auth::showBioAuth();
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("biometric kinds failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // The panel may have been destroyed during the wait, so it is tested before anything is shown
    // or called.
    if (!panel)
        co_return;
    if (result == -1)
        local_auth::toastAt(S::bio_verify_failed(), failurePosition);
    onResult(result == 1);
}
} // namespace auth_panels

AuthPanelBio::AuthPanelBio(std::function<void(bool)> onResult, QWidget *parent)
    : QWidget(parent)
    , m_onResult(std::move(onResult))
{
    setObjectName(QStringLiteral("AuthPanelBio"));
    auto *col = new QVBoxLayout(this);
    col->addStretch(1);
    auto *tips = new QLabel(S::auth_failed_tips(), this);
    tips->setAlignment(Qt::AlignCenter);
    tips->setFont(AppTheme::current().bodyMedium.withSize(14).font());
    col->addWidget(tips);
    col->addSpacing(24);
    auto *retry = new KitButton(S::auth_bio_retry(), KitButton::Kind::Text, this);
    retry->setObjectName(QStringLiteral("bioRetry"));
    connect(retry, &KitButton::activated, this, [this] {
        async::startDetached(auth_panels::checkBio(this, local_auth::ToastPosition::TopCentre75, m_onResult), "bio");
    });
    col->addWidget(retry, 0, Qt::AlignHCenter);
    auto *failed = new KitButton(S::auth_failed(), KitButton::Kind::Text, this);
    failed->setObjectName(QStringLiteral("authFailed"));
    connect(failed, &KitButton::activated, this, [this] { LocalAuthErrorSheet::show(this); });
    col->addWidget(failed, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

void AuthPanelBio::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Later shows do not start the check again; the retry button remains for that.
    if (m_autoStarted)
        return;
    m_autoStarted = true;
    // The timer is bound to the panel and dies with it. Visibility is tested again because the
    // panel may be hidden within the 200 ms, and the automatic start is then used up.
    QTimer::singleShot(200, this, [this] {
        if (isVisible())
            async::startDetached(auth_panels::checkBio(this, local_auth::ToastPosition::TopCentre75, m_onResult),
                                 "bio");
    });
}

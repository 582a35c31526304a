#pragma once
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

// Local biometric authentication of the host system. Linux offers no biometric prompt to
// applications, so the stand-in reports that none exists and is never asked anything else.
// Tests may install a scripted platform.
namespace biometrics {

struct Platform {
    // Whether the system offers biometric prompts at all.
    std::function<bool()> offered;
    // The enrolled kinds ("fingerprint", "face", ...); throws on a platform failure.
    std::function<QCoro::Task<QStringList>()> enrolledKinds;
    // Asks the user; true passed, false failed or cancelled; throws on a platform failure.
    std::function<QCoro::Task<bool>(const QString &reason)> authenticate;
};

bool isOffered();
QCoro::Task<QStringList> enrolledKinds();
QCoro::Task<bool> authenticate(const QString &reason);

void setPlatformForTest(Platform platform);
void resetForTest();

} // namespace biometrics

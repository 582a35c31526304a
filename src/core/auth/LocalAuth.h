#pragma once
#include <QCoroTask>
#include <QString>
#include <optional>

// The app lock: its type and PIN, kept per user in the preferences store, and the two checks.
// Types: -1 none, 1 biometric, 2 PIN, 3 PIN and biometric.
namespace local_auth {

inline const QString kTypeKey = QStringLiteral("securityProtect");
inline const QString kPinKey = QStringLiteral("securityPinCode");
inline const QString kOldBioKey = QStringLiteral("isBioAuthOpen");
// Event bus name, sent with the new type whenever the lock setup changes the type: whoever keeps
// a copy of the type (the root screen) applies the change at once.
inline const QString kTypeChangedEvent = QStringLiteral("security.change");

// Where a toast of the biometric check is shown.
enum class ToastPosition { TopCentre75, BottomCentre30, Centre };

int getSecurityProtectType();
// Stores the type (and the PIN record of code, when given). Type 1 needs isSecurityBioSupported;
// refused or unknown types change nothing. The per-user keys are resolved once, when called, so
// a logout that clears the user meanwhile still turns off the lock of the user it was meant for.
// With a code it completes once the record is derived (off the interface thread) and stored
// with the type; without one it stores at once.
QCoro::Task<> saveSecurityType(int type, std::optional<QString> code = std::nullopt);
// The stored PIN record as it is ("" when none), an earlier plain four-digit PIN included
// (checkSecurityCode accepts both). Reading costs nothing.
QString getSecurityCode();
// Replaces an earlier plain PIN by its digest record. The digest is derived off the interface
// thread, and the record is replaced only while the store still holds that plain PIN.
// Completes with the record stored then.
QCoro::Task<QString> migrateSecurityCode();
// True when record is the salted digest of pin, or the earlier plain form equal to it. The
// digest takes a good part of a second: the interface uses checkSecurityCodeAsync.
bool checkSecurityCode(const QString &pin, const QString &record);
QCoro::Task<bool> checkSecurityCodeAsync(QString pin, QString record);
// The digest record of a PIN under a fresh salt (slow, as above).
QString makePinRecord(const QString &pin);
QCoro::Task<QString> makePinRecordAsync(QString pin);
// A record of exactly four decimal digits, as earlier versions stored the PIN.
bool isPlainRecord(const QString &record);

// A user is logged in and the system offers biometric prompts.
bool isSecurityBioSupported();
bool enable_bio_auth();
// 1 passed, -1 failed, 0 not possible. Toasts its own messages at the position.
QCoro::Task<int> showBioAuth(ToastPosition position = ToastPosition::TopCentre75);

// The program's toast layer shows every toast centred; the position is kept for the callers' intent.
void toastAt(const QString &message, ToastPosition position);

} // namespace local_auth

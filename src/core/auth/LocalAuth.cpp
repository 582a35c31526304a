/*
 * Stores and checks the app lock of the current user. PINs are kept as salted PBKDF2 records that
 * carry their own iteration count and salt, so a check derives the digest again from the entered
 * PIN and compares. The async variants run the same work on the background pool and resume the
 * caller afterwards. Per-user keys are resolved before any wait, because the user may change while
 * a digest is being derived.
 */
#include "core/auth/LocalAuth.h"

#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/async/AwaitFuture.h"
#include "core/kv/KV.h"
#include "platform/Biometrics.h"
#include "texts/S.h"
#include "utils/logger.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace local_auth {
namespace {
// Record: "pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>".
const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Written into each new record and read back from it, so changing this leaves existing records
// checkable.
constexpr int kIterations = 120000;
// Must stay a multiple of 4: the salt is filled as 32-bit words, here 16 / 4 = 4 of them.
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

QByteArray derive(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, iterations,
                                              kDigestBytes);
}

// Compares every byte whatever the first difference, so the time taken says nothing.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all positions; it stays 0 when every byte matches.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isPin(const QString &s)
{
    if (s.size() != 4)
        return false;
    // Compares with '0' to '9' directly, since QChar::isDigit would also accept digits of other
    // scripts.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

bool isPlainRecord(const QString &record) { return isPin(record); }

QString makePinRecord(const QString &pin)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray digest = derive(pin, salt, kIterations);
    // Base64 contains no "$", so splitting a record at "$" gives back exactly four parts.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
}

int getSecurityProtectType()
{
    const qint64 stored = KV::getUserInt(kTypeKey, -1).value_or(-1);
    if (stored != -1)
        return int(stored);
    // An unset type and a stored -1 look alike here, and both fall back to the old biometric flag.
    return KV::getUserBool(kOldBioKey, false) ? 1 : -1;
}

QCoro::Task<> saveSecurityType(int type, std::optional<QString> code)
{
    // Resolve the user's keys now: the caller may clear the user right after this call.
    const QString typeKey = KV::userKey(kTypeKey);
    const QString pinKey = KV::userKey(kPinKey);
    const QString oldBioKey = KV::userKey(kOldBioKey);
    switch (type) {
    case 2:
    case 3:
        // Without a code just the type changes, for example from 2 to 3, and the stored PIN record
        // stays.
        if (code) {
            // The type and its record are stored together, once the record exists.
            const QString record = co_await makePinRecordAsync(*code);
            KV::saveSysString(pinKey, record);
        }
        KV::saveSysInt(typeKey, type);
        break;
    case 1:
        // When refused, the previous type stays stored and the caller gets no signal.
        if (isSecurityBioSupported())
            KV::saveSysInt(typeKey, 1);
        break;
    case -1:
        KV::saveSysInt(typeKey, -1);
        KV::removeSys(pinKey);
        // The old flag has to go too, or getSecurityProtectType would read it after the -1 and
        // report type 1 again.
        KV::removeSys(oldBioKey);
        break;
    default:
        break;
    }
    co_return;
}

QString getSecurityCode() { return KV::getSysString(KV::userKey(kPinKey)).value_or(QString()); }

QCoro::Task<QString> migrateSecurityCode()
{
    const QString key = KV::userKey(kPinKey);
    const QString plain = KV::getSysString(key).value_or(QString());
    // Covers an empty store as well: "" is not four digits, so it is returned unchanged.
    if (!isPlainRecord(plain))
        co_return plain;
    const QString migrated = co_await makePinRecordAsync(plain);
    // A PIN set or removed meanwhile stays as it is.
    if (KV::getSysString(key).value_or(QString()) != plain)
        co_return KV::getSysString(key).value_or(QString());
    KV::saveSysString(key, migrated);
    co_return migrated;
}

QCoro::Task<bool> checkSecurityCodeAsync(QString pin, QString record)
{
    // The lambda holds its own copies, so the worker does not depend on this coroutine's frame.
    QFuture<bool> work = runOnPool([pin, record] { return checkSecurityCode(pin, record); });
    co_return co_await awaitFuture(work);
}

QCoro::Task<QString> makePinRecordAsync(QString pin)
{
    QFuture<QString> work = runOnPool([pin] { return makePinRecord(pin); });
    co_return co_await awaitFuture(work);
}

bool checkSecurityCode(const QString &pin, const QString &record)
{
    if (record.isEmpty() || !isPin(pin))
        return false;
    if (isPlainRecord(record))
        return constantTimeEquals(pin.toLatin1(), record.toLatin1());
    const QStringList parts = record.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count comes from the stored text; the upper bound limits how long a check can run.
    if (!ok || iterations <= 0 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray digest = QByteArray::fromBase64(parts[3].toLatin1());
    // fromBase64 skips invalid characters, so a damaged part can decode to nothing. An empty
    // digest would equal the empty prefix taken below.
    if (salt.isEmpty() || digest.isEmpty())
        return false;
    return constantTimeEquals(derive(pin, salt, iterations).left(digest.size()), digest);
}

bool enable_bio_auth() { return biometrics::isOffered(); }

bool isSecurityBioSupported() { return session_hooks::userIdOrEmpty().size() > 0 && enable_bio_auth(); }

void toastAt(const QString &message, ToastPosition) { seams::showToast(message, false); }

QCoro::Task<int> showBioAuth(ToastPosition position)
{
    if (!enable_bio_auth()) {
        toastAt(S::bio_disabled(), position);
        co_return 0;
    }
    // A failure while asking for the enrolled kinds is not a result: it goes to the caller.
    const QStringList kinds = co_await biometrics::enrolledKinds();
    // Nothing enrolled gives 0, not possible, rather than -1, so callers can tell it from a failed
    // attempt.
    if (kinds.isEmpty()) {
        toastAt(S::bio_verify_no_permission(), position);
        co_return 0;
    }
    // The try starts after the enrolment query, so just errors of the prompt itself turn into -1.
    try {
        const bool passed = co_await biometrics::authenticate(S::bio_verify_tips());
        co_return passed ? 1 : -1;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("bio auth error: ") + QString::fromUtf8(e.what()));
        toastAt(QStringLiteral("Auth error."), position);
        co_return -1;
    }
}

} // namespace local_auth

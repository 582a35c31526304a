#include "platform/SecretStore.h"

#include "core/kv/KV.h"
#include "utils/logger.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <qt6keychain/keychain.h>

namespace {
std::unique_ptr<SecretStore> &slot()
{
    static std::unique_ptr<SecretStore> s;
    return s;
}
const QString kService = QStringLiteral("kelora");
} // namespace

SecretStore &SecretStore::current()
{
    if (!slot())
        slot() = std::make_unique<KeychainSecretStore>();
    return *slot();
}

void SecretStore::install(std::unique_ptr<SecretStore> store) { slot() = std::move(store); }

QCoro::Task<std::optional<QString>> SecretStore::read(const QString &key)
{
    co_return (co_await readEntry(key)).value;
}

QCoro::Task<SecretRead> MemorySecretStore::readEntry(const QString &key)
{
    auto it = _values.constFind(key);
    if (it == _values.constEnd())
        co_return SecretRead{};
    co_return SecretRead{*it};
}

QCoro::Task<bool> MemorySecretStore::write(const QString &key, const QString &value)
{
    _values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecretStore::remove(const QString &key)
{
    _values.remove(key);
    co_return true;
}

QCoro::Task<SecretRead> PrefsSecretStore::readEntry(const QString &key)
{
    co_return SecretRead{KV::getSysString(key)};
}

QCoro::Task<bool> PrefsSecretStore::write(const QString &key, const QString &value)
{
    co_return KV::saveSysString(key, value);
}

QCoro::Task<bool> PrefsSecretStore::remove(const QString &key)
{
    if (KV::containsSysKey(key))
        co_return KV::removeSys(key);
    co_return true;
}

namespace {
// The keyring job reports a missing keyring and a failing one alike (both are mostly
// OtherError), so the session bus tells them apart: a keyring service is on it, or the bus
// starts one on demand.
QCoro::Task<bool> keyringServiceOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    const QStringList keyrings = {QStringLiteral("org.freedesktop.secrets"),
                                  QStringLiteral("org.kde.kwalletd6"), QStringLiteral("org.kde.kwalletd5"),
                                  QStringLiteral("org.kde.kwalletd")};
    const QStringList methods = {QStringLiteral("ListNames"), QStringLiteral("ListActivatableNames")};
    for (const QString &method : methods) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), method);
        QDBusPendingCallWatcher watcher(bus.asyncCall(call, 5000));
        if (!watcher.isFinished())
            co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
        const QDBusMessage reply = watcher.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        const QStringList names = reply.arguments().constFirst().toStringList();
        for (const QString &name : keyrings)
            if (names.contains(name))
                co_return true;
    }
    co_return false;
}

// Whether a failed job means there is no keyring at all, rather than one that refused.
QCoro::Task<bool> keyringMissing(QKeychain::Error error)
{
    if (error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented)
        co_return true;
    co_return !co_await keyringServiceOnBus();
}
} // namespace

void KeychainSecretStore::_switchToFallback()
{
    _unavailable = true;
    static bool said = false;
    if (!said) {
        said = true;
        logger::w(QStringLiteral("keyring not available: the session token is kept in the preferences file"));
    }
}

QCoro::Task<SecretRead> KeychainSecretStore::readEntry(const QString &key)
{
    if (_unavailable)
        co_return co_await _fallback.readEntry(key);
    QKeychain::ReadPasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    // Listen before starting: a job can finish inside start().
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
    const QKeychain::Error error = job.error();
    if (error == QKeychain::NoError)
        co_return SecretRead{job.textData()};
    // Not in the keyring: a run without a keyring may have left it in the preferences file.
    if (error == QKeychain::EntryNotFound)
        co_return co_await _fallback.readEntry(key);
    if (co_await keyringMissing(error)) {
        _switchToFallback();
        co_return co_await _fallback.readEntry(key);
    }
    // The keyring is there but did not give the entry (locked, its prompt dismissed, an error, no
    // reply in time). A copy that a run without the keyring left in the preferences file is still
    // good; otherwise the entry is unknown, not absent.
    SecretRead left = co_await _fallback.readEntry(key);
    if (left.value)
        co_return left;
    logger::w(QStringLiteral("keyring read failed: ") + job.errorString());
    co_return SecretRead{std::nullopt, true};
}

QCoro::Task<bool> KeychainSecretStore::write(const QString &key, const QString &value)
{
    if (_unavailable)
        co_return co_await _fallback.write(key, value);
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    // Listen before starting: a job can finish inside start().
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
    // Once the keyring holds it, no copy stays in the preferences file.
    if (job.error() == QKeychain::NoError)
        co_return co_await _fallback.remove(key);
    if (co_await keyringMissing(job.error())) {
        _switchToFallback();
        co_return co_await _fallback.write(key, value);
    }
    // The keyring is there but refused (locked, its prompt dismissed, an error): the secret is not
    // written in clear instead; the caller keeps it for this run.
    logger::w(QStringLiteral("keyring write failed: ") + job.errorString());
    co_return false;
}

QCoro::Task<bool> KeychainSecretStore::remove(const QString &key)
{
    if (_unavailable)
        co_return co_await _fallback.remove(key);
    QKeychain::DeletePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    // Listen before starting: a job can finish inside start().
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
        co_return co_await _fallback.remove(key);
    if (co_await keyringMissing(job.error())) {
        _switchToFallback();
        co_return co_await _fallback.remove(key);
    }
    // The keyring is there but refused: it stays in use, and a copy in the preferences file goes
    // all the same.
    logger::w(QStringLiteral("keyring remove failed: ") + job.errorString());
    co_await _fallback.remove(key);
    co_return false;
}

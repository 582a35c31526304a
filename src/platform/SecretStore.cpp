#include "platform/SecretStore.h"

#include "core/kv/KV.h"
#include "utils/logger.h"

#include <QCoroSignal>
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

QCoro::Task<std::optional<QString>> MemorySecretStore::read(const QString &key)
{
    auto it = _values.constFind(key);
    if (it == _values.constEnd())
        co_return std::nullopt;
    co_return *it;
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

QCoro::Task<std::optional<QString>> PrefsSecretStore::read(const QString &key) { co_return KV::getSysString(key); }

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
bool keyringMissing(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError
        || e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser;
}
} // namespace

void KeychainSecretStore::_switchToFallback()
{
    _unavailable = true;
    static bool said = false;
    if (!said) {
        said = true;
        logger::d(QStringLiteral("keyring not available: the session token is kept in the preferences file"));
    }
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(const QString &key)
{
    if (_unavailable)
        co_return co_await _fallback.read(key);
    QKeychain::ReadPasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    // Listen before starting: a job can finish inside start().
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
    if (job.error() == QKeychain::NoError)
        co_return job.textData();
    // Not in the keyring: a run without a keyring may have left it in the preferences file.
    if (job.error() == QKeychain::EntryNotFound)
        co_return co_await _fallback.read(key);
    if (keyringMissing(job.error())) {
        _switchToFallback();
        co_return co_await _fallback.read(key);
    }
    co_return std::nullopt;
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
    if (keyringMissing(job.error())) {
        _switchToFallback();
        co_return co_await _fallback.write(key, value);
    }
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
    if (keyringMissing(job.error())) {
        _switchToFallback();
        co_return co_await _fallback.remove(key);
    }
    co_return false;
}

#pragma once
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

// What a read gave: the value, or nothing when none is stored under the key. `failed` says the
// store did not answer (a locked keyring, a refused or dismissed prompt, an error or no reply
// from the keyring service): the value may well be there, and a later read may get it.
struct SecretRead {
    std::optional<QString> value;
    bool failed = false;
};

// Protected storage for secrets such as the session token. The program installs the keyring
// store; tests install the in-memory one.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<SecretRead> readEntry(const QString &key) = 0;
    // The value; nothing both when none is stored and when the read failed.
    QCoro::Task<std::optional<QString>> read(const QString &key);
    virtual QCoro::Task<bool> write(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<bool> remove(const QString &key) = 0;

    // The store in use; the keyring store unless another was installed.
    static SecretStore &current();
    static void install(std::unique_ptr<SecretStore> store);
};

// Kept for this run only.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<SecretRead> readEntry(const QString &key) override;
    QCoro::Task<bool> write(const QString &key, const QString &value) override;
    QCoro::Task<bool> remove(const QString &key) override;
    int size() const { return int(_values.size()); }

private:
    QHash<QString, QString> _values;
};

// The preferences file (mode 0600, system keys): where the session token is kept when no keyring
// answers.
class PrefsSecretStore : public SecretStore {
public:
    QCoro::Task<SecretRead> readEntry(const QString &key) override;
    QCoro::Task<bool> write(const QString &key, const QString &value) override;
    QCoro::Task<bool> remove(const QString &key) override;
};

// The desktop keyring (Secret Service) first. When there is no keyring at all, secrets go to
// the preferences file instead, and one line on stderr says so (once per run). A keyring that is
// there but fails a read gives a failed read, and the next read asks it again; one that refuses a
// write or a removal makes it fail, and nothing is written to the preferences file in its place.
class KeychainSecretStore : public SecretStore {
public:
    QCoro::Task<SecretRead> readEntry(const QString &key) override;
    QCoro::Task<bool> write(const QString &key, const QString &value) override;
    QCoro::Task<bool> remove(const QString &key) override;

private:
    void _switchToFallback();

    bool _unavailable = false;
    PrefsSecretStore _fallback;
};

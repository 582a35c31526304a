#pragma once
// A keyring that fails every read while `failing` is set, a moment after it was asked; it keeps
// its entries in memory.
#include "platform/SecretStore.h"

#include <QCoroTimer>
#include <chrono>

struct FlakyKeyring : MemorySecretStore {
    bool failing = true;
    int reads = 0;
    QCoro::Task<SecretRead> readEntry(const QString &key) override
    {
        ++reads;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        if (failing)
            co_return SecretRead{std::nullopt, true};
        co_return co_await MemorySecretStore::readEntry(key);
    }
};

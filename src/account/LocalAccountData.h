#pragma once
#include <QString>

// What the device keeps of one account: its rows in the local database and its "<uid>_" keys of
// the preferences store. A deleted account leaves none of it behind.
namespace local_account_data {
// Deletes the account's rows (its own and those of the books it owns) in one transaction, and
// then its per-user keys. Returns false when the database refused: then nothing was deleted,
// neither a row nor a key.
bool erase(const QString &uid);
} // namespace local_account_data

#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// The program's single gateway to its preferences store: one JSON object in
// $XDG_CONFIG_HOME/kelora/prefs.json. Values are held in memory and changed there at once;
// the file is rewritten atomically soon after each change and at exit.
//
// System keys are used as given. Per-user keys are "<user id>_" + key while someone is logged
// in, the bare key otherwise. Booleans are stored as the integers 1 and 0.
// Saves return true when the value was accepted (memory is updated before returning).
class KV {
public:
    // Opens the store (once; later calls return at once). Returns false only when the folder
    // cannot be used; a damaged file is kept aside as prefs.json.damaged-<time> and the store
    // starts empty.
    static bool init();
    static bool isOpen();
    // Writes pending changes now (also done at exit and shortly after each change).
    static bool flush();
    // Closes the store without writing (tests use it to simulate a restart after flush()).
    static void closeForTest();
    static QString filePath();

    static std::optional<qint64> getSysInt(const QString &key);
    static std::optional<double> getSysDouble(const QString &key);
    static bool getSysBool(const QString &key, std::optional<bool> defV = std::nullopt);
    static std::optional<QString> getSysString(const QString &key, std::optional<QString> def = std::nullopt);
    static bool saveSysInt(const QString &key, qint64 value);
    static bool saveSysDouble(const QString &key, double value);
    static bool saveSysBool(const QString &key, bool value);
    // An absent text removes the key.
    static bool saveSysString(const QString &key, const std::optional<QString> &value);
    static bool removeSys(const QString &key);
    static bool containsSysKey(const QString &key);
    // Removes every key that begins with prefix (a deleted account's "<uid>_" keys); the count.
    static int removeKeysWithPrefix(const QString &prefix);
    static bool containsKey(const QString &key);

    static std::optional<qint64> getUserInt(const QString &key, std::optional<qint64> def = std::nullopt);
    static bool getUserBool(const QString &key, bool def = false);
    static std::optional<QString> getUserString(const QString &key, std::optional<QString> def = std::nullopt);
    static bool saveUserInt(const QString &key, qint64 value);
    static bool saveUserBool(const QString &key, bool value);
    static bool saveUserString(const QString &key, const std::optional<QString> &value);
    static bool removeUser(const QString &key);

    // The per-user form of a key at this moment.
    static QString userKey(const QString &key);
};

class KVKeys {
public:
    static QString getCategoryRefreshTime(qint64 bookId, int categoryType);
};

// Interim in-memory stand-in for the preferences store so the interface builds and its tests run
// until the real store lands on main. Delete this file when merging the real KV.cpp.
#include "core/kv/KV.h"

#include <QHash>

namespace {
// One map holds system and per-user values together; only the key text made by userKey separates
// them. Being a function-local static, it is built on first use.
QHash<QString, QVariant> &mem()
{
    static QHash<QString, QVariant> m;
    return m;
}
// Only isOpen reports this flag; the getters and saves use the map whether it is set or not.
bool &opened()
{
    static bool o = false;
    return o;
}
std::function<QString()> &uidSource()
{
    static std::function<QString()> s;
    return s;
}
} // namespace

bool KV::init()
{
    opened() = true;
    return true;
}
bool KV::isOpen() { return opened(); }
bool KV::flush() { return true; }
// The map keeps its values, so whatever was saved before closing can still be read after the next
// init.
void KV::closeForTest()
{
    opened() = false;
}
QString KV::filePath() { return QString(); }
void KV::setUserIdSource(std::function<QString()> source) { uidSource() = std::move(source); }

std::optional<qint64> KV::getSysInt(const QString &key)
{
    auto it = mem().constFind(key);
    if (it == mem().constEnd())
        return std::nullopt;
    return it->toLongLong();
}
std::optional<double> KV::getSysDouble(const QString &key)
{
    auto it = mem().constFind(key);
    if (it == mem().constEnd())
        return std::nullopt;
    return it->toDouble();
}
// The default applies only to a missing key. A stored 0 or 2 reads as false even when the default
// is true.
bool KV::getSysBool(const QString &key, std::optional<bool> defV)
{
    auto it = mem().constFind(key);
    if (it == mem().constEnd())
        return defV.value_or(false);
    return it->toInt() == 1;
}
std::optional<QString> KV::getSysString(const QString &key, std::optional<QString> def)
{
    auto it = mem().constFind(key);
    if (it == mem().constEnd())
        return def;
    return it->toString();
}
bool KV::saveSysInt(const QString &key, qint64 value)
{
    mem().insert(key, value);
    return true;
}
bool KV::saveSysDouble(const QString &key, double value)
{
    mem().insert(key, value);
    return true;
}
bool KV::saveSysBool(const QString &key, bool value)
{
    mem().insert(key, value ? 1 : 0);
    return true;
}
bool KV::saveSysString(const QString &key, const std::optional<QString> &value)
{
    // An absent text removes the key, so later reads fall back to their default; an empty text is
    // stored and hides that default.
    if (!value)
        mem().remove(key);
    else
        mem().insert(key, *value);
    return true;
}
bool KV::removeSys(const QString &key)
{
    mem().remove(key);
    return true;
}
bool KV::containsSysKey(const QString &key) { return mem().contains(key); }
bool KV::containsKey(const QString &key) { return mem().contains(userKey(key)); }

QString KV::userKey(const QString &key)
{
    // The source is asked on each call, so a change of user switches keys at once without moving
    // stored values: user "7" and key "theme" give "7_theme". The test comes first because calling
    // an empty std::function throws.
    const QString uid = uidSource() ? uidSource()() : QString();
    return uid.isEmpty() ? key : uid + QLatin1Char('_') + key;
}
std::optional<qint64> KV::getUserInt(const QString &key, std::optional<qint64> def)
{
    // Tests for presence, not for a non-zero number, so a stored 0 wins over the default.
    return getSysInt(userKey(key)).has_value() ? getSysInt(userKey(key)) : def;
}
bool KV::getUserBool(const QString &key, bool def) { return getSysBool(userKey(key), def); }
std::optional<QString> KV::getUserString(const QString &key, std::optional<QString> def)
{
    return getSysString(userKey(key), def);
}
bool KV::saveUserInt(const QString &key, qint64 value) { return saveSysInt(userKey(key), value); }
bool KV::saveUserBool(const QString &key, bool value) { return saveSysBool(userKey(key), value); }
bool KV::saveUserString(const QString &key, const std::optional<QString> &value)
{
    return saveSysString(userKey(key), value);
}
bool KV::removeUser(const QString &key) { return removeSys(userKey(key)); }

QString KVKeys::getCategoryRefreshTime(qint64 bookId, int categoryType)
{
    // Builds only the key text: book 12 and type 1 give "category_refresh_12_1".
    return QStringLiteral("category_refresh_%1_%2").arg(bookId).arg(categoryType);
}

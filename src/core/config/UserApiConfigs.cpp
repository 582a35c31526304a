/*
 * Keeps the configuration switches and texts in the key-value store, with user entries,
 * system-wide entries and a device-style vibration switch handled by separate classes. User values
 * from the server or the interface pass through one save routine that updates the in-memory cache,
 * writes the entry and then tells the registered handlers. The base currency is cached behind a
 * mutex because a worker also reads it, while the store itself is read for it on the interface
 * thread. After a session change resetCache must run, so that the cached values belong to the
 * current user.
 */
#include "core/config/UserApiConfigs.h"

#include "core/kv/KV.h"
#include "deploy_config.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QThread>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

const QString kDefaultBaseCurrency = QStringLiteral("CNY");

// Registration time at or before which a user keeps the coupon entry on by default.
constexpr qint64 kCouponDefaultOnUntil = 1655135999;

// The three integers hold -1 until they are first read. The mutex below guards only baseCurrency;
// the other members have no lock.
struct UserCache {
    int thousands = -1;
    int color = -1;
    int multiCurrency = -1;
    std::optional<QString> baseCurrency;
    std::function<std::optional<qint64>()> registrationTime;
    QList<std::function<void()>> currencyChanged;
    QList<std::function<void(const QString &)>> stored;
};

UserCache &cache()
{
    // Built on first use, so code that registers a handler during another file's static
    // initialisation finds it ready.
    static UserCache c;
    return c;
}

// The base currency is also read by the statistics worker (money of foreign bills in the base
// currency), while the interface thread may change or reset it.
QMutex &baseCurrencyMutex()
{
    static QMutex m;
    return m;
}

int vibrateFlag = -1;

// Call this without holding baseCurrencyMutex: the mutex is not recursive, and a handler that asks
// for the base currency would block forever.
void notifyCurrencyChange()
{
    // Over a copy: a handler may add another.
    const QList<std::function<void()>> handlers = cache().currencyChanged;
    for (const auto &h : handlers)
        h();
}

// A switch cached as 1/0; -1 means not read, an absent server value leaves it at 0 (off).
bool cachedSwitch(int &slot, const QString &name, bool def)
{
    // Any negative slot triggers a read from the store, and only exactly 1 counts as on.
    if (slot < 0)
        slot = UserApiConfigs::getBool(name, def) ? 1 : 0;
    return slot == 1;
}

// The value of a cached switch after a server save: an integer, or absent.
bool switchValue(const json &value, int &out)
{
    // Null means the server removed the value and is accepted as 0. A JSON boolean is not an
    // integer and is refused, leaving out untouched.
    if (value.is_null()) {
        out = 0;
        return true;
    }
    if (!value.is_number_integer())
        return false;
    out = value.get<int>();
    return true;
}

} // namespace

// The prefix separates these entries from the bare system keys that getBool looks for: "thousands"
// is stored as "confu_thousands".
QString UserApiConfigs::_getRealKey(const QString &name) { return QStringLiteral("confu_") + name; }

bool UserApiConfigs::getBool(const QString &name, bool def)
{
    // Earlier versions kept the switch as a bare system key: move it to the user's entry.
    if (KV::containsSysKey(name)) {
        // The old key wins over an existing user entry and over def. It is removed after the copy,
        // so this branch runs once per key and later calls read the user's entry.
        const bool on = KV::getSysInt(name).value_or(0) == 1;
        KV::saveUserBool(_getRealKey(name), on);
        KV::removeSys(name);
        return on;
    }
    return KV::getUserBool(_getRealKey(name), def);
}

std::optional<QString> UserApiConfigs::getString(const QString &name, std::optional<QString> def)
{
    return KV::getUserString(_getRealKey(name), std::move(def));
}

bool UserApiConfigs::isThousandsEnabled()
{
    return cachedSwitch(cache().thousands, QStringLiteral("thousands"), false);
}

bool UserApiConfigs::isMultiCurrencyOpen()
{
    return cachedSwitch(cache().multiCurrency, QStringLiteral("mcurrency"), false);
}

bool UserApiConfigs::getMoneyColorFlag() { return cachedSwitch(cache().color, QStringLiteral("moneycolor"), true); }

QString UserApiConfigs::getBaseCurrency()
{
    UserCache &c = cache();
    const QMutexLocker lock(&baseCurrencyMutex());
    // An empty code counts as not read, so it is looked up again on the next call.
    if (!c.baseCurrency || c.baseCurrency->isEmpty()) {
        // The preferences belong to the interface thread, which reads them whenever the session
        // changes (resetCache); a worker never reads them itself.
        const QCoreApplication *app = QCoreApplication::instance();
        // Without an application object there is no interface thread to compare with, and the
        // store is read directly.
        if (app && QThread::currentThread() != app->thread()) {
            logger::w(QStringLiteral("base currency asked off the interface thread before it was read"));
            // The default is returned but not cached, so a later read on the interface thread
            // still finds the user's own currency.
            return kDefaultBaseCurrency;
        }
        c.baseCurrency = getString(QStringLiteral("basecur"), kDefaultBaseCurrency);
    }
    return c.baseCurrency.value_or(QString());
}

bool UserApiConfigs::isBillImageOpen() { return getBool(QStringLiteral("billimageon"), true); }

bool UserApiConfigs::isCouponOpen()
{
    const auto &source = cache().registrationTime;
    const std::optional<qint64> time = source ? source() : std::nullopt;
    // An unknown registration time hides the entry even if the user has a stored value for it.
    // Otherwise the time only picks the default: 1655135999 gives on, 1655136000 gives off, and a
    // stored choice overrides both.
    if (!time)
        return false;
    return getBool(QStringLiteral("couponon"), *time <= kCouponDefaultOnUntil);
}

bool UserApiConfigs::isBillFlagOpen() { return getBool(QStringLiteral("billflag"), true); }
bool UserApiConfigs::isExpandSubList() { return getBool(QStringLiteral("expandsublist"), true); }
bool UserApiConfigs::isBillTimeOpen() { return getBool(QStringLiteral("billtimeon"), false); }
bool UserApiConfigs::isAssetOpen() { return getBool(QStringLiteral("asseton2"), true); }
bool UserApiConfigs::isBaoXiaoOpen() { return getBool(QStringLiteral("baoxiaoon"), false); }

QString UserApiConfigs::getHeaderImage()
{
    return getString(QStringLiteral("headerimg"), QString::fromUtf8(deploy::kDefaultCoverUrl)).value_or(QString());
}

// Saves one user value and returns whether it was stored. Null removes the entry, an object is
// kept as its JSON text, and a fraction or an array is refused. The cached names are checked for
// type first, so a wrong type leaves both cache and store as they were.
bool UserApiConfigs::_save(const QString &name, const json &value)
{
    UserCache &c = cache();
    // The caches change before anything is written, so readers see the new value at once.
    if (name == QLatin1String("moneycolor") || name == QLatin1String("thousands")
        || name == QLatin1String("mcurrency")) {
        int v = 0;
        if (!switchValue(value, v)) {
            logger::w(QStringLiteral("user config %1: not an integer").arg(name));
            return false;
        }
        if (name == QLatin1String("moneycolor"))
            c.color = v;
        else if (name == QLatin1String("thousands"))
            c.thousands = v;
        else {
            c.multiCurrency = v;
            notifyCurrencyChange();
        }
    } else if (name == QLatin1String("basecur")) {
        if (!value.is_null() && !value.is_string()) {
            logger::w(QStringLiteral("user config basecur: not a text"));
            return false;
        }
        {
            // Removed: the default, as it will read from here on.
            const QMutexLocker lock(&baseCurrencyMutex());
            // The lock covers only this assignment and ends before the handlers run, since they
            // may read the currency themselves.
            c.baseCurrency =
                value.is_null() ? kDefaultBaseCurrency : QString::fromStdString(value.get<std::string>());
        }
        notifyCurrencyChange();
    }

    const QString key = _getRealKey(name);
    bool saved = false;
    if (value.is_null())
        saved = KV::removeUser(key);
    else if (value.is_object())
        saved = KV::saveUserString(key, QString::fromStdString(value.dump()));
    else if (value.is_number_integer())
        saved = KV::saveUserInt(key, value.get<qint64>());
    else if (value.is_string())
        saved = KV::saveUserString(key, QString::fromStdString(value.get<std::string>()));
    else if (value.is_boolean()) {
        // A leftover system key has to go before the new value counts: getBool would otherwise
        // prefer it and overwrite the entry written here.
        if (KV::containsSysKey(name))
            KV::removeSys(name);
        saved = KV::saveUserBool(key, value.get<bool>());
    } else
        return false;
    // Over a copy: a handler may add another.
    const QList<std::function<void(const QString &)>> handlers = c.stored;
    // Handlers get the name without its prefix, and they run after the write whatever it returned.
    for (const auto &h : handlers)
        h(name);
    return saved;
}

// Stops at the first entry that fails: those before it stay saved, those after it are not applied.
// With nothing to save it reports success.
bool UserApiConfigs::saveConfigs(const json &map)
{
    if (!map.is_object() || map.empty())
        return true;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!_save(QString::fromStdString(it.key()), it.value()))
            return false;
    }
    return true;
}

// The value goes in as an integer, the type _save demands for the cached switches.
void UserApiConfigs::updateUserSwitch(const QString &name, int value) { _save(name, value); }

bool UserApiConfigs::updateExpandSubList(bool value) { return _save(QStringLiteral("expandsublist"), value); }

void UserApiConfigs::updateBaseCurrency(const QString &code)
{
    UserCache &c = cache();
    {
        const QMutexLocker lock(&baseCurrencyMutex());
        // An unchanged code returns early, with no write and no notification. This compares with
        // the cache only, so before the first read the code is saved in any case.
        if (c.baseCurrency && *c.baseCurrency == code)
            return;
        c.baseCurrency = code;
    }
    // Must stay outside the lock above, because _save takes the same mutex for this name.
    _save(QStringLiteral("basecur"), code.toStdString());
    notifyCurrencyChange();
}

void UserApiConfigs::resetCache()
{
    // Read again at once for the session now current: workers take these values from the cache
    // only, and one that found it empty would count in a currency that is not the user's.
    UserCache &c = cache();
    c.thousands = -1;
    c.color = -1;
    c.multiCurrency = -1;
    // These calls are made for their side effect: each finds its slot at -1 and fills it from the
    // store.
    isThousandsEnabled();
    getMoneyColorFlag();
    isMultiCurrencyOpen();
    // Read before locking, so a worker waits only for the assignment and sees either the old or
    // the new code, never an empty one.
    const QString base =
        getString(QStringLiteral("basecur"), kDefaultBaseCurrency).value_or(kDefaultBaseCurrency);
    {
        const QMutexLocker lock(&baseCurrencyMutex());
        c.baseCurrency = base;
    }
    // Comes last, so that handlers find every value above already refreshed.
    notifyCurrencyChange();
}

void UserApiConfigs::setRegistrationTimeSource(std::function<std::optional<qint64>()> source)
{
    // The source is asked again on each isCouponOpen call and its answer is not cached, so a
    // change of user needs no reset here.
    cache().registrationTime = std::move(source);
}

void UserApiConfigs::addCurrencyChangeHandler(std::function<void()> handler)
{
    // An empty function is dropped here, since calling it during a notification would throw.
    if (handler)
        cache().currencyChanged.append(std::move(handler));
}

void UserApiConfigs::addStoredHandler(std::function<void(const QString &name)> handler)
{
    if (handler)
        cache().stored.append(std::move(handler));
}

// --- ApiConfigs ---

QString ApiConfigs::_getRealKey(const QString &name) { return QStringLiteral("apiconfa_") + name; }

// Maps JSON types to entries as the user variant does, but into system keys shared by all users,
// with no cache to update and no handlers to tell.
bool ApiConfigs::save(const QString &name, const json &value)
{
    const QString key = _getRealKey(name);
    if (value.is_null())
        return KV::removeSys(key);
    if (value.is_object())
        return KV::saveSysString(key, QString::fromStdString(value.dump()));
    if (value.is_number_integer())
        return KV::saveSysInt(key, value.get<qint64>());
    if (value.is_string())
        return KV::saveSysString(key, QString::fromStdString(value.get<std::string>()));
    if (value.is_boolean())
        return KV::saveSysBool(key, value.get<bool>());
    return false;
}

// Unlike the user variant, one refused entry does not stop the rest and does not show in the
// result; only a map that is not an object returns false.
bool ApiConfigs::saveConfigs(const json &map)
{
    if (!map.is_object())
        return false;
    for (auto it = map.begin(); it != map.end(); ++it)
        save(QString::fromStdString(it.key()), it.value());
    return true;
}

std::optional<QString> ApiConfigs::getString(const QString &name, std::optional<QString> defaultV)
{
    return KV::getSysString(_getRealKey(name), std::move(defaultV));
}

// Takes no name because it reads a single fixed switch, which is on until a value is stored.
bool ApiConfigs::getBool() { return KV::getSysBool(_getRealKey(QStringLiteral("appcenter_uploader")), true); }

// A value stored through save takes precedence over the built-in one from deploy_config.h; the
// guide addresses below follow the same pattern.
QString ApiConfigs::getCoverImageHost()
{
    return getString(QStringLiteral("pub_image_host"), QString::fromUtf8(deploy::kImageHost)).value_or(QString());
}

QString ApiConfigs::getShareBookGuideUrl()
{
    return getString(QStringLiteral("sharebook_url"), QString::fromUtf8(deploy::kShareBookGuideUrl))
        .value_or(QString());
}

QString ApiConfigs::getInstallmentGuideUrl()
{
    return getString(QStringLiteral("instalment_url"), QString::fromUtf8(deploy::kInstalmentGuideUrl))
        .value_or(QString());
}

QString ApiConfigs::getRepeatTaskGuideUrl()
{
    return getString(QStringLiteral("repeattask_url"), QString::fromUtf8(deploy::kRepeatTaskGuideUrl))
        .value_or(QString());
}

// --- LocalConfigs ---

bool LocalConfigs::isVibrateOn()
{
    // Read once and then answered from memory. The key has no prefix, so this switch lies outside
    // _save and its handlers.
    if (vibrateFlag < 0)
        vibrateFlag = KV::getUserBool(QStringLiteral("isVibrateOpen")) ? 1 : 0;
    return vibrateFlag == 1;
}

void LocalConfigs::setVibrateOn(bool value)
{
    // The flag is set along with the store, otherwise isVibrateOn would keep answering with the
    // value it read earlier.
    vibrateFlag = value ? 1 : 0;
    KV::saveUserBool(QStringLiteral("isVibrateOpen"), value);
}

#pragma once
#include <QString>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// The user's switches and base currency, kept per user under "confu_" + name.
// Four of them are cached because money texts read them constantly.
class UserApiConfigs {
public:
    static bool getBool(const QString &name, bool def = false);
    static std::optional<QString> getString(const QString &name, std::optional<QString> def = std::nullopt);

    static bool isThousandsEnabled();
    static bool isMultiCurrencyOpen();
    static bool getMoneyColorFlag();
    static QString getBaseCurrency();

    static bool isBillImageOpen();
    static bool isCouponOpen();
    static bool isBillFlagOpen();
    static bool isExpandSubList();
    static bool isBillTimeOpen();
    static bool isAssetOpen();
    static bool isBaoXiaoOpen();
    // The cover of the local default book ("headerimg").
    static QString getHeaderImage();

    // Saves the server's "userconfigs" map entry by entry, in its order; stops at the first
    // entry of the wrong kind and returns false.
    static bool saveConfigs(const nlohmann::ordered_json &map);
    static void updateUserSwitch(const QString &name, int value);
    static bool updateExpandSubList(bool value);
    static void updateBaseCurrency(const QString &code);

    // The session changed (restored, logged in or out): the cached values are read again, now,
    // from the entries of the session now current.
    static void resetCache();

    // Registration time (seconds) of the logged-in user; absent while nobody is logged in.
    static void setRegistrationTimeSource(std::function<std::optional<qint64>()> source);
    // Called, in the order added, whenever the base currency or the multi-currency switch changes:
    // a change made on this device, the server's configuration, a logout. Handlers stay for the run.
    static void addCurrencyChangeHandler(std::function<void()> handler);
    // Called, in the order added, with the name of each entry once it is stored (a change made on
    // this device or the server's configuration). Handlers stay for the run.
    static void addStoredHandler(std::function<void(const QString &name)> handler);

    static bool _save(const QString &name, const nlohmann::ordered_json &value);
    static QString _getRealKey(const QString &name);
};

// Configuration pushed by the server, kept as system keys under "apiconfa_" + name.
class ApiConfigs {
public:
    static bool save(const QString &name, const nlohmann::ordered_json &value);
    // Returns false when the value is not a map (nothing is saved then).
    static bool saveConfigs(const nlohmann::ordered_json &map);
    static std::optional<QString> getString(const QString &name, std::optional<QString> defaultV = std::nullopt);
    static bool getBool(); // "appcenter_uploader", default true
    static QString getCoverImageHost();
    static QString getShareBookGuideUrl();
    static QString getInstallmentGuideUrl();
    static QString getRepeatTaskGuideUrl();
    static QString _getRealKey(const QString &name);
};

// Settings that never leave the device.
class LocalConfigs {
public:
    static bool isVibrateOn();
    static void setVibrateOn(bool value);
};

/*
 * Reads an UpgradeVersionInfo out of the parsed version file. fromJson checks the root and the
 * required keys first, then fills the record through small typed readers. A missing required key
 * ends as nothing, while a value of the wrong kind leaves as a TypeError from the reader that met
 * it.
 */
#include "upgradekit/UpgradeVersionInfo.h"

#include "utils/Errors.h"

#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::ordered_json;

QString textOf(const json &o, const char *key)
{
    const json &v = o.at(key);
    if (!v.is_string())
        throw TypeError(std::string("version file: \"") + key + "\" is not a text");
    return QString::fromStdString(v.get<std::string>());
}

qint64 integerOf(const json &o, const char *key)
{
    // A number written 12.0 is a float to the parser and is refused; 12 passes.
    const json &v = o.at(key);
    if (v.is_number_integer())
        return v.get<qint64>();
    throw TypeError(std::string("version file: \"") + key + "\" is not an integer");
}

// Absent or null: -1.
qint64 optionalIntegerOf(const json &o, const char *key)
{
    if (!o.contains(key) || o.at(key).is_null())
        return -1;
    return integerOf(o, key);
}
} // namespace

std::optional<UpgradeVersionInfo> UpgradeVersionInfo::fromJson(const json &o)
{
    if (!o.is_object())
        throw TypeError("version file: not an object");
    // Only presence is tested, so a null "versionName" gets past this loop and makes textOf throw.
    for (const char *key : {"versionName", "versionCode", "changeLogs", "downloadUrl"})
        if (!o.contains(key))
            return std::nullopt;
    UpgradeVersionInfo info;
    if (o.contains("title") && !o.at("title").is_null())
        info.title = textOf(o, "title");
    info.versionName = textOf(o, "versionName");
    info.versionCode = integerOf(o, "versionCode");
    info.downloadUrl = textOf(o, "downloadUrl");
    const json &logs = o.at("changeLogs");
    // A null or other non-list leaves changeLogs unset, whereas an empty list gives a list with no
    // lines.
    if (logs.is_array()) {
        QStringList lines;
        // An item that is not a text is kept as its JSON text: the number 5 becomes "5".
        for (const json &item : logs)
            lines.append(item.is_string() ? QString::fromStdString(item.get<std::string>())
                                          : QString::fromStdString(item.dump()));
        info.changeLogs = lines;
    }
    info.minVersionCode = optionalIntegerOf(o, "minVersionCode");
    info.maxVersionCode = optionalIntegerOf(o, "maxVersionCode");
    return info;
}

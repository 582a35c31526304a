/*
 * Converts the id lists of a sync result to and from JSON. SyncDataAll finds the map that holds
 * the lists and SyncDataSet reads them through idList; on the way out, ids is the counterpart.
 */
#include "bean/SyncData.h"

using namespace json_utils;

namespace {
// An absent key gives no list, while an empty list gives a present, empty one. One bad entry fails
// the whole read, so a caller can't act on part of the ids.
std::optional<QList<qint64>> idList(const Json &m, const char *key)
{
    const Json *list = value(m, key);
    if (!list)
        return std::nullopt;
    if (!list->is_array())
        throw TypeError(std::string("\"") + key + "\": expected a list");
    QList<qint64> ids;
    ids.reserve(qsizetype(list->size()));
    for (const Json &e : *list) {
        // A null entry is no id: the whole result is of the wrong shape.
        const std::optional<qint64> id = asInt(e, key);
        if (!id)
            throw TypeError(std::string("\"") + key + "\": expected a list of integers");
        ids.append(*id);
    }
    return ids;
}
} // namespace

SyncDataSet SyncDataSet::fromJson(const Json &m)
{
    if (!m.is_object())
        throw TypeError(std::string("sync result: expected a map, got ") + m.type_name());
    SyncDataSet s;
    s.updateIds = idList(m, "update_ids");
    s.newIds = idList(m, "new_ids");
    s.delIds = idList(m, "del_ids");
    optBool(m, "has_failed");
    return s;
}

SyncDataAll SyncDataAll::fromJson(const Json &m)
{
    if (!m.is_object())
        throw TypeError(std::string("sync result: expected a map, got ") + m.type_name());
    SyncDataAll all;
    // {"bill": {"new_ids": [5]}} and {"new_ids": [5]} give the same set. {"bill": null} leaves
    // bill absent, since the key's presence decides, not its value.
    const Json &s = m.contains("bill") ? m.at("bill") : m;
    if (!s.is_null())
        all.bill = SyncDataSet::fromJson(s);
    return all;
}

namespace {
// Keeps absent (null) and empty ([]) apart, as idList does when reading.
Json ids(const std::optional<QList<qint64>> &list)
{
    if (!list)
        return nullptr;
    Json a = Json::array();
    for (qint64 id : *list)
        a.push_back(id);
    return a;
}
} // namespace

Json SyncDataSet::toJson() const
{
    Json m = Json::object();
    m["update_ids"] = ids(updateIds);
    m["new_ids"] = ids(newIds);
    m["del_ids"] = ids(delIds);
    return m;
}

Json SyncDataAll::toJson() const
{
    Json m = Json::object();
    m["bill"] = bill ? bill->toJson() : Json(nullptr);
    return m;
}

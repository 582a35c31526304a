/*
 * Converts the template and schedule of a repeating bill to and from JSON. The end and repeat
 * rules are read and written by their own classes, while images and amounts are read through
 * BillExtra's parsers.
 */
#include "bean/RepeatTaskData.h"

#include "bean/BillExtra.h"

using namespace json_utils;

std::optional<RepeatTaskData> RepeatTaskData::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    RepeatTaskData d;
    d.category = nested<Category>(m, "category");
    d.start = optStr(m, "start");
    d.time = optStr(m, "time");
    // An end rule is optional, but one that is present must be a map.
    if (const Json *e = value(m, "end")) {
        if (!e->is_object())
            throw TypeError("\"end\": expected a map");
        d.end = RepeatEnd::fromJson(*e);
    }
    const Json *r = value(m, "repeat");
    if (!r)
        throw TypeError("repeating bill: \"repeat\" is missing");
    d.repeat = RepeatConfig::fromJson(*r);
    d.cateid = optInt(m, "cateid");
    d.fromid = optInt(m, "fromid");
    d.targetid = optInt(m, "targetid");
    d.bookid = optInt(m, "bookid");
    d.remark = optStr(m, "remark");
    d.images = BillExtra::parseJsonImages(m);
    d.money = BillExtra::parseJsonAsDouble(value(m, "money"));
    d.fee = BillExtra::parseJsonAsDouble(value(m, "fee"));
    // After reading, billflag is set even when the key was absent, so toJson then writes 0 instead
    // of null.
    d.billflag = optInt(m, "billflag").value_or(0);
    return d;
}

Json RepeatTaskData::toJson() const
{
    Json m = Json::object();
    m["start"] = j(start);
    m["end"] = end ? end->toJson() : Json(nullptr);
    // A null written here cannot be read back, because fromJson demands a rule map.
    m["repeat"] = repeat ? repeat->toJson() : Json(nullptr);
    m["cateid"] = j(cateid);
    m["fromid"] = j(fromid);
    m["targetid"] = j(targetid);
    m["remark"] = j(remark);
    m["images"] = images ? j(*images) : Json(nullptr);
    m["bookid"] = j(bookid);
    m["money"] = money;
    m["fee"] = fee;
    m["time"] = j(time);
    m["category"] = convert_to_json(category, false);
    m["billflag"] = j(billflag);
    return m;
}

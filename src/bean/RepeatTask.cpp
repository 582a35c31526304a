#include "bean/RepeatTask.h"

#include "bean/BillExtra.h"

using namespace json_utils;

std::optional<RepeatEnd> RepeatEnd::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    RepeatEnd e;
    e.date = optStr(m, "date");
    e.count = optInt(m, "count").value_or(0);
    return e;
}

Json RepeatEnd::toJson() const
{
    Json m = Json::object();
    m["date"] = j(date);
    m["count"] = count;
    return m;
}

RepeatConfig RepeatConfig::fromJson(const Json &m)
{
    if (!m.is_object())
        throw TypeError(std::string("repeat rule: expected a map, got ") + m.type_name());
    RepeatConfig c;
    c.type = optStr(m, "type");
    if (const Json *v = json_utils::value(m, "value")) {
        if (!v->is_array())
            throw TypeError("\"value\": expected a list");
        c.value = *v;
    }
    return c;
}

Json RepeatConfig::toJson() const
{
    Json m = Json::object();
    m["type"] = j(type);
    m["value"] = value ? *value : Json(nullptr);
    return m;
}

std::optional<RepeatTaskData> RepeatTaskData::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    RepeatTaskData d;
    if (auto cate = string_to_map(value(m, "category")))
        d.category = Category::fromJson(*cate);
    d.start = optStr(m, "start");
    d.time = optStr(m, "time");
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
    d.billflag = optInt(m, "billflag").value_or(0);
    return d;
}

Json RepeatTaskData::toJson() const
{
    Json m = Json::object();
    m["start"] = j(start);
    m["end"] = end ? end->toJson() : Json(nullptr);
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

RepeatTask RepeatTask::fromJson(const Json &m)
{
    if (!m.is_object())
        throw TypeError(std::string("repeating bill: expected a map, got ") + m.type_name());
    RepeatTask t;
    if (auto d = string_to_map(value(m, "data")))
        t.data = RepeatTaskData::fromJson(*d);
    t.taskId = optInt(m, "id");
    t.createInSec = optInt(m, "createtime");
    t.updateInSec = optInt(m, "updatetime");
    t.type = optInt(m, "type");
    t.count = optInt(m, "count");
    t.status = optInt(m, "status");
    t.packId = optInt(m, "packid");
    t.userId = optStr(m, "userid");
    return t;
}

Json RepeatTask::toMap(bool dataAsText) const
{
    Json m = Json::object();
    m["id"] = j(taskId);
    m["userid"] = j(userId);
    m["createtime"] = j(createInSec);
    m["updatetime"] = j(updateInSec);
    m["type"] = j(type);
    m["count"] = j(count);
    m["status"] = j(status);
    m["packid"] = j(packId);
    m["data"] = convert_to_json(data, dataAsText);
    return m;
}

Json RepeatTask::toJson() const { return toMap(false); }
Json RepeatTask::toDbJson() const { return toMap(true); }

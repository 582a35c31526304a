/*
 * Converts a repeating bill between JSON and its object. Reading passes the nested "data" map on
 * to RepeatTaskData, so an error thrown there ends the whole read; writing goes through toMap for
 * both output forms.
 */
#include "bean/RepeatTask.h"

#include "bean/BillExtra.h"

using namespace json_utils;

RepeatTask RepeatTask::fromJson(const Json &m)
{
    if (!m.is_object())
        throw TypeError(std::string("repeating bill: expected a map, got ") + m.type_name());
    RepeatTask t;
    t.data = nested<RepeatTaskData>(m, "data");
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

// Both forms share the same keys; dataAsText is handed to convert_to_json and affects nothing but
// how "data" is written.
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

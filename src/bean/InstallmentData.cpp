/*
 * Reads and writes the bill template nested in an installment plan. It travels inside its plan and
 * has no key of its own.
 */
#include "bean/InstallmentData.h"

#include "bean/BillExtra.h"

#include <stdexcept>

using namespace json_utils;

std::optional<InstallmentData> InstallmentData::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    InstallmentData d;
    d.category = nested<Category>(m, "category");
    d.cateid = optInt(m, "cateid");
    d.remark = optStr(m, "remark");
    d.feetype = optStr(m, "feetype");
    d.lefttype = optStr(m, "lefttype");
    d.asset = optStr(m, "asset");
    // The image parser gets the whole map, not a single entry.
    d.images = BillExtra::parseJsonImages(m);
    d.billflag = optInt(m, "billflag").value_or(0);
    return d;
}

Json InstallmentData::toJson() const
{
    Json m = Json::object();
    m["cateid"] = j(cateid);
    m["remark"] = j(remark);
    // Keeps an unset list apart from an empty one: unset is written as null.
    m["images"] = images ? j(*images) : Json(nullptr);
    m["feetype"] = j(feetype);
    m["lefttype"] = j(lefttype);
    // The category becomes text here even when the surrounding plan is written as nested maps.
    m["category"] = convert_to_json(category, true);
    m["asset"] = j(asset);
    m["billflag"] = j(billflag);
    return m;
}

QVariant InstallmentData::dbID() const
{
    throw std::logic_error("InstallmentData has no key column");
}

/*
 * Creates installment plans, reads them from JSON and writes them in two forms. Both writers share
 * toMap and differ in how the nested bill template is stored.
 */
#include "bean/Installment.h"

#include "bean/BillExtra.h"

#include <stdexcept>

using namespace json_utils;

// The plan's own fields keep their member defaults; just the template is set up, with an even fee
// spread and the remainder on the first period.
Installment Installment::newInstance()
{
    Installment i;
    InstallmentData d;
    d.feetype = QStringLiteral("ave");
    d.lefttype = QStringLiteral("first");
    i.data = d;
    return i;
}

std::optional<Installment> Installment::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    // Null means no plan, while any other kind that is not a map throws.
    if (!m.is_object())
        throw TypeError(std::string("installment: expected a map, got ") + m.type_name());
    Installment i;
    i.data = nested<InstallmentData>(m, "data");
    i.dataId = optInt(m, "id");
    i.assetid = optInt(m, "assetid");
    // Assigning the result replaces the member default, so a map without "type" leaves it unset
    // instead of 1.
    i.type = optInt(m, "type");
    i.startInSec = optInt(m, "starttime");
    i.createInSec = optInt(m, "createtime");
    i.updateInSec = optInt(m, "updatetime");
    i.totalCount = optInt(m, "totalcount");
    i.count = optInt(m, "count");
    i.status = optInt(m, "status");
    i.packId = optInt(m, "packid");
    i.inCount = optInt(m, "incount");
    i.name = optStr(m, "name");
    i.userid = optStr(m, "userid");
    // Amounts are plain doubles with no unset state, so they use the parser shared with BillExtra
    // rather than optNum.
    i.totalMoney = BillExtra::parseJsonAsDouble(value(m, "totalmoney"));
    i.totalFee = BillExtra::parseJsonAsDouble(value(m, "totalfee"));
    i.money = BillExtra::parseJsonAsDouble(value(m, "money"));
    i.fee = BillExtra::parseJsonAsDouble(value(m, "fee"));
    return i;
}

Json Installment::toMap(bool dataAsText) const
{
    Json m = Json::object();
    m["id"] = j(dataId);
    m["name"] = j(name);
    m["userid"] = j(userid);
    m["assetid"] = j(assetid);
    m["type"] = j(type);
    m["starttime"] = j(startInSec);
    m["updatetime"] = j(updateInSec);
    m["createtime"] = j(createInSec);
    m["totalcount"] = j(totalCount);
    m["count"] = j(count);
    m["totalmoney"] = totalMoney;
    m["totalfee"] = totalFee;
    m["money"] = money;
    m["fee"] = fee;
    m["status"] = j(status);
    m["packid"] = j(packId);
    m["incount"] = j(inCount);
    // The flag picks the template's form: a nested map for toJson, JSON text for toDbJson, where
    // it has to fit one column.
    m["data"] = convert_to_json(data, dataAsText);
    return m;
}

Json Installment::toJson() const { return toMap(false); }
Json Installment::toDbJson() const { return toMap(true); }

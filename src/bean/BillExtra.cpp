/*
 * Moves a bill's extra data between its JSON map and BillExtra, and answers questions about the
 * refunds held in it. A refund can be held in two forms, one old id with its amount or a list of
 * id and amount pairs. fromJson fills at most one of them, and each refund getter asks isOldRefund
 * first, so the old form hides the list. The parseJson helpers accept numbers that arrive as text,
 * while a value of the wrong kind raises TypeError.
 */
#include "bean/BillExtra.h"

#include "bean/json_bounded.h"
#include "utils/Decimal.h"

using namespace json_utils;

// Takes a pointer so that the result of value() can be handed over directly, with a null pointer
// counting as absent.
std::optional<qint64> BillExtra::parseJsonAsInt(const Json *v)
{
    if (!v || v->is_null())
        return std::nullopt;
    if (v->is_string())
        return parseIntText(qs(v->get_ref<const std::string &>()));
    return asInt(*v, "integer");
}

double BillExtra::parseJsonAsDouble(const Json *v)
{
    if (!v || v->is_null())
        return 0.0;
    if (v->is_string())
        return parseDoubleText(qs(v->get_ref<const std::string &>()));
    // The dereference relies on the null check above, since a JSON null has already been answered
    // with 0.0.
    return *asNum(*v, "number");
}

std::optional<QList<QString>> BillExtra::parseJsonImages(const Json &m)
{
    if (!hasKey(m, "images"))
        return std::nullopt;
    const Json &v = m.at("images");
    if (v.is_array())
        return stringList(v, "images");
    if (v.is_string()) {
        Json parsed;
        try {
            parsed = parseBounded(v.get_ref<const std::string &>());
        } catch (const Json::parse_error &e) {
            // Turned into TypeError so that malformed text inside the string is reported the same
            // way as a value of the wrong kind.
            throw TypeError(std::string("\"images\": not JSON text: ") + e.what());
        }
        if (parsed.is_array())
            return stringList(parsed, "images");
        return QList<QString>();
    }
    return QList<QString>();
}

std::optional<BillExtra> BillExtra::fromJson(const Json &m)
{
    if (m.is_null())
        return std::nullopt;
    if (!m.is_object())
        throw TypeError(std::string("bill extra: expected a map, got ") + m.type_name());
    BillExtra e;
    e.baoxiaoed = optInt(m, "baoxiaoed");
    e.baoxiaotime = optInt(m, "baoxiaotime");
    // -1.0 stands for no amount, which keeps it apart from a real amount of 0.
    e.baoxiaov = optNum(m, "baoxiaov").value_or(-1.0);
    e.transfee = optNum(m, "transfee").value_or(0.0);
    // These values make isOldRefund false until the old keys are read.
    e.refundBillIdOld = -1;
    e.refundMoneyOld = 0.0;
    e.flag = 0;
    // The mere presence of the old id key decides the form: the refund map is then not looked at,
    // even if the old id turns out unusable.
    if (hasKey(m, RefundExtra::EXTRA_REFUND_BILL_ID_OLD)) {
        e.refundBillIdOld = parseJsonAsInt(value(m, RefundExtra::EXTRA_REFUND_BILL_ID_OLD));
        e.refundMoneyOld = optNum(m, RefundExtra::EXTRA_REFUND_MONEY_OLD);
    } else if (const Json *r = value(m, RefundExtra::EXTRA_REFUND_EXTRA)) {
        if (!r->is_object())
            throw TypeError("\"rfds\": expected a map");
        if (!r->empty()) {
            std::vector<std::pair<qint64, double>> refunds;
            for (auto it = r->begin(); it != r->end(); ++it) {
                // JSON object keys are plain strings, so the key is wrapped as a JSON text to go
                // through the text branch of parseJsonAsInt.
                const Json key(it.key());
                const qint64 id = *parseJsonAsInt(&key);
                bool seen = false;
                for (const auto &p : refunds)
                    seen = seen || p.first == id;
                // Different key texts can name the same number, such as "7" and "07"; the first
                // one met is kept, so its money is not counted twice.
                if (seen)
                    continue;
                refunds.emplace_back(id, asNum(it.value(), "rfds value").value_or(0.0));
            }
            e.refundExtras = std::move(refunds);
        }
    }
    if (hasKey(m, CurrencyExtra::EXTRA_CURRENCY_EXTRA))
        e.currencyExtra = CurrencyExtra::fromJson(m.at(CurrencyExtra::EXTRA_CURRENCY_EXTRA));
    if (hasKey(m, RefundExtra::EXTRA_REFUND_SOURCE_ID))
        e.refundSrcBillId = parseJsonAsInt(value(m, RefundExtra::EXTRA_REFUND_SOURCE_ID));
    if (hasKey(m, "flag"))
        e.flag = parseJsonAsInt(value(m, "flag"));
    return e;
}

Json BillExtra::toJson() const
{
    Json m = Json::object();
    m["baoxiaoed"] = j(baoxiaoed);
    m["baoxiaotime"] = j(baoxiaotime);
    // Absent and negative amounts are both written as -1.0: 0 stays 0, while -5 becomes -1.0.
    m["baoxiaov"] = baoxiaov && *baoxiaov >= 0 ? *baoxiaov : -1.0;
    m["transfee"] = j(transfee);
    if (currencyExtra)
        m[CurrencyExtra::EXTRA_CURRENCY_EXTRA] = currencyExtra->toJson();
    if (refundExtras && !refundExtras->empty()) {
        Json r = Json::object();
        for (const auto &p : *refundExtras)
            r[std::to_string(p.first)] = p.second;
        m[RefundExtra::EXTRA_REFUND_EXTRA] = r;
    }
    // isOldRefund is true only when both fields hold positive values, so both dereferences are
    // valid.
    if (isOldRefund()) {
        m[RefundExtra::EXTRA_REFUND_BILL_ID_OLD] = *refundBillIdOld;
        m[RefundExtra::EXTRA_REFUND_MONEY_OLD] = *refundMoneyOld;
    }
    if (refundSrcBillId.value_or(0) > 0)
        m[RefundExtra::EXTRA_REFUND_SOURCE_ID] = *refundSrcBillId;
    // A zero flag is omitted; fromJson sets 0 when the key is missing, so nothing is lost.
    if (flag.value_or(0) != 0)
        m["flag"] = *flag;
    return m;
}

// An old id without a positive amount does not count as a refund: with id 12 and money 0 the ids
// come from the list instead.
QList<qint64> BillExtra::getRefundBillIds() const
{
    if (isOldRefund())
        return {*refundBillIdOld};
    QList<qint64> ids;
    if (refundExtras)
        for (const auto &p : *refundExtras)
            ids.append(p.first);
    return ids;
}

int BillExtra::getRefundCount() const
{
    if (isOldRefund())
        return 1;
    return refundExtras ? int(refundExtras->size()) : 0;
}

bool BillExtra::hasRefunded() const
{
    if (isOldRefund())
        return true;
    return refundExtras && !refundExtras->empty();
}

double BillExtra::getTotalRefundMoney() const
{
    if (isOldRefund())
        return *refundMoneyOld;
    // Summed to the cent: 32.02 + 32.03 + 35.95 must equal a spend of 100, not exceed it.
    double total = 0.0;
    if (refundExtras)
        for (const auto &p : *refundExtras)
            total = Decimal::add(total, p.second);
    return total;
}

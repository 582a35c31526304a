/*
 * Builds a tree of category statistics by recursion: a node takes its category, base amounts and
 * own value, then reads its sublist through the same method.
 */
#include "bean/CategoryStat.h"

using namespace json_utils;

std::shared_ptr<CategoryStat> CategoryStat::fromJson(const Json &m)
{
    if (m.is_null())
        return nullptr;
    auto s = std::make_shared<CategoryStat>();
    if (const Json *c = value(m, "category")) {
        if (!c->is_object())
            throw TypeError("\"category\": expected a map");
        s->category = Category::fromJson(*c);
    }
    s->readBase(m, false);
    s->selfvalue = optNum(m, "selfvalue");
    if (const Json *list = value(m, "sublist")) {
        if (!list->is_array())
            throw TypeError("\"sublist\": expected a list");
        // An empty list gives a present but empty sublist; without the key it stays unset.
        std::vector<std::shared_ptr<CategoryStat>> subs;
        for (const Json &item : *list)
            subs.push_back(CategoryStat::fromJson(item));
        s->sublist = std::move(subs);
    }
    return s;
}

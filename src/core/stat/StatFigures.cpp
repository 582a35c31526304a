/*
 * Turns a statistics answer into nested JSON arrays through overloads that call one another, down
 * to the one for a base block. Elements carry no keys, so position alone tells them apart and
 * their order is part of the value.
 */
#include "core/stat/StatFigures.h"

namespace stat_figures {

using json_utils::j;

Json of(const BaseStat &s)
{
    return Json::array({j(s.spend), j(s.income), j(s.baoxiaoincome), j(s.transfee), j(s.count)});
}

Json of(const DayStat &d)
{
    // The cast selects the BaseStat overload; without it the call would pick this one again and
    // never end.
    return Json::array({j(d.date), j(d.datetime), of(static_cast<const BaseStat &>(d))});
}

Json of(const std::vector<std::shared_ptr<CategoryStat>> &stats)
{
    Json out = Json::array();
    for (const auto &c : stats) {
        if (!c) {
            out.push_back(nullptr);
            continue;
        }
        Json one =
            Json::array({of(*c), c->category ? c->category->toJson() : Json(nullptr), j(c->selfvalue)});
        // No sublist gives three elements, an empty one adds a fourth, [], so the two differ.
        if (c->sublist)
            one.push_back(of(*c->sublist));
        out.push_back(std::move(one));
    }
    return out;
}

Json of(const TimeRangeStatistics &s)
{
    // Likewise a missing list stays null while an empty one becomes [].
    Json days = nullptr;
    if (s.daybills) {
        days = Json::array();
        for (const auto &d : *s.daybills)
            days.push_back(d ? of(*d) : Json(nullptr));
    }
    Json months = nullptr;
    if (s.monthbills) {
        months = Json::array();
        for (const auto &m : *s.monthbills)
            months.push_back(m ? Json::array({j(m->title), j(m->monthint), m->isaverage, of(*m)})
                               : Json(nullptr));
    }
    Json members = nullptr;
    if (s.memberdata) {
        members = Json::array();
        for (const auto &m : *s.memberdata)
            members.push_back(m ? Json::array({j(m->userid), j(m->name), of(*m)}) : Json(nullptr));
    }
    return Json::array({s.toJson(), j(s.totalbaoxiaoincome), of(s.catebills),
                        s.incatebills ? of(*s.incatebills) : Json(nullptr), std::move(days),
                        std::move(months), std::move(members)});
}

} // namespace stat_figures

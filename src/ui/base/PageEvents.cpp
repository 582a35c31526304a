#include "ui/base/PageEvents.h"

namespace page_events {
namespace {
Bus *g_bus = nullptr;
} // namespace

LocalBus &localBus()
{
    static LocalBus b;
    return b;
}

Bus &bus() { return g_bus ? *g_bus : localBus(); }

void installBus(Bus *b) { g_bus = b; }

Handle LocalBus::addListener(const QString &name, Handler handler)
{
    const Handle h = m_next++;
    m_lists[name].append({h, std::make_shared<Handler>(std::move(handler))});
    return h;
}

void LocalBus::removeListener(const QString &name, Handle handle)
{
    auto it = m_lists.find(name);
    if (it == m_lists.end())
        return;
    for (qsizetype i = 0; i < it->size(); ++i) {
        if (it->at(i).handle == handle) {
            it->removeAt(i);
            return;
        }
    }
}

bool LocalBus::sendEvent(const QString &name, const QVariant &arg)
{
    auto it = m_lists.constFind(name);
    if (it == m_lists.constEnd())
        return false;
    const QList<Entry> snapshot = *it;
    for (const Entry &e : snapshot) {
        const auto live = m_lists.constFind(name);
        if (live == m_lists.constEnd())
            break;
        const bool stillThere = std::any_of(live->begin(), live->end(), [&](const Entry &x) { return x.handle == e.handle; });
        if (stillThere)
            (*e.fn)(arg);
    }
    return true;
}

int LocalBus::listenerCount(const QString &name) const
{
    return int(m_lists.value(name).size());
}

Registration::Registration(const EventMap &map)
{
    for (const auto &entry : map) {
        if (entry.first.isEmpty() || !entry.second)
            continue;
        m_handles.append({entry.first, bus().addListener(entry.first, entry.second)});
    }
}

Registration::~Registration()
{
    for (const auto &h : std::as_const(m_handles))
        bus().removeListener(h.first, h.second);
}

} // namespace page_events

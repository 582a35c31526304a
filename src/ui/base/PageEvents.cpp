/*
 * Subscribes handlers to the shared event bus on construction and unsubscribes them on
 * destruction.
 */
#include "ui/base/PageEvents.h"

namespace page_events {

Registration::Registration(const EventMap &map)
{
    for (const auto &entry : map) {
        if (entry.first.isEmpty() || !entry.second)
            continue;
        const EventBus::Handle h = EventBus::instance().addListener(entry.first, entry.second);
        // A zero handle is not kept, so size() leaves it out.
        if (h != 0)
            m_handles.append(h);
    }
}

Registration::~Registration()
{
    for (EventBus::Handle h : std::as_const(m_handles))
        EventBus::instance().removeListener(h);
}

} // namespace page_events

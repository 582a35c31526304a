#pragma once
#include "core/eventbus/EventBus.h"

#include <QList>
#include <QPair>
#include <QString>

// Per-page registration with the event bus.
namespace page_events {

using Handler = EventBus::Listener;
// Event name -> handler, in declaration order. Entries without a name or handler are skipped.
using EventMap = QList<QPair<QString, Handler>>;

// Holds one page's listeners for exactly its lifetime (RAII): each is removed by its own handle,
// so other listeners of the same event stay.
class Registration {
public:
    explicit Registration(const EventMap &map);
    ~Registration();
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;
    int size() const { return int(m_handles.size()); }

private:
    QList<EventBus::Handle> m_handles;
};

} // namespace page_events

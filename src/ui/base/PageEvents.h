#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// How pages reach the program's event bus. The bus adapter installs itself at start-up; until then
// (and in tests) a small in-process bus serves.
namespace page_events {

using Handler = std::function<void(const QVariant &arg)>;
// Event name -> handler, in declaration order. Entries without a handler are skipped.
using EventMap = QList<QPair<QString, Handler>>;
using Handle = quint64;

class Bus {
public:
    virtual ~Bus() = default;
    virtual Handle addListener(const QString &name, Handler handler) = 0;
    // Removes exactly the listener behind this handle, not the others of the event.
    virtual void removeListener(const QString &name, Handle handle) = 0;
};

// The bus pages register with. Never null.
Bus &bus();
// Installs the program's bus (not owned; must outlive every page). Null restores the local bus.
void installBus(Bus *bus);

// The in-process stand-in: dispatches synchronously, in registration order, over a snapshot,
// skipping listeners removed meanwhile.
class LocalBus : public Bus {
public:
    Handle addListener(const QString &name, Handler handler) override;
    void removeListener(const QString &name, Handle handle) override;
    bool sendEvent(const QString &name, const QVariant &arg = {});
    int listenerCount(const QString &name) const;

private:
    struct Entry {
        Handle handle;
        std::shared_ptr<Handler> fn;
    };
    QHash<QString, QList<Entry>> m_lists;
    Handle m_next = 1;
};
LocalBus &localBus();

// Holds one page's registrations for exactly its lifetime (RAII).
class Registration {
public:
    explicit Registration(const EventMap &map);
    ~Registration();
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;
    int size() const { return int(m_handles.size()); }

private:
    QList<QPair<QString, Handle>> m_handles;
};

} // namespace page_events

#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// The in-process channel: an event is a name "area.what" with an optional argument, delivered at
// once to every listener registered under that name, in registration order.
// Listeners are removed by handle, by owner, or all at once for a name. Dispatch runs over a
// snapshot: a listener added meanwhile waits for the next event, one removed meanwhile is skipped.
class EventBus {
public:
    using Listener = std::function<void(const QVariant &arg)>;
    using Handle = quint64;

    static EventBus &instance();

    // Returns 0 when the name is empty or the callback is missing. With an owner, the listener
    // goes when the owner is destroyed.
    Handle addListener(const QString &name, Listener callback, QObject *owner = nullptr);
    // Drops every listener of the name.
    void removeListener(const QString &name);
    bool removeListener(Handle handle);
    void removeOwner(const QObject *owner);
    // False when nobody listens to the name.
    bool sendEvent(const QString &name, const QVariant &arg = QVariant());
    int listenerCount(const QString &name) const;

    // Tests: forget every listener.
    void clearForTest();

private:
    EventBus() = default;
    struct Entry {
        Handle handle = 0;
        Listener callback;
        const QObject *owner = nullptr;
        bool alive = true;
    };
    using EntryPtr = std::shared_ptr<Entry>;
    QHash<QString, QList<EntryPtr>> _map;
    Handle _next = 1;
};

// The events of the foundation.
namespace events {
inline const QString kAccountChange = QStringLiteral("account.change");
inline const QString kAccountRefresh = QStringLiteral("account.refresh");
inline const QString kBookSwitch = QStringLiteral("book.switch");
inline const QString kBookDelete = QStringLiteral("book.delete");
inline const QString kBookRefreshLocal = QStringLiteral("book_refresh_local");
inline const QString kBillOnSyncSuccess = QStringLiteral("bill.on_sync_success");
} // namespace events

/*
 * Keeps listeners in a map from event name to an ordered list of shared entries, and calls them
 * synchronously on the sender's stack. Registration hands out a handle that is unique across
 * names, and removal by owner goes through those handles. Each removal path clears an entry's
 * alive flag as well as unlinking it, because a dispatch in progress holds its own copy of the
 * list.
 */
#include "core/eventbus/EventBus.h"

#include "utils/logger.h"

EventBus &EventBus::instance()
{
    static EventBus bus;
    return bus;
}

EventBus::Handle EventBus::addListener(const QString &name, Listener callback, QObject *owner)
{
    if (name.isEmpty() || !callback)
        return 0;
    auto e = std::make_shared<Entry>();
    e->handle = _next++;
    e->callback = std::move(callback);
    e->owner = owner;
    auto &list = _map[name];
    list.append(e);
    if (owner) {
        const Handle h = e->handle;
        // Captures the handle, not the entry, so if the listener was removed earlier this finds
        // nothing and returns false.
        QObject::connect(owner, &QObject::destroyed, [this, h] { removeListener(h); });
    }
    logger::d(QStringLiteral("------添加广播事件 %1  %2").arg(name).arg(list.size()));
    return e->handle;
}

void EventBus::removeListener(const QString &name)
{
    auto it = _map.find(name);
    if (it == _map.end())
        return;
    logger::d(QStringLiteral("------移除广播事件 %1  null").arg(name));
    for (const auto &e : *it)
        e->alive = false;
    _map.erase(it);
}

bool EventBus::removeListener(Handle handle)
{
    for (auto it = _map.begin(); it != _map.end(); ++it) {
        auto &list = it.value();
        for (int i = 0; i < list.size(); ++i) {
            if (list[i]->handle == handle) {
                logger::d(QStringLiteral("------移除广播事件 %1  %2").arg(it.key()).arg(handle));
                list[i]->alive = false;
                list.removeAt(i);
                // Dropping the empty list makes sendEvent return false for this name again; the
                // erase invalidates `it` and `list`, hence the immediate return.
                if (list.isEmpty())
                    _map.erase(it);
                return true;
            }
        }
    }
    return false;
}

void EventBus::removeOwner(const QObject *owner)
{
    if (!owner)
        return;
    // Handles are gathered first because removeListener changes the map being walked.
    QList<Handle> handles;
    for (const auto &list : std::as_const(_map))
        for (const auto &e : list)
            if (e->owner == owner)
                handles.append(e->handle);
    for (Handle h : handles)
        removeListener(h);
}

bool EventBus::sendEvent(const QString &name, const QVariant &arg)
{
    auto it = _map.constFind(name);
    if (it == _map.constEnd())
        return false;
    // The copy shares its entries, so callbacks may add or remove listeners without disturbing
    // this loop.
    const QList<EntryPtr> snapshot = it.value();
    for (const auto &e : snapshot) {
        if (!e->alive)
            continue;
        logger::d(QStringLiteral("------广播通知事件 %1  %2").arg(name).arg(snapshot.size()));
        e->callback(arg);
    }
    return true;
}

int EventBus::listenerCount(const QString &name) const
{
    auto it = _map.constFind(name);
    return it == _map.constEnd() ? 0 : int(it->size());
}

void EventBus::clearForTest()
{
    for (const auto &list : std::as_const(_map))
        for (const auto &e : list)
            e->alive = false;
    _map.clear();
}

/*
 * Keeps login subscriptions in one map by id and hands a response to those of the matching kit,
 * lowest id first; the system checks are settled at compile time.
 */
#include "platform/LoginKits.h"

#include <QMap>
#include <QtGlobal>

namespace login_kits {

bool isPCDevice()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS) || defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

bool hasAppleSignIn()
{
#if defined(Q_OS_IOS) || defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

bool isWeChatAvailable() { return true; }
bool isQQAvailable() { return true; }

namespace {
struct Subscription {
    Kit kit;
    ResponseHandler handler;
};

QMap<int, Subscription> &subscriptions()
{
    static QMap<int, Subscription> all;
    return all;
}
} // namespace

void registerApp(Kit) {}

int subscribe(Kit kit, ResponseHandler handler)
{
    if (!handler)
        return 0;
    // Incremented before use, so ids start at 1 and 0 stays free for a refused handler. A
    // cancelled id is not given out again.
    static int lastId = 0;
    subscriptions().insert(++lastId, {kit, std::move(handler)});
    return lastId;
}

void cancel(int subscription)
{
    subscriptions().remove(subscription);
}

void respondForTest(Kit kit, const KitResponse &response)
{
    // A handler may cancel subscriptions (its page closes): go over a copy.
    const QMap<int, Subscription> current = subscriptions();
    // The live map is checked too, so a handler cancelled by an earlier one in this round is
    // skipped.
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        if (it->kit == kit && subscriptions().contains(it.key()))
            it->handler(response);
}

} // namespace login_kits

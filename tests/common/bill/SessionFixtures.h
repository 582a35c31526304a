#pragma once
// The editor fixtures behind a session of the fake server's user "u1".
#include "common/bill/EditorFixtures.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/widget/KitAnimations.h"

namespace editor_fixtures {

// Animations off, the fake server up with its test user "u1" logged in, then setUp(); false when
// the server or the login failed.
inline bool setUpTestUser(nettest::Env &env)
{
    kit_anim::setEnabledForTest(false);
    if (!env.setUp())
        return false;
    env.addTestUser();
    if (!env.sessionLogin(QStringLiteral("u1")))
        return false;
    setUp();
    return true;
}

// The fake server up with a freshly logged-in "u1", setUp(), the session opened, animations off;
// false when the server or the session failed.
inline bool setUpNewUser(nettest::Env &env)
{
    if (!env.setUp())
        return false;
    env.loginNewUser();
    setUp();
    if (!env.sessionLogin(QStringLiteral("u1")))
        return false;
    kit_anim::setEnabledForTest(false);
    return true;
}

} // namespace editor_fixtures

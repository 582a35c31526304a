#pragma once
// A fresh database behind a fake server session.
#include "common/database/DbFixtures.h"
#include "fakeserver/NetTestEnv.h"

namespace dbfixtures {

// freshDatabaseAs(), with the user's session opened and the client holding the server's token for
// it; false when the session could not be opened.
inline bool freshSessionAs(nettest::Env &env, const QString &userId, qint64 bookId)
{
    freshDatabaseAs(userId, bookId);
    if (!env.sessionLogin(userId))
        return false;
    env.loginAs(userId, env.server.tokenOf(userId));
    return true;
}

} // namespace dbfixtures

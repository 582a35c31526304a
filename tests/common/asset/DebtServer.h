#pragma once
// The fake server's asset and debt handlers for the debt and loan tests.
#include "common/bill/EditorFixtures.h"
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/DebtCardHandlers.h"
#include "fakeserver/NetTestEnv.h"

namespace debt_server {

// Creates both handlers and attaches them to the server; the caller owns them.
inline void attach(FakeServer &server, AssetHandlers *&assets, DebtCardHandlers *&debts)
{
    assets = new AssetHandlers(server);
    debts = new DebtCardHandlers(server, *assets);
    debts->attach();
    assets->attach();
}

// Before each case: the editor fixtures' data, only 现金 (500) among the server's assets, and no
// requests, toasts or events recorded.
inline void reset(nettest::Env &env, AssetHandlers &assets)
{
    editor_fixtures::seedData();
    assets.assets = nlohmann::ordered_json::array({AssetHandlers::asset(1, "现金", 500, "u1")});
    env.server.clearRequests();
    editor_fixtures::recorder().clear();
}

} // namespace debt_server

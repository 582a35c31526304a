#pragma once
// The accounts as the app's server keeps them: debts and cards, accounts whose balances follow
// synchronised bills, and refunds and reimbursements that move balances too. attach() puts them
// in front of the server's own handling, a new debt's first bill before the accounts' answers.
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/BillExtrasHandlers.h"
#include "fakeserver/DebtCardHandlers.h"

struct AccountBookHandlers {
    AssetHandlers assets;
    DebtCardHandlers debts;
    BillExtrasHandlers extras;

    explicit AccountBookHandlers(FakeServer &server) : assets(server), debts(server, assets), extras(server) {}

    void attach()
    {
        debts.moveAccounts();
        debts.attach();
        assets.followBills();
        assets.attach();
        extras.onBillChanged = [this](const nlohmann::ordered_json *before, const nlohmann::ordered_json &after) {
            assets.follow(before, after);
        };
        extras.attach();
    }
};

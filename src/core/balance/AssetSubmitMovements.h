#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"

#include <optional>

namespace balance {

// The local step of saving an account the server has stored: the account as answered (its
// balance as entered) and, when the balance was corrected with a record, the bill that records
// the change, stored together in one transaction or not at all (DbError is thrown and nothing
// changed). The server has already set the balance; nothing is worked out here, so the account
// and the correction bill always agree.
class AssetSubmitMovements {
public:
    static void store(const Asset &asset, const std::optional<Bill> &correctionBill);
};

} // namespace balance

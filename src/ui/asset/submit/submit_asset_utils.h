#pragma once
#include <functional>

class QWidget;

namespace submit_asset_utils {
// The balance-correction question: from the earlier to the new amount; the callback gets true
// (make a correction record) or false; cancel calls nothing.
void showDiffMoneyDialog(QWidget *context, double oldMoney, double newMoney, std::function<void(bool)> callback);
} // namespace submit_asset_utils

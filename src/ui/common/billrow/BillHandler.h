#pragma once
#include "bean/Bill.h"

#include <QWidget>
#include <functional>
#include <optional>

// The actions on an existing bill: edit (after its checks) and delete (after confirmation).
namespace bill_handler {
// The refusal text for editing this bill here, or nothing when it may be edited.
std::optional<QString> editRefusal(const Bill &bill);
// True when an editor was opened.
bool onEditBill(QWidget *context, const Bill &bill, const std::optional<Bill> &sourceBill = std::nullopt);
// Asks, then marks the bill deleted locally, undoes its balances, starts the sync and sends
// "bill.delete". callback runs right after the deletion has started.
void onDeleteBill(QWidget *context, const Bill &bill, std::function<void()> callback = {});
// The deletion itself (after confirmation). Returns whether it succeeded.
bool deleteConfirmed(QWidget *context, Bill bill);
// The confirmation text.
QString deleteMessage(const Bill &bill);
} // namespace bill_handler

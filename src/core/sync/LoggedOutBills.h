#pragma once
#include <QCoroTask>
#include <QString>

// Bills recorded while nobody was logged in (owner "") go to the account that logs in, with its
// first sync. Before they are sent, each takes the account's own category of the same type and
// name in its book: a parent the parent of that name, a child the child of that name under the
// parent of its parent's name. Where the account has no such category the bill keeps its own.
// The caller holds the synchroniser's pass from the login until this is done, so that no
// request sends those bills in between.
namespace logged_out_bills {

// Points the pending bills of nobody at the account's categories as above, from the stored
// categories; returns how many bills changed. Throws DbError (then nothing changed).
int adoptCategories(const QString &userId);

// The same, after asking the server for the account's categories of each book of those bills
// that has none stored (a failed request leaves those bills as they are).
QCoro::Task<int> passToAccount(const QString &userId);

} // namespace logged_out_bills

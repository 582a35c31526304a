#pragma once
#include "bean/Asset.h"
#include "bean/Book.h"
#include "bean/Category.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the bill editor reads from the local tables and the few services of other parts of the
// program it starts. Kept behind this one interface so that the book manager, the bill and
// category tables' access classes and the synchroniser can take over without touching the editor.
namespace editor_data {

// The logged-in user's id, "" when nobody is logged in.
QString userId();
bool isLoggedIn();

std::optional<Book> currentBook();
std::optional<Book> findBook(qint64 bookId);
int visibleBookCount(const QString &userId);

std::optional<Asset> findAsset(qint64 assetId);
// The user's accounts a bill can use: not hidden, not finished, no debts or loans; credit cards
// first, then by type, sort, subtype and creation time.
QList<Asset> listChoosableAssets(const QString &userId);

// The account of the latest synchronised bill of the category (its book, that category, not
// later than now); -1 when none.
qint64 findLastBillByCategory(const QString &userId, const Category &category);
// The time of the latest synchronised bill of the current book on the day starting at start;
// none when there is none.
std::optional<qint64> findLastBillTimeOfDay(const QString &userId, qint64 start);

// Starts the synchroniser without waiting; a test may put its own starter in its place.
void setSyncStarter(std::function<void()> starter);
void startSync();

} // namespace editor_data

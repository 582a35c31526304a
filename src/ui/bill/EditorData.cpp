/*
 * Supplies the bill editor with books, accounts and details of earlier bills, using a new DAO
 * object for each query. The queries run inside guarded with a neutral fallback such as nullopt,
 * 0, -1 or an empty list, so the editor has a value to work with. It also starts the synchroniser,
 * or the replacement that setSyncStarter stored.
 */
#include "ui/bill/EditorData.h"

#include "book/BookManager.h"
#include "core/Guarded.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/balance/AssetDataHelper.h"
#include "core/sync/DataSyncer.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/BookDao.h"
#include "database/TableAccess.h"
#include "utils/logger.h"

#include <QHash>

namespace editor_data {

namespace {

std::function<void()> &syncStarter()
{
    // Built on first use and shared by setSyncStarter and startSync; it stays empty until a
    // starter is set.
    static std::function<void()> starter;
    return starter;
}

} // namespace

QString userId()
{
    return balance::AssetDataHelper::currentUserId();
}

bool isLoggedIn()
{
    return !userId().isEmpty();
}

std::optional<Book> findBook(qint64 bookId)
{
    return guarded("editor", "findBook",
        [&]() -> std::optional<Book> { return BookDao().findById(QVariant(bookId)); }, std::nullopt);
}

std::optional<Book> currentBook()
{
    const std::optional<qint64> id = session_hooks::currentBookId();
    if (!id)
        return std::nullopt;
    // The current book as the book manager holds it: the default book (-1) has no row of its own
    // and would otherwise come without its name.
    const std::optional<Book> &managed = BookManager::instance().currentBook;
    if (managed && managed->bookid == *id)
        return managed;
    if (std::optional<Book> b = findBook(*id))
        return b;
    // An id without a readable row still gives a Book, one that carries just the id, so nullopt
    // from here means that there is no current book id at all.
    return Book(*id);
}

int visibleBookCount(const QString &uid)
{
    return guarded("editor", "visibleBookCount", [&] { return int(BookDao().totalCount(uid, 1)); }, 0);
}

std::optional<Asset> findAsset(qint64 assetId)
{
    return guarded("editor", "findAsset", [&]() -> std::optional<Asset> { return AssetDao().findById(assetId); }, std::nullopt);
}

QList<Asset> listChoosableAssets(const QString &uid)
{
    return guarded("editor",
        "listChoosableAssets",
        [&] {
            QList<Asset> out = AssetDao().listAllAssets(uid, false);
            Asset::sortAssetByType(out);
            return out;
        },
        QList<Asset>());
}

qint64 findLastBillByCategory(const QString &uid, const Category &category)
{
    // Without an id there is nothing to match, so the query is skipped and -1 returned.
    if (!category.id)
        return -1;
    return guarded("editor", "findLastBillByCategory", [&] { return BillDao().findLastBillByCategory(uid, category); }, qint64(-1));
}

std::optional<qint64> findLastBillTimeOfDay(const QString &uid, qint64 start)
{
    return guarded("editor",
        "findLastBillOfDay",
        [&]() -> std::optional<qint64> {
            const std::optional<Bill> last = BillDao().findLastBillOfDay(uid, start);
            // A missing time is read as 0 and rejected with it, so the caller does not receive a
            // zero or negative time.
            if (!last || last->time.value_or(0) <= 0)
                return std::nullopt;
            return last->time;
        },
        std::nullopt);
}

void setSyncStarter(std::function<void()> starter)
{
    syncStarter() = std::move(starter);
}

void startSync()
{
    // An empty std::function tests false, so passing one to setSyncStarter brings the real
    // synchroniser back.
    if (syncStarter())
        syncStarter()();
    else
        async::startDetached(DataSyncer::instance().startSync(), "sync after save");
}

} // namespace editor_data

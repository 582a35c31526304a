#include "ui/bill/EditorData.h"

#include "core/Clock.h"
#include "core/SessionHooks.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/BalanceStore.h"
#include "core/database/DbError.h"
#include "database/TableAccess.h"
#include "utils/logger.h"

#include <QHash>

namespace editor_data {

namespace {

std::function<void()> &syncStarter()
{
    static std::function<void()> starter;
    return starter;
}

template<typename Fn>
auto guarded(const char *what, Fn fn, decltype(fn()) fallback) -> decltype(fn())
{
    try {
        return fn();
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("editor: %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
        return fallback;
    }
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
    return guarded(
        "findBook",
        [&]() -> std::optional<Book> {
            std::optional<DbRow> row = TableAccess(QStringLiteral("user_book2"), QStringLiteral("bookid"))
                                           .findRow(QVariant(bookId));
            if (!row)
                return std::nullopt;
            return Book::fromJson(*row);
        },
        std::nullopt);
}

std::optional<Book> currentBook()
{
    const std::optional<qint64> id = session_hooks::currentBookId();
    if (!id)
        return std::nullopt;
    if (std::optional<Book> b = findBook(*id))
        return b;
    return Book(*id);
}

int visibleBookCount(const QString &uid)
{
    return guarded(
        "visibleBookCount",
        [&] {
            const DbRows rows = TableAccess::rawQuery(
                QStringLiteral("user_book2"),
                QStringLiteral("SELECT COUNT(*) AS n FROM user_book2 WHERE userid = ? AND visible = 1"), {uid});
            return rows.empty() ? 0 : int(balance::jsonInt(rows.front()["n"], 0));
        },
        0);
}

std::optional<Asset> findAsset(qint64 assetId)
{
    return guarded(
        "findAsset",
        [&]() -> std::optional<Asset> {
            std::optional<balance::AssetRow> row = balance::store::findAsset(assetId);
            if (!row)
                return std::nullopt;
            return Asset::fromJson(row->row());
        },
        std::nullopt);
}

QList<Asset> listChoosableAssets(const QString &uid)
{
    return guarded(
        "listChoosableAssets",
        [&] {
            const DbRows rows = TableAccess(QStringLiteral("user_asset"), QStringLiteral("id"))
                                    .query(QStringLiteral(" userid = ? AND status = 0 AND type != 5 AND type != 6"),
                                           {uid}, QStringLiteral(" type ASC, sort ASC, stype ASC, createtime ASC"));
            QList<Asset> out;
            for (const DbRow &row : rows) {
                try {
                    if (std::optional<Asset> a = Asset::fromJson(row))
                        out.append(*a);
                } catch (const std::exception &e) {
                    logger::d(QStringLiteral("editor: unreadable account row skipped"));
                }
            }
            Asset::sortAssetByType(out);
            return out;
        },
        QList<Asset>());
}

qint64 findLastBillByCategory(const QString &uid, const Category &category)
{
    if (!category.id)
        return -1;
    return guarded(
        "findLastBillByCategory",
        [&]() -> qint64 {
            const DbRows rows = TableAccess(QStringLiteral("user_bill"), QStringLiteral("id"))
                                    .query(QStringLiteral(" userid = ? AND bookid = ? AND cateid = ? AND status = 1 AND time <= ?"),
                                           {uid, QVariant(category.bookId.value_or(-1)), QVariant(*category.id),
                                            QVariant(kclock::nowSec())},
                                           QStringLiteral(" time DESC, id DESC"), 1);
            if (rows.empty())
                return -1;
            return balance::jsonInt(rows.front()["assetid"], -1);
        },
        -1);
}

std::optional<qint64> findLastBillTimeOfDay(const QString &uid, std::optional<qint64> bookId, qint64 start, qint64 end)
{
    return guarded(
        "findLastBillOfDay",
        [&]() -> std::optional<qint64> {
            const DbRows rows = TableAccess(QStringLiteral("user_bill"), QStringLiteral("id"))
                                    .query(QStringLiteral(" userid = ? AND bookid = ? AND status = 1 AND time >= ? AND time < ?"),
                                           {uid, QVariant(bookId.value_or(-1)), QVariant(start), QVariant(end)},
                                           QStringLiteral(" time DESC, id DESC"), 1);
            if (rows.empty())
                return std::nullopt;
            const qint64 t = balance::jsonInt(rows.front()["time"], 0);
            if (t <= 0)
                return std::nullopt;
            return t;
        },
        std::nullopt);
}

QList<Category> loadCategories(std::optional<qint64> bookId, qint64 type)
{
    return guarded(
        "loadCategories",
        [&] {
            const QString uid = userId();
            QString where = QStringLiteral(" bookid = ? AND type = ?");
            QVariantList args{QVariant(bookId.value_or(-1)), QVariant(type)};
            if (!uid.isEmpty()) {
                where += QStringLiteral(" AND userid = ?");
                args << uid;
            }
            const DbRows rows = TableAccess(QStringLiteral("category"), QStringLiteral("id"))
                                    .query(where, args, QStringLiteral(" level ASC, sort ASC, id ASC"));
            QList<Category> parents;
            QHash<qint64, qsizetype> at;
            for (const DbRow &row : rows) {
                std::optional<Category> c = Category::fromJson(row);
                if (!c || !c->id)
                    continue;
                if (c->level.value_or(1) == 1) {
                    at.insert(*c->id, parents.size());
                    parents.append(*c);
                } else if (c->parentid && at.contains(*c->parentid)) {
                    parents[at.value(*c->parentid)].addSubCategory(*c);
                }
            }
            return parents;
        },
        QList<Category>());
}

void setSyncStarter(std::function<void()> starter)
{
    syncStarter() = std::move(starter);
}

void startSync()
{
    if (syncStarter())
        syncStarter()();
    else
        logger::d(QStringLiteral("editor: no synchroniser installed"));
}

void refreshWidgetKit() {}

} // namespace editor_data

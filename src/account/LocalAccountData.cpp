#include "account/LocalAccountData.h"

#include "database/DBProvider.h"
#include "database/TableAccess.h"
#include "core/kv/KV.h"
#include "utils/logger.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace local_account_data {
namespace {
bool hasColumn(QSqlDatabase &db, const QString &table, const QString &column)
{
    return db.record(table).indexOf(column) >= 0;
}

bool run(QSqlDatabase &db, const QString &sql, const QString &uid)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        logger::w(QStringLiteral("erase account prepare: ") + q.lastError().text());
        return false;
    }
    q.addBindValue(uid);
    if (!q.exec()) {
        logger::w(QStringLiteral("erase account: ") + q.lastError().text());
        return false;
    }
    return true;
}
} // namespace

bool erase(const QString &uid)
{
    if (uid.isEmpty())
        return false;
    try {
        QSqlDatabase db = DBProvider::db().database();
        const QStringList tables = db.tables();
        // All or nothing: a step that fails or throws leaves the scope unreleased, which rolls
        // every step before it back.
        Savepoint scope;
        // Rows of the books the account owns first (other members' bills of those books too),
        // then every row that carries the account's id. Table names come from the schema.
        const QString ownedBooks = QStringLiteral("SELECT bookid FROM user_book2 WHERE userid = ?");
        const bool haveBooks = tables.contains(QStringLiteral("user_book2")) && hasColumn(db, QStringLiteral("user_book2"), QStringLiteral("userid"));
        for (const QString &table : tables) {
            if (haveBooks && table != QLatin1String("user_book2") && hasColumn(db, table, QStringLiteral("bookid"))
                && !run(db, QStringLiteral("DELETE FROM %1 WHERE bookid IN (%2)").arg(table, ownedBooks), uid))
                return false;
        }
        for (const QString &table : tables) {
            if (hasColumn(db, table, QStringLiteral("userid"))
                && !run(db, QStringLiteral("DELETE FROM %1 WHERE userid = ?").arg(table), uid))
                return false;
        }
        scope.release();
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("erase account: ") + QString::fromUtf8(e.what()));
        return false;
    }
    KV::removeKeysWithPrefix(uid + QLatin1Char('_'));
    return true;
}
} // namespace local_account_data

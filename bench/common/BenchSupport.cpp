/*
 * Gives a benchmark a throwaway environment, a fixed session and a plain SQL baseline.
 * prepareProcess redirects the data and config folders through environment variables, so it has to
 * run before startLocalSession loads the preferences and before the database is opened.
 * readAllRows then measures on the program's own connection.
 */
#include "BenchSupport.h"

#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"
#include "database/DBProvider.h"
#include "texts/S.h"
#include "utils/LocalZone.h"
#include "utils/SessionHooks.h"
#include "utils/WorkerPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>

namespace bench_support {

// The caller owns the folder and must keep the pointer until the end, as its destruction deletes
// the files.
std::unique_ptr<QTemporaryDir> prepareProcess()
{
    local_zone::pinZoneFile();
    auto dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", dir->filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir->filePath(QStringLiteral("config")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return dir;
}

void startLocalSession()
{
    QCoreApplication::setApplicationName(QStringLiteral("kelora"));
    async::keepWorkersAlive();
    KV::init();
    S::loadName(QStringLiteral("zh"));
    // Seeded bills must carry this user and book -1 to belong to the session.
    session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u1")); });
    session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(-1); });
    // As the program does when a session starts: workers take these from the cache only.
    UserApiConfigs::resetCache();
}

// Preparing is part of each round. rounds must be at least 1, because the total is divided by it.
double readAllRows(const QString &sql, const QVariantList &binds, int rounds, int *rows)
{
    QElapsedTimer t;
    t.start();
    int count = 0;
    for (int r = 0; r < rounds; ++r) {
        count = 0;
        QSqlQuery q(DBProvider::db().database());
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        q.exec();
        const int cols = q.record().count();
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < cols; ++c)
                row << q.value(c);
            ++count;
        }
    }
    if (rows)
        *rows = count;
    return t.nsecsElapsed() / 1e6 / rounds;
}

} // namespace bench_support

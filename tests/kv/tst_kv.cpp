/*
 * Tests the KV preference store through its public calls and through the text of its file: how
 * user keys are named, how booleans and types are read, when changes are written, and what opening
 * does with a file it can't use. init() closes the store, deletes the file and opens it again
 * before each test, so a test starts from an empty store. The current user id is read from m_user
 * through a callback, and a test changes user just by assigning that field. The checks on the
 * file's text rely on its compact JSON form, with no space after the colon.
 */
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "core/kv/KV.h"
#include "utils/WorkerPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <memory>

class TestKV : public QObject {
    Q_OBJECT

    QString m_user;

    // A file that can't be opened reads as empty, so a QTRY check waiting for some text fails
    // quietly and tries again until the write has landed.
    static QByteArray fileText()
    {
        QFile file(KV::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Simulates a restart: what was saved is on disk, memory starts over.
    void reopen()
    {
        // Saves are written with a delay, and the flush makes the result independent of whether
        // that delayed write has run. A failed QVERIFY leaves only this helper: the failure is
        // recorded, but the calling test goes on.
        QVERIFY(KV::flush());
        KV::closeForTest();
        QVERIFY(KV::init());
    }

private slots:
    // Qt Test calls this before each test function and again before each data row. The store is
    // closed before its file is removed, so the open that follows finds no file and no earlier
    // values.
    void init()
    {
        KV::closeForTest();
        QFile::remove(KV::filePath());
        QVERIFY(KV::init());
        m_user.clear();
        // The lambda reads m_user when it is called, so later assignments take effect without
        // registering it again.
        testenv::setUserId([this] { return m_user; });
    }

    // While logged out, a user key is stored under its bare name, which is why getSysInt finds the
    // 5. With user "u1" the same call works on "u1_key_current_bookid" and doesn't fall back to
    // the bare entry: the first read gives nothing, not 5. Removing works the same way and touches
    // only the entry of the session in force.
    void userKeysFollowTheSession()
    {
        QVERIFY(KV::saveUserInt("key_current_bookid", 5));
        QVERIFY(KV::containsKey("key_current_bookid"));
        QCOMPARE(KV::getSysInt("key_current_bookid"), std::optional<qint64>(5));

        m_user = "u1";
        QCOMPARE(KV::getUserInt("key_current_bookid"), std::nullopt);
        QVERIFY(KV::saveUserInt("key_current_bookid", 7));
        QVERIFY(KV::containsKey("u1_key_current_bookid"));
        QCOMPARE(KV::getUserInt("key_current_bookid"), std::optional<qint64>(7));

        m_user.clear();
        QCOMPARE(KV::getUserInt("key_current_bookid"), std::optional<qint64>(5));
        QVERIFY(KV::removeUser("key_current_bookid"));
        QVERIFY(!KV::containsKey("key_current_bookid"));
        QVERIFY(KV::containsKey("u1_key_current_bookid"));
    }

    // The default counts only when nothing is stored. A stored 2 gives false even with default
    // true, as a present value is compared with 1 and not tested for being non-zero.
    void booleanRules_data()
    {
        QTest::addColumn<int>("stored"); // -1: nothing stored
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent, default true") << -1 << true << true;
        QTest::newRow("absent, default false") << -1 << false << false;
        QTest::newRow("stored 0, default true") << 0 << true << false;
        QTest::newRow("stored 1") << 1 << false << true;
        QTest::newRow("stored 2 is not true") << 2 << true << false;
    }

    void booleanRules()
    {
        QFETCH(int, stored);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        if (stored >= 0)
            KV::saveUserInt("flag", stored);
        // Nobody is logged in here, so the user and the system getter read the same entry "flag"
        // and one save serves both checks.
        QCOMPARE(KV::getUserBool("flag", def), expected);
        QCOMPARE(KV::getSysBool("flag", def), expected);
    }

    void sysBoolWithoutDefaultIsFalse() { QVERIFY(!KV::getSysBool("never_set")); }

    void booleanIsStoredAsInteger()
    {
        KV::saveUserBool("isVibrateOpen", true);
        QCOMPARE(KV::getUserInt("isVibrateOpen"), std::optional<qint64>(1));
        KV::saveSysBool("app_has_installed", false);
        QCOMPARE(KV::getSysInt("app_has_installed"), std::optional<qint64>(0));
    }

    // Saving std::nullopt deletes the entry, so the next read falls back to the caller's default.
    void absentTextRemoves()
    {
        KV::saveSysString("record_api_host", QString("https://a.example/"));
        QVERIFY(KV::containsSysKey("record_api_host"));
        KV::saveSysString("record_api_host", std::nullopt);
        QVERIFY(!KV::containsSysKey("record_api_host"));
        QCOMPARE(KV::getSysString("record_api_host", QString("def")), std::optional<QString>("def"));
    }

    // A read must ask for the kind that was saved. Text "7" isn't parsed as a number, and 900.0
    // isn't given as an integer although it is whole.
    void readsOfAnotherTypeGiveNothing()
    {
        KV::saveSysString("client_config_version", QString("7"));
        QCOMPARE(KV::getSysInt("client_config_version"), std::nullopt);
        KV::saveSysDouble("window_last_w", 900.0);
        QCOMPARE(KV::getSysInt("window_last_w"), std::nullopt);
        QCOMPARE(KV::getSysDouble("window_last_w"), std::optional<double>(900.0));
    }

    void valuesAndTypesSurviveARestart()
    {
        // At this size doubles are 32 apart, so a trip through a double would turn the number into
        // 165513599912345664. The equality after the restart shows the file keeps integers exact.
        const qint64 big = 165513599912345678LL; // above 2^53
        KV::saveSysInt("big", big);
        KV::saveSysDouble("window_last_h", 700.0);
        KV::saveSysString("text", QString("line\n\"中文\" "));
        m_user = "u9";
        KV::saveUserBool("confu_thousands", true);
        reopen();
        QCOMPARE(KV::getSysInt("big"), std::optional<qint64>(big));
        QCOMPARE(KV::getSysDouble("window_last_h"), std::optional<double>(700.0));
        // The file has to record that 700.0 is a double: were it written as plain 700, it could
        // come back as an integer and this read would find it.
        QCOMPARE(KV::getSysInt("window_last_h"), std::nullopt);
        QCOMPARE(KV::getSysString("text"), std::optional<QString>("line\n\"中文\" "));
        QVERIFY(KV::getUserBool("confu_thousands"));
        m_user.clear();
        QVERIFY(!KV::getUserBool("confu_thousands"));
    }

    void changesReachTheDiskSoon()
    {
        // A folder an earlier run left open to others is closed again by the next write.
        const QString folder = QFileInfo(KV::filePath()).path();
        QVERIFY(QDir().mkpath(folder));
        // These flags mean rwxr-xr-x: group and others can list and enter the folder, which the
        // checks at the end expect to be taken away.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        KV::saveSysInt("soon", 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile(KV::filePath()).exists(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(fileText().contains("\"soon\":1"), 3000);
        const auto perms = QFileInfo(KV::filePath()).permissions();
        QVERIFY(perms.testFlag(QFileDevice::ReadOwner));
        QVERIFY(!perms.testFlag(QFileDevice::ReadGroup));
        QVERIFY(!perms.testFlag(QFileDevice::ReadOther));
        const auto folderPerms = QFileInfo(folder).permissions();
        QVERIFY(!folderPerms.testFlag(QFileDevice::ReadGroup));
        QVERIFY(!folderPerms.testFlag(QFileDevice::ExeOther));
    }

    // The timed write is made on a background thread: with every one of them held, the change
    // waits, the interface thread goes on, and the newest values land once one is free. A flush
    // meanwhile writes at once and is not undone by the write still waiting.
    void timedWriteIsMadeInTheBackground()
    {
        // Puts a known old value on disk and lets its timed write finish, so no write is pending
        // when the pool is blocked.
        KV::saveSysInt("aside", 1);
        QTRY_VERIFY_WITH_TIMEOUT(fileText().contains("\"aside\":1"), 3000);
        QThreadPool *pool = async::backgroundPool();
        // The tasks share ownership of the semaphore, so it stays alive for them even if a failed
        // check leaves this function early.
        auto gate = std::make_shared<QSemaphore>();
        const int threads = pool->maxThreadCount();
        // A failed check returns at once; this guard then frees the held threads, which would
        // otherwise block the background writes of later tests.
        auto open = qScopeGuard([gate, threads] { gate->release(threads); });
        for (int i = 0; i < threads; ++i)
            pool->start([gate] { gate->acquire(); });
        // Starting a task doesn't mean it is running yet. Only when all threads are busy is it
        // sure that the timed write can't find a free one.
        QTRY_COMPARE(pool->activeThreadCount(), threads);

        KV::saveSysInt("aside", 2);
        QTest::qWait(800); // the write's delay is 300 ms
        QVERIFY(fileText().contains("\"aside\":1"));
        KV::saveSysInt("aside", 3);
        QVERIFY(KV::flush());
        QVERIFY(fileText().contains("\"aside\":3"));
        open.dismiss();
        gate->release(threads);
        // Waits until the write held back since value 2 has run too; the file must still show 3
        // afterwards, not the older value.
        QVERIFY(pool->waitForDone(30000));
        QVERIFY(fileText().contains("\"aside\":3"));

        KV::saveSysInt("aside", 4);
        QTRY_VERIFY_WITH_TIMEOUT(fileText().contains("\"aside\":4"), 3000);
    }

    void damagedFileIsKeptAndDefaultsUsed()
    {
        KV::closeForTest();
        const QString path = KV::filePath();
        {
            // The inner block ends the life of f, which flushes and closes the file before the
            // store reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"record_api_host\": \"https://x/\", oops");
        }
        QVERIFY(KV::init());
        QVERIFY(!KV::containsSysKey("record_api_host"));
        // init() deletes only the preferences file, not copies set aside, so a test that leaves
        // such a copy in this folder would upset this count.
        const QStringList aside = QFileInfo(path).dir().entryList({"prefs.json.damaged-*"});
        QCOMPARE(aside.size(), 1);
        QFile kept(QFileInfo(path).dir().filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().contains("oops"));

        KV::saveSysInt("after", 2);
        // Opening a good file sets nothing aside, so the count below is still one.
        reopen();
        QCOMPARE(KV::getSysInt("after"), std::optional<qint64>(2));
        QCOMPARE(QFileInfo(path).dir().entryList({"prefs.json.damaged-*"}).size(), 1);
    }

    // A preferences file that is there but cannot be read, or a damaged one that cannot be moved
    // aside, stops the opening: the store stays closed and the file is left as it is.
    void unusableFileIsNotOpened_data()
    {
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::newRow("cannot be read") << true;
        QTest::newRow("damaged, cannot be set aside") << false;
    }

    void unusableFileIsNotOpened()
    {
        QFETCH(bool, folderInItsPlace);
        KV::closeForTest();
        const QString path = KV::filePath();
        const QDir dir = QFileInfo(path).dir();
        const qint64 now = 1700000000000;
        kclock::setSource([now] { return now; });
        // With the clock fixed, the name the store will choose is known beforehand: the path
        // followed by ".damaged-1700000000000". The test can then occupy that name.
        const QString aside = path + QStringLiteral(".damaged-") + QString::number(now);
        if (folderInItsPlace) {
            // A folder at the path exists but can't be read as a file, which differs from a
            // missing file, where the store simply starts empty.
            QVERIFY(dir.mkpath(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"record_api_host\": oops");
            f.close();
            // The name the damaged file would be moved to is taken.
            QVERIFY(dir.mkpath(aside + QStringLiteral("/x")));
        }
        // The outcome is kept in a variable and checked only after the clock and the folders are
        // restored, since a failed check would return and leave them to later tests.
        const bool opened = KV::init();
        kclock::setSource({});
        const bool wasDamagedFile = !folderInItsPlace && QFileInfo(path).isFile();
        QDir(aside).removeRecursively();
        if (folderInItsPlace)
            QDir(path).removeRecursively();
        QVERIFY(!opened);
        QVERIFY(!KV::saveSysInt("x", 1));
        if (!folderInItsPlace)
            QVERIFY(wasDamagedFile);
        // The damaged file has to go first, or this open would set it aside and leave a copy
        // behind.
        QFile::remove(path);
        QVERIFY(KV::init());
    }

    // A save reports the closed store by returning false, but a read gives the same nullopt as for
    // a missing key, so a reader can't tell the two apart.
    void notOpenMeansNoReadsAndFailedSaves()
    {
        KV::closeForTest();
        QVERIFY(!KV::saveSysInt("x", 1));
        QCOMPARE(KV::getSysInt("x"), std::nullopt);
        QVERIFY(KV::init());
    }

    // Negative ids and ids beyond 32 bits appear in the key as plain decimal digits.
    void categoryRefreshKey()
    {
        QCOMPARE(KVKeys::getCategoryRefreshTime(-1, 0), QString("refresh_cate_-1_0"));
        QCOMPARE(KVKeys::getCategoryRefreshTime(165513599912345678LL, 1),
                 QString("refresh_cate_165513599912345678_1"));
    }
};

KELORA_TEST_MAIN(TestKV)
#include "tst_kv.moc"

/*
 * Checks that pinZoneFile names the system's zone file in TZ when the variable is unset, without
 * shifting local times, and leaves a set variable as it is.
 */
#include "utils/LocalZone.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

// Pinning the zone file must not change what any local time means, and must leave a zone the
// user chose alone.
class TestLocalZone : public QObject {
    Q_OBJECT
private slots:
    void pinningKeepsLocalTimes()
    {
        if (!QFile::exists(QStringLiteral("/etc/localtime")))
            QSKIP("this machine has no zone file");
        // Pinning acts only on an unset TZ, so a value from the caller's environment is removed
        // first.
        qunsetenv("TZ");
        const QList<QDateTime> samples{QDateTime(QDate(2024, 3, 31), QTime(2, 30)),
                                       QDateTime(QDate(2024, 10, 27), QTime(2, 30)),
                                       QDateTime(QDate(2026, 12, 15), QTime(23, 59))};
        QList<qint64> before;
        for (const QDateTime &d : samples)
            before << d.toSecsSinceEpoch();
        local_zone::pinZoneFile();
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        for (int i = 0; i < samples.size(); ++i) {
            // Built anew from date and time, so the conversion runs again under the pinned zone.
            const QDateTime again(samples[i].date(), samples[i].time());
            QCOMPARE(again.toSecsSinceEpoch(), before[i]);
            QCOMPARE(QDateTime::fromSecsSinceEpoch(before[i]).time(), samples[i].time());
        }
    }

    void chosenZoneStays()
    {
        qputenv("TZ", "Asia/Shanghai");
        local_zone::pinZoneFile();
        QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
        qputenv("TZ", "");
        local_zone::pinZoneFile();
        QCOMPARE(qgetenv("TZ"), QByteArray());
        // qgetenv gives the same answer for an empty and an unset variable; this tells them apart,
        // since even an empty TZ counts as chosen.
        QVERIFY(qEnvironmentVariableIsSet("TZ"));
    }
};

QTEST_GUILESS_MAIN(TestLocalZone)
#include "tst_localzone.moc"

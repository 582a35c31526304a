/*
 * Tests the settings built on the KV store: the switches and base currency of a user, the values
 * the server pushes for the whole application, and the local vibrate switch. UserApiConfigs
 * answers from a cache, so a test that writes an entry straight into KV does it before the first
 * read or calls resetCache() afterwards. User id and registration time reach the code through
 * callbacks that read fields of this class, and a counter records currency change notifications.
 */
#include "common/TestMain.h"
#include "core/config/UserApiConfigs.h"
#include "core/kv/KV.h"

#include <QFile>
#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

class TestSettings : public QObject {
    Q_OBJECT

    QString m_user;
    // Empty stands for no known registration time, as when nobody is logged in.
    std::optional<qint64> m_regTime;
    int m_currencyResets = 0;

private slots:
    // Runs once for the class. In init() the handler would be added again before each test.
    void initTestCase()
    {
        UserApiConfigs::addCurrencyChangeHandler([this] { ++m_currencyResets; });
    }

    void init()
    {
        KV::closeForTest();
        QFile::remove(KV::filePath());
        QVERIFY(KV::init());
        m_user = "u1";
        m_regTime = 1600000000;
        m_currencyResets = 0;
        testenv::setUserId([this] { return m_user; });
        UserApiConfigs::setRegistrationTimeSource([this] { return m_regTime; });
        // The cache is emptied after the store and both callbacks are in place, so later reads see
        // the new session. The counter is zeroed once more because the reset may itself notify the
        // handler.
        UserApiConfigs::resetCache();
        m_currencyResets = 0;
    }

    // The store is empty here, so these are built-in defaults. Some switches start on and others
    // off, so a missing entry can't be taken as off.
    void defaults()
    {
        QVERIFY(!UserApiConfigs::isThousandsEnabled());
        QVERIFY(!UserApiConfigs::isMultiCurrencyOpen());
        QVERIFY(UserApiConfigs::getMoneyColorFlag());
        QCOMPARE(UserApiConfigs::getBaseCurrency(), QString("CNY"));
        QVERIFY(UserApiConfigs::isBillImageOpen());
        QVERIFY(UserApiConfigs::isBillFlagOpen());
        QVERIFY(UserApiConfigs::isExpandSubList());
        QVERIFY(!UserApiConfigs::isBillTimeOpen());
        QVERIFY(UserApiConfigs::isAssetOpen());
        QVERIFY(!UserApiConfigs::isBaoXiaoOpen());
        QVERIFY(ApiConfigs::getBool());
        QVERIFY(ApiConfigs::getCoverImageHost().endsWith('/'));
        QVERIFY(!ApiConfigs::getString("contact_qq_group_num").has_value());
    }

    // An old entry under the bare name "thousands" is taken over by the current user: its value
    // moves to "u1_confu_thousands" and the old entry is deleted, so it can't pass to the next
    // user as well.
    void legacySwitchMovesToTheUser()
    {
        // Left by an earlier version, found when the session's settings are read.
        KV::saveSysInt("thousands", 1);
        UserApiConfigs::resetCache();
        QVERIFY(UserApiConfigs::isThousandsEnabled());
        QVERIFY(!KV::containsSysKey("thousands"));
        QCOMPARE(KV::getSysInt("u1_confu_thousands"), std::optional<qint64>(1));
        // Next run: the cache is empty again and the per-user entry answers.
        UserApiConfigs::resetCache();
        QVERIFY(UserApiConfigs::isThousandsEnabled());
    }

    // The flag is on by default, so the stored 0 has to be carried over as 0; dropping it would
    // switch the flag back on.
    void legacySwitchOtherThanOneIsOff()
    {
        KV::saveSysInt("billflag", 0);
        QVERIFY(!UserApiConfigs::isBillFlagOpen());
        QCOMPARE(KV::getSysInt("u1_confu_billflag"), std::optional<qint64>(0));
    }

    // The two rows are the two sides of the limit: registration at 1655135999 still gives the
    // switch on by default, one second later it is off.
    void couponDefaultByRegistrationTime_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<bool>("on");
        QTest::newRow("last second") << qint64(1655135999) << true;
        QTest::newRow("one second later") << qint64(1655136000) << false;
    }

    void couponDefaultByRegistrationTime()
    {
        QFETCH(qint64, time);
        QFETCH(bool, on);
        m_regTime = time;
        QCOMPARE(UserApiConfigs::isCouponOpen(), on);
    }

    void couponOffWhileLoggedOut()
    {
        // The bare name is where a logged-out read would look, so this 1 would turn the switch on
        // if the login weren't checked first.
        KV::saveSysInt("confu_couponon", 1);
        m_user.clear();
        m_regTime.reset();
        QVERIFY(!UserApiConfigs::isCouponOpen());
    }

    void serverConfigsUpdateCachesAtOnce()
    {
        // This read puts the default true into the cache; the false after the save then shows that
        // saving renews the cache and not just the store.
        QVERIFY(UserApiConfigs::getMoneyColorFlag());
        // Switches may come as numbers or as true and false. A nested object is stored as its
        // compact JSON text.
        const json map = json::parse("{\"moneycolor\":0,\"thousands\":1,\"basecur\":\"USD\",\"billimageon\":false,\"extra\":{\"a\":1}}");
        QVERIFY(UserApiConfigs::saveConfigs(map));
        QVERIFY(!UserApiConfigs::getMoneyColorFlag());
        QVERIFY(UserApiConfigs::isThousandsEnabled());
        QCOMPARE(UserApiConfigs::getBaseCurrency(), QString("USD"));
        QVERIFY(!UserApiConfigs::isBillImageOpen());
        QCOMPARE(KV::getUserString("confu_extra"), std::optional<QString>("{\"a\":1}"));
        QVERIFY(m_currencyResets >= 1);
    }

    // Entries are taken in the order written, which ordered_json preserves; sorted keys would put
    // "baoxiaoon" first. "billflag" is saved, "yes" is no valid switch and ends the save with
    // false, and "baoxiaoon" is never reached. What was saved before the bad entry stays.
    void wrongKindStopsTheSave()
    {
        const json map = json::parse("{\"billflag\":false,\"thousands\":\"yes\",\"baoxiaoon\":true}");
        QVERIFY(!UserApiConfigs::saveConfigs(map));
        QVERIFY(!UserApiConfigs::isBillFlagOpen());
        QVERIFY(!UserApiConfigs::isThousandsEnabled());
        QVERIFY(!UserApiConfigs::isBaoXiaoOpen()); // after the bad entry: not saved
    }

    // A null from the server deletes the user's entry, and the cached true goes with it.
    void absentValueRemovesAndReadsOff()
    {
        UserApiConfigs::saveConfigs(json::parse("{\"mcurrency\":1}"));
        QVERIFY(UserApiConfigs::isMultiCurrencyOpen());
        UserApiConfigs::saveConfigs(json::parse("{\"mcurrency\":null}"));
        QVERIFY(!KV::containsKey("u1_confu_mcurrency"));
        QVERIFY(!UserApiConfigs::isMultiCurrencyOpen());
    }

    // The currency in force is only the default, with no entry behind it. Setting the same code
    // neither creates one nor notifies the handler; a different code does both.
    void updateBaseCurrencyWithSameCodeWritesNothing()
    {
        QCOMPARE(UserApiConfigs::getBaseCurrency(), QString("CNY"));
        UserApiConfigs::updateBaseCurrency("CNY");
        QVERIFY(!KV::containsKey("u1_confu_basecur"));
        QCOMPARE(m_currencyResets, 0);
        UserApiConfigs::updateBaseCurrency("EUR");
        QCOMPARE(KV::getUserString("confu_basecur"), std::optional<QString>("EUR"));
        QVERIFY(m_currencyResets >= 1);
    }

    void logoutReadsTheLoggedOutEntries()
    {
        UserApiConfigs::saveConfigs(json::parse("{\"thousands\":1}"));
        QVERIFY(UserApiConfigs::isThousandsEnabled());
        m_user.clear();
        // The user id changed before this reset, so the next read looks under the bare name, where
        // nothing is stored.
        UserApiConfigs::resetCache();
        QVERIFY(!UserApiConfigs::isThousandsEnabled());
    }

    void apiConfigs()
    {
        // Fractional numbers are refused, and nothing is left under the "apiconfa_" prefix that
        // system-wide entries carry.
        QVERIFY(!ApiConfigs::save("ratio", 1.5));
        QVERIFY(!KV::containsSysKey("apiconfa_ratio"));
        const json pushed = json::parse(
            "{\"pub_image_host\":\"https://img.example/\",\"appcenter_uploader\":false,\"contact_qq_group_num\":\"123\",\"version\":4}");
        QVERIFY(ApiConfigs::saveConfigs(pushed));
        QCOMPARE(ApiConfigs::getCoverImageHost(), QString("https://img.example/"));
        // The default was true; the only boolean in the pushed values is the false of
        // "appcenter_uploader".
        QVERIFY(!ApiConfigs::getBool());
        QCOMPARE(ApiConfigs::getString("contact_qq_group_num"), std::optional<QString>("123"));
        QCOMPARE(KV::getSysInt("apiconfa_version"), std::optional<qint64>(4));
        // A default-built json is null, not an object, and is refused as a whole.
        QVERIFY(!ApiConfigs::saveConfigs(json()));
    }

    void vibrateSwitchIsCachedForTheRun()
    {
        LocalConfigs::setVibrateOn(true);
        QVERIFY(LocalConfigs::isVibrateOn());
        QCOMPARE(KV::getUserInt("isVibrateOpen"), std::optional<qint64>(1));
        // Writes past LocalConfigs, straight into the store. The switch still reads true, because
        // its value is held in memory once set.
        KV::saveUserBool("isVibrateOpen", false);
        QVERIFY(LocalConfigs::isVibrateOn());
    }
};

KELORA_TEST_MAIN(TestSettings)
#include "tst_settings.moc"

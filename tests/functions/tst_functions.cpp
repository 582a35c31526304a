/*
 * Checks the free helpers in functions::, the JSON converters and the presenter's view handling,
 * with replaceable hooks in place of the desktop, the user and the clock. Sinks installed once by
 * initTestCase write toasts, opened addresses and copied texts into three lists on the test
 * object, and init empties those lists before a test reads them. Tests that depend on time or on a
 * user install their own source, which cleanup resets afterwards. Where part of a result is
 * random, a pattern or a range is checked instead of a fixed value.
 */
#include "common/TestMain.h"

#include "bean/Category.h"
#include "bean/json_utils.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "mvp/mvp.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QRegularExpression>

namespace {
struct Toast {
    QString message;
    bool error;
};

// FakeView is a QObject and PlainView is not, so the presenter template has to compile and work
// with both kinds of view.
class FakeView : public QObject, public IView {};
class FakePresenter : public IPresenter<FakeView> {};
class PlainView : public IView {};
} // namespace

class TestFunctions : public QObject {
    Q_OBJECT
    QList<Toast> toasts;
    QStringList opened;
    QStringList copied;

private slots:
    void initTestCase()
    {
        QVERIFY(KV::init());
        seams::setToastSink([this](const QString &m, bool e) { toasts.append({m, e}); });
        seams::setUrlOpener([this](const QString &u) { opened.append(u); });
        seams::setClipboardSink([this](const QString &t) { copied.append(t); });
    }
    void init()
    {
        // Runs before each data row as well, so a count of one toast in openUrl refers to that row
        // alone.
        toasts.clear();
        opened.clear();
        copied.clear();
    }
    void cleanup()
    {
        // The reset sits here because a failed check returns early from the test. Some sources
        // capture a local by reference, which must not be called once the test has returned.
        kclock::setSource({});
        session_hooks::setUserIdSource({});
        testenv::setUserId({});
    }

    void toastsReachTheSink()
    {
        functions::toast(QStringLiteral("已保存"));
        functions::toastError(QStringLiteral("失败"));
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts[0].message, QStringLiteral("已保存"));
        QVERIFY(!toasts[0].error);
        QVERIFY(toasts[1].error);
    }

    void expiryStamps()
    {
        qint64 now = 1710000000000;
        // Captured by reference, so changing now moves the clock without installing a new source.
        kclock::setSource([&now] { return now; });
        const QString key = QStringLiteral("time_refresh_client_configs");
        // A key without a stamp counts as expired.
        QVERIFY(functions::isExpired(key, 14400000));
        QVERIFY(functions::recordExpire(key));
        now += 14400000;
        // The limit itself still counts as fresh: an age of exactly 14400000 ms is not expired,
        // one of 14400001 ms is.
        QVERIFY(!functions::isExpired(key, 14400000));
        now += 1;
        QVERIFY(functions::isExpired(key, 14400000));
        // A stamp from the future is not expired.
        now -= 100000000;
        QVERIFY(!functions::isExpired(key, 14400000));

        // Another user sees its own stamps.
        testenv::setUserId([] { return QStringLiteral("10086"); });
        // The clock still reads earlier than the first user's stamp, so true can only mean that
        // this user has no stamp under the same key.
        QVERIFY(functions::isExpired(key, 14400000));
    }

    void digests()
    {
        QCOMPARE(functions::md5_encode(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(functions::encodePwd(QStringLiteral("密码")), functions::md5_encode(QStringLiteral("密码")));
        QCOMPARE(functions::md5_encode(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    }

    void uploadKeys()
    {
        session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("10086")); });
        // Kind 3 puts importfile/ in front, kind 1 has no folder; both go on with the user id, an
        // underscore and 32 lower-case hex digits.
        const QRegularExpression withUser(QStringLiteral("^importfile/10086_[0-9a-f]{32}$"));
        QVERIFY(withUser.match(*functions::getUploadFileKey(3)).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^10086_[0-9a-f]{32}$")).match(*functions::getUploadFileKey(1)).hasMatch());
        // Kinds 1 to 3 give a key; the values just outside that range give nullopt, so callers
        // must check before dereferencing.
        QVERIFY(!functions::getUploadFileKey(4).has_value());
        QVERIFY(!functions::getUploadFileKey(0).has_value());

        session_hooks::setUserIdSource({});
        // Without a user id the local time takes its place: 5 March 2024, 08:09:10 becomes
        // 20240305080910. Building the instant from local time keeps the test independent of the
        // machine's time zone.
        kclock::setSource([] { return QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)).toMSecsSinceEpoch(); });
        const QString key = *functions::getUploadFileKey(3);
        QVERIFY2(QRegularExpression(QStringLiteral("^importfile/20240305080910_[0-9a-f]{32}$")).match(key).hasMatch(),
                 qPrintable(key));
        QVERIFY(functions::getUploadFileKey(2)->startsWith(QStringLiteral("20240305080910_")));
        // The clock stands still here, so the difference has to come from the hex part.
        QVERIFY(*functions::getUploadFileKey(2) != *functions::getUploadFileKey(2));
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");
        // The second column is what the opener must receive. An empty one means that the address
        // is refused with a toast and nothing is opened.
        QTest::newRow("https") << "https://kelora.example/help" << "https://kelora.example/help?&os=-1";
        QTest::newRow("http with query") << "http://kelora.example/a?b=1" << "http://kelora.example/a?b=1?&os=-1";
        // The scheme is matched regardless of case but passed on as written.
        QTest::newRow("upper-case scheme") << "HTTPS://kelora.example" << "HTTPS://kelora.example?&os=-1";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("custom scheme") << "weixin://dl/chat" << "";
        QTest::newRow("no scheme") << "kelora.example" << "";
    }
    void openUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        functions::openUrl(url);
        if (opened.isEmpty()) {
            // The fetched column hides the member of the same name, hence this-> for the recorded
            // list.
            QVERIFY(this->opened.isEmpty());
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(toasts[0].message, QStringLiteral("暂未支持"));
        } else {
            QCOMPARE(this->opened, QStringList{opened});
            QVERIFY(toasts.isEmpty());
        }
    }

    void clipboard()
    {
        // Empty text leaves the clipboard alone and shows no toast, so the user is not told that
        // something was copied.
        functions::copyToClipboard(QString(), QStringLiteral("已复制"));
        QVERIFY(copied.isEmpty());
        QVERIFY(toasts.isEmpty());
        functions::copyToClipboard(QStringLiteral("6222 0000"), QStringLiteral("已复制"));
        QCOMPARE(copied, QStringList{QStringLiteral("6222 0000")});
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts[0].message, QStringLiteral("已复制"));
    }

    void textHelpers()
    {
        QCOMPARE(functions::getFileName(QStringLiteral("/tmp/a/b.csv")), QStringLiteral("b.csv"));
        // Only the forward slash separates; a path with backslashes comes back whole.
        QCOMPARE(functions::getFileName(QStringLiteral("C:\\x\\y.csv")), QStringLiteral("C:\\x\\y.csv"));
        QCOMPARE(functions::getFileName(QStringLiteral("dir/")), QString());
        QCOMPARE(functions::getCategoryFirstChar(QString()), QStringLiteral("-"));
        QCOMPARE(functions::getCategoryFirstChar(std::nullopt), QStringLiteral("-"));
        QCOMPARE(functions::getCategoryFirstChar(QStringLiteral("餐饮")), QStringLiteral("餐"));
        // This character needs two UTF-16 units in a QString. Taking just the first unit would
        // leave half a surrogate pair.
        const QString emoji = QString::fromUcs4(U"\U0001F354汉堡");
        QCOMPARE(functions::getCategoryFirstChar(emoji), QString::fromUcs4(U"\U0001F354"));
        // The locale is fixed because it decides what the comma means: here it groups digits, so
        // 1,234.5 reads as 1234.5. Text that is no number gives 0.
        KLMoneyFormatter::useLocale(QLocale(QStringLiteral("en_US")));
        QCOMPARE(functions::string2Double(QStringLiteral("1,234.5")), 1234.5);
        QCOMPARE(functions::string2Double(QStringLiteral("x")), 0.0);
    }

    void ids()
    {
        kclock::setSource([] { return qint64(1710000000123); });
        QSet<qint64> seen;
        for (int i = 0; i < 50; ++i) {
            const qint64 id = functions::generateId();
            // An id is the millisecond times 100000 plus a tail from 10000 to 19999, so this clock
            // gives ids from 171000000012310000 to 171000000012319999.
            QCOMPARE(id / 100000, qint64(1710000000123));
            QVERIFY(id % 100000 >= 10000 && id % 100000 <= 19999);
            seen.insert(id);
        }
        QVERIFY(seen.size() > 1);
    }

    // Bills made in one go share a millisecond; a repeated id would replace the bill before.
    void idsNeverRepeat()
    {
        // A different millisecond from the one in ids(), so tails used there cannot take away from
        // the 10000 needed here.
        qint64 now = 1720000000456;
        kclock::setSource([&now] { return now; });
        QSet<qint64> seen;
        for (int i = 0; i < 10000; ++i) {
            const qint64 id = functions::generateId();
            QCOMPARE(id / 100000, now);
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 10000);
        // Every tail of the millisecond is taken: the next id is of the next one.
        const qint64 over = functions::generateId();
        QCOMPARE(over / 100000, now + 1);
        QVERIFY(over % 100000 >= 10000 && over % 100000 <= 19999);
        seen.insert(over);
        // A clock set back: the ids follow it.
        now -= 60000;
        for (int i = 0; i < 100; ++i) {
            const qint64 id = functions::generateId();
            QCOMPARE(id / 100000, now);
            seen.insert(id);
        }
        // 10000 ids of the first millisecond, 1 of the next and 100 of the earlier minute make
        // 10101, so a single repeat would show.
        QCOMPARE(seen.size(), 10101);
        kclock::setSource({});
    }

    void jsonHelpers()
    {
        std::optional<Category> none;
        // The flag selects the form: true gives JSON as text, so an absent value is the string
        // "null"; false gives a JSON value, here a real null.
        QCOMPARE(json_utils::convert_to_json(none, true), Json("null"));
        QVERIFY(json_utils::convert_to_json(none, false).is_null());
        Category c(QStringLiteral("n"));
        c.id = 1;
        std::optional<Category> some = c;
        QVERIFY(json_utils::convert_to_json(some, false).is_object());
        QCOMPARE(json_utils::convert_to_json(some, true), Json(c.toJson().dump()));

        // Text "null", a JSON null and a null pointer all mean no map, which is not an error. An
        // array, broken text or a number throws instead.
        QVERIFY(!json_utils::string_to_map(Json("null")).has_value());
        QVERIFY(!json_utils::string_to_map(Json(nullptr)).has_value());
        QVERIFY(!json_utils::string_to_map(nullptr).has_value());
        QCOMPARE((*json_utils::string_to_map(Json(R"({"a":1})")))["a"], Json(1));
        QVERIFY_THROWS_EXCEPTION(TypeError, json_utils::string_to_map(Json("[1]")));
        QVERIFY_THROWS_EXCEPTION(TypeError, json_utils::string_to_map(Json("{oops")));
        QVERIFY_THROWS_EXCEPTION(TypeError, json_utils::string_to_map(Json(5)));
        QVERIFY_THROWS_EXCEPTION(TypeError, json_utils::optInt(Json::parse("[1]"), "id"));
        // These 18 digits exceed what a double holds exactly, so the text must be read as an
        // integer directly. Text that is not a whole number raises FormatError rather than
        // TypeError.
        QCOMPARE(json_utils::optIntOrText(Json::parse(R"({"id":"123456789012345678"})"), "id"),
                 std::optional<qint64>(123456789012345678LL));
        QVERIFY_THROWS_EXCEPTION(FormatError, json_utils::optIntOrText(Json::parse(R"({"id":"1.5"})"), "id"));
    }

    void presenterDropsAGoneView()
    {
        FakePresenter p;
        QVERIFY(!p.hasView());
        auto *view = new FakeView;
        p.setView(view);
        QCOMPARE(p.view(), view);
        // The presenter is not told about the deletion; it has to notice by itself that the view
        // is gone.
        delete view;
        QVERIFY(!p.hasView());

        IPresenter<PlainView> plain;
        PlainView v;
        plain.setView(&v);
        QCOMPARE(plain.view(), &v);
    }
};

// The moc include after this must stay, since the Q_OBJECT class is defined in a source file and
// not in a header.
KELORA_TEST_MAIN(TestFunctions)
#include "tst_functions.moc"

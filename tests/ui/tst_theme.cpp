/*
 * Checks how a theme choice becomes colours: a stored id or the desktop's scheme selects a light
 * or dark theme, which then reaches the palettes of live widgets. Choices go through ThemeHelper
 * or ThemeProvider, and AppTheme reports the result and passes it to attached widgets and pushed
 * pages. That state is shared by the whole process, so init() clears the stored id, resets the
 * provider and forces a light system before each test. The colour tests skip this path and build a
 * Theme directly, where 0 gives the light one and -1 the dark one. The painting tests compare
 * pixels and hold Qt's global thread pool busy to show that painting does not wait for it.
 */
#include "common/TestMain.h"
#include "core/kv/KV.h"
#include "ui/base/BasePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/Decorations.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeHelper.h"

#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {
// Runs paint with every thread of Qt's global pool held at a gate: true when it ends without
// them. The gate opens after 20 s at the latest, and however the caller ends, so that a paint
// that waits for the pool still ends and no thread stays held.
bool paintsWithoutThePool(const std::function<void()> &paint)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // Each job holds its own reference to the semaphores, so they last as long as any job that may
    // still touch them.
    auto gate = std::make_shared<QSemaphore>();
    auto held = std::make_shared<QSemaphore>();
    // Runs on the early return too, when some jobs may not have started: the permits wait in the
    // semaphore until those jobs take them. If the watchdog has already opened the gate, the
    // second release only leaves spare permits; with 8 threads, 16 are given and 8 used. Waiting
    // for the pool leaves it idle for the next caller.
    auto openAtEnd = qScopeGuard([gate, threads, pool] {
        gate->release(threads);
        pool->waitForDone();
    });
    for (int i = 0; i < threads; ++i)
        pool->start([gate, held] {
            held->release();
            gate->acquire();
        });
    // Each job releases held once as it starts, so getting all the permits means that every thread
    // is occupied. If that takes more than 10 s, a thread might still be free to help the paint
    // and the result would mean nothing, so the answer is false.
    if (!held->tryAcquire(threads, 10000))
        return false;
    QSemaphore painted;
    std::atomic<bool> opened{false};
    // Sleeps until the paint reports its end or 20 s pass. In the second case it opens the gate,
    // which lets a paint stuck on the pool go on, and notes that it had to. It uses locals by
    // reference, so it must be joined before the function returns.
    std::thread watchdog([&] {
        if (!painted.tryAcquire(1, 20000)) {
            opened = true;
            gate->release(threads);
        }
    });
    paint();
    painted.release();
    watchdog.join();
    // Read after the join, when the watchdog can no longer change it.
    return !opened;
}
} // namespace

// init() does not restore the application palette or the bold text setting, so a test that changes
// one of them puts it back itself.
class TestTheme : public QObject {
    Q_OBJECT
private slots:
    // The store must be open before init() runs, since init() removes a key from it.
    void initTestCase() { QVERIFY(KV::init()); }

    void init()
    {
        // The key goes before the provider is reset, so that a provider reading the store again
        // finds no choice. Qt Test calls init() before every data row as well as before every
        // plain test.
        KV::removeSys(QStringLiteral("theme_id"));
        ThemeProvider::resetForTest();
        AppTheme::setSystemDarkForTest(false);
    }

    void pairForStoredId_data()
    {
        // An invalid QVariant stands for no stored id and becomes nullopt in the test. The pair
        // holds the theme for a light system first and the one for a dark system second: a fixed
        // choice fills both alike, while false and true together mean that the system decides.
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<bool>("lightSlotDark");
        QTest::addColumn<bool>("darkSlotDark");
        QTest::newRow("dblack") << QVariant(QStringLiteral("dblack")) << true << true;
        QTest::newRow("white") << QVariant(QStringLiteral("white")) << false << false;
        QTest::newRow("absent") << QVariant() << false << true;
        // Ids are matched with their case. An id that is not recognised is treated like an absent
        // one and does not fall back to a fixed theme.
        QTest::newRow("capitals follow the system") << QVariant(QStringLiteral("DBLACK")) << false << true;
        QTest::newRow("other text") << QVariant(QStringLiteral("blue")) << false << true;
    }

    void pairForStoredId()
    {
        QFETCH(QVariant, id);
        QFETCH(bool, lightSlotDark);
        QFETCH(bool, darkSlotDark);
        const auto pair = ThemeHelper::getTheme(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
        QCOMPARE(pair.first.dark, lightSlotDark);
        QCOMPARE(pair.second.dark, darkSlotDark);
    }

    void storedChoiceSurvivesRestartAndAutoRemovesKey()
    {
        ThemeHelper::setTheme(ThemeHelper::DARK_BLACK);
        QCOMPARE(KV::getSysString(QStringLiteral("theme_id")).value_or(QString()), QStringLiteral("dblack"));
        ThemeProvider::resetForTest(); // next start reads the store again
        AppTheme::instance()->refresh();
        QVERIFY(AppTheme::isDark()); // system is light, choice is dark
        // Following the system is stored as the absence of the key, not as a value of its own. The
        // forced light system then decides, so the theme turns light.
        ThemeHelper::applyChoice(std::nullopt); // "跟随系统"
        QVERIFY(!KV::containsSysKey(QStringLiteral("theme_id")));
        QVERIFY(!AppTheme::isDark()); // the system is light
    }

    void switchingTheHolderRethemesAtOnce()
    {
        // Settles the starting theme before the spy is connected, so that the spy counts the
        // switch alone.
        AppTheme::instance()->refresh();
        QVERIFY(!AppTheme::isDark());
        QWidget root;
        AppTheme::instance()->attach(&root);
        QSignalSpy spy(AppTheme::instance(), &AppTheme::changed);
        ThemeProvider::instance()->setThemeId(ThemeHelper::DARK_BLACK);
        // Checked without running the event loop: the signal must come during setThemeId(), and
        // once only.
        QCOMPARE(spy.count(), 1);
        QVERIFY(AppTheme::isDark());
        QCOMPARE(root.palette().color(QPalette::Window), argb(0xFF000000));
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
        QVERIFY(!AppTheme::isDark());
        QCOMPARE(root.palette().color(QPalette::Window), argb(0xFFF5F5F5));
    }

    // A page is built before it has a parent, as screens do; pushed on the window, it and its
    // labels take the theme's colours and follow a later switch.
    void pushedPagesFollowTheTheme()
    {
        ThemeProvider::instance()->setThemeId(ThemeHelper::DARK_BLACK);
        HomeWindow w;
        auto *page = new BasePage;
        auto *label = new QLabel(QStringLiteral("x"), page);
        w.pushPage(page);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(page->palette().color(QPalette::Window), AppTheme::current().canvasColor);
        QCOMPARE(label->palette().color(QPalette::WindowText), AppTheme::current().textMain);
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
        QCOMPARE(page->palette().color(QPalette::Window), argb(0xFFF5F5F5));
        // current() is asked again after the switch, so the expected colour is now the light
        // theme's.
        QCOMPARE(label->palette().color(QPalette::WindowText), AppTheme::current().textMain);
    }

    void followingTheSystemTracksIt()
    {
        // With no fixed id, a change of the system's scheme must show at once, without a call to
        // refresh().
        ThemeProvider::instance()->setThemeId(std::nullopt);
        AppTheme::setSystemDarkForTest(true);
        QVERIFY(AppTheme::isDark());
        AppTheme::setSystemDarkForTest(false);
        QVERIFY(!AppTheme::isDark());
        // a fixed choice ignores the system
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
        AppTheme::setSystemDarkForTest(true);
        QVERIFY(!AppTheme::isDark());
    }

    void desktopSchemeIsReadFromThePlatformPalette()
    {
        ThemeProvider::instance()->setThemeId(std::nullopt);
        // Takes away the forced value set by init(), so that the application palette is what
        // decides.
        AppTheme::setSystemDarkForTest(std::nullopt);
        const QPalette original = QGuiApplication::palette();
        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        QGuiApplication::setPalette(dark); // the desktop switched to a dark scheme
        // Lets any event that the palette change has posted arrive before the result is read.
        QCoreApplication::processEvents();
        QVERIFY(AppTheme::isDark());
        QPalette light = original;
        light.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
        QGuiApplication::setPalette(light);
        QCoreApplication::processEvents();
        QVERIFY(!AppTheme::isDark());
        // The palette belongs to the whole application, so the tests that follow would otherwise
        // run with the light one made here.
        QGuiApplication::setPalette(original);
        AppTheme::setSystemDarkForTest(false);
    }

    void surfaceColours()
    {
        const Theme light = ThemeBuilder::getThemeData(0);
        const Theme dark = ThemeBuilder::getThemeData(-1);
        QCOMPARE(dark.dialogBackground, argb(0xFF212121));
        QCOMPARE(dark.cardColor, argb(0xFF121212));
        QCOMPARE(dark.canvasColor, argb(0xFF000000));
        QCOMPARE(light.dialogBackground, argb(0xFFFFFFFF));
        QCOMPARE(light.cardColor, argb(0xFFFFFFFF));
        QCOMPARE(light.canvasColor, argb(0xFFF5F5F5));
        // The first byte is alpha: 0x99 is 153 of 255, or 60 percent. The light theme's disabled
        // colour is thus its small text colour, 0x879099, at 60 percent.
        QCOMPARE(light.disabledColor, argb(0x99879099));
        QCOMPARE(dark.disabledColor, argb(0x99616161));
        QCOMPARE(light.bodySmall.size, 12);
        QCOMPARE(light.bodySmall.color, argb(0xFF879099));
        QVERIFY(light.fontFamily.isEmpty());
    }

    void billColours_data()
    {
        // The flag swaps the red and green of spending and income: type 0 is red 0xFFEB595E with
        // it on and green 0xFF25B87A with it off, where type 1 takes the red. The darker column
        // picks deeper shades of the same two, 0xFF1A8256 and 0xFF99393D. Colours are quint32
        // because an opaque value such as 0xFFEB595E does not fit in an int.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("darker");
        QTest::addColumn<bool>("darkTheme");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("spend red") << 0 << true << false << false << 0xFFEB595Eu;
        QTest::newRow("spend flag off") << 0 << false << false << false << 0xFF25B87Au;
        QTest::newRow("income flag off") << 1 << false << false << false << 0xFFEB595Eu;
        QTest::newRow("spend off darker") << 0 << false << true << false << 0xFF1A8256u;
        QTest::newRow("income off darker") << 1 << false << true << false << 0xFF99393Du;
        QTest::newRow("loan lent") << 7 << true << false << false << 0xFFEB595Eu;
        QTest::newRow("debt borrowed") << 6 << true << false << false << 0xFF25B87Au;
        QTest::newRow("reimbursable") << 5 << true << true << false << 0xFF2B71C2u;
        QTest::newRow("refund") << 20 << true << false << false << 0xFF9E9E9Eu;
        // This type has a neutral colour that depends on the theme, near black on light and near
        // white on dark, so it needs a row for each.
        QTest::newRow("repayment light") << 3 << true << false << false << 0xFF101214u;
        QTest::newRow("repayment dark") << 3 << true << false << true << 0xFFE0E0E0u;
    }

    void billColours()
    {
        QFETCH(int, type);
        QFETCH(bool, flag);
        QFETCH(bool, darker);
        QFETCH(bool, darkTheme);
        QFETCH(quint32, expected);
        const Theme t = ThemeBuilder::getThemeData(darkTheme ? -1 : 0);
        QCOMPARE(base::getBillColor(t, type, flag, darker), argb(expected));
    }

    void boldTextSetting()
    {
        const Theme t = ThemeBuilder::getThemeData(0);
        // Expects bold text to be off at the start, which gives 0 and not a normal weight such as
        // 400. The last line of the test turns it off again for the same reason.
        QCOMPARE(FontConfigs::getFontWeightForSpan(), 0);
        FontConfigs::setBoldTextForTest(true);
        QCOMPARE(FontConfigs::getFontWeightForSpan(), 700);
        QCOMPARE(FontConfigs::getTextStyleCaptionForSpan(t).weight, 700);
        FontConfigs::setBoldTextForTest(false);
    }

    void inputBorders()
    {
        const Theme light = ThemeBuilder::getThemeData(0);
        const Theme dark = ThemeBuilder::getThemeData(-1);
        QCOMPARE(base::inputBorderColor(light, true, true), argb(0xFFFF5252)); // error wins over focus
        // Compared through rgba(), which rounds to 8 bits a channel. QColor's own comparison uses
        // 16 bits, so an alpha set as a fraction could differ from 0x99 there and still paint the
        // same.
        QCOMPARE(base::inputBorderColor(light, false, true).rgba(), argb(0x993792FA).rgba());
        QCOMPARE(base::inputBorderColor(light, false, false), argb(0xFFEDF2F5));
        QCOMPARE(base::inputBorderColor(dark, false, false), argb(0xFF616161));
    }

    void cornerRules()
    {
        // With the first and third flags both set, only the first two radii are rounded. The
        // fourth flag alone rounds the second and fourth radii, and a call without arguments
        // rounds all four by 8.
        QCOMPARE(base::buildRoundCorner(true, false, true, false, 8), (base::CornerRadii{8, 8, 0, 0}));
        QCOMPARE(base::buildRoundCorner(false, false, false, true, 6), (base::CornerRadii{0, 6, 0, 6}));
        QCOMPARE(base::buildRoundCorner(), (base::CornerRadii{8, 8, 8, 8}));
        const Theme t = ThemeBuilder::getThemeData(0);
        // Giving only a size must keep the default hint colour, the same as bodySmall's in the
        // light theme.
        const TextStyle only14 = base::buildHintTextStyle(t, std::nullopt, 14);
        QCOMPARE(only14.size, 14);
        QCOMPARE(only14.color, argb(0xFF879099));
    }

    // A rounded fill paints what the antialiased shape paints, and once made it is a copy: the
    // painter hands no part of it to Qt's global pool, whose threads may all be busy.
    void roundedFillIsACopyOfTheShape()
    {
        // Leaves a margin of 2 pixels on each side of the image, 2 + 211 + 2 = 215 by 2 + 67 + 2 =
        // 71, so paint that spills over the edge is compared too.
        const QRect r(2, 2, 211, 67);
        // Nearly transparent, so that a spot painted twice shows up: over white, one coat takes
        // red from 255 to about 244 and a second to about 235, well beyond the tolerance of 2.
        const QColor c(120, 90, 200, 20);
        QImage shape(215, 71, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::white);
        {
            // The block ends the painter before the pixels are read.
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(r), 6, 6);
        }
        auto fill = [&] {
            QImage image(shape.size(), shape.format());
            image.fill(Qt::white);
            QPainter p(&image);
            base::paintRoundedFill(p, r, 6, c);
            return image;
        };
        // Allows 2 steps in each channel for rounding in the blending. Alpha is not compared,
        // since both images start from opaque white.
        auto closeTo = [&](const QImage &image) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb a = image.pixel(x, y), b = shape.pixel(x, y);
                    if (std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2
                        || std::abs(qBlue(a) - qBlue(b)) > 2)
                        return false;
                }
            return true;
        };
        // This first fill may use the pool. Only the second, once the fill has been made, must do
        // without it.
        QVERIFY(closeTo(fill()));

        QImage again;
        QVERIFY2(paintsWithoutThePool([&] { again = fill(); }), "the fill waited for the pool's threads");
        QVERIFY(closeTo(again));
    }

    // A short list's scroll bar handle is most of the list's height; it is painted by the
    // interface thread alone, with every thread of the global pool busy.
    void tallScrollBarHandlePaintsWithoutThePool()
    {
        QWidget root;
        AppTheme::instance()->attach(&root);
        root.resize(400, 800);
        auto *area = new QScrollArea(&root);
        area->setGeometry(root.rect());
        auto *body = new QWidget;
        // The body is 900 high in an area of 800, so the bar is needed and its handle takes about
        // 800/900 of the track, roughly 711 pixels.
        body->resize(380, 900);
        area->setWidget(body);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QScrollBar *bar = area->verticalScrollBar();
        // The image takes the bar's size, so the bar must have been laid out and shown first.
        QTRY_VERIFY(bar->isVisible());
        QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(paintsWithoutThePool([&] {
            // A new QImage holds undefined pixels. Clearing it keeps leftovers from being counted
            // as painted.
            image.fill(Qt::transparent);
            bar->render(&image);
        }));
        // The handle was painted: most of the bar's middle column is covered.
        int covered = 0;
        // Each comparison adds 0 or 1, so this counts the fully opaque pixels. A bar 800 high
        // needs more than 400 of them, which a handle of about 711 gives with room to spare.
        for (int y = 0; y < image.height(); ++y)
            covered += qAlpha(image.pixel(image.width() / 2, y)) == 255;
        QVERIFY2(covered > image.height() / 2, qPrintable(QString::number(covered)));
    }
};

KELORA_WIDGET_TEST_MAIN(TestTheme)
#include "tst_theme.moc"

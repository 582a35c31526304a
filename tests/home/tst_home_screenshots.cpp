// Renders the home at phone, tablet and desktop widths, light and dark, over a fixture month
// with bills of every type, plus the preview sheet and the calendar page, into
// $KELORA_SCREENSHOT_DIR for people to look at.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/calendarhub/CalendarHubPage.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/home_page/HomePage.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeHelper.h"

#include <QDir>

// Each data row is one run of render(): width, theme and login state go in, and one or three
// pictures come out. A row starts from a fresh session and newly seeded bills, and deletes each
// window after its last picture.
class TestHomeScreenshots : public QObject {
    Q_OBJECT
private:
    QString dir;
    // A failed QVERIFY returns only from this helper: the row counts as failed, but render()
    // carries on and still deletes its windows.
    void save(QWidget *w, const QString &name) { QVERIFY(shots::save(w, dir, name)); }
    HomeWindow *window(int width, bool dark) { return shots::window(width, 820, dark); }

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        dir = testenv::screenshotDir();
        // A failure here makes QtTest skip the render rows, so nothing is drawn without a target
        // directory.
        QVERIFY(!dir.isEmpty());
    }

    void render_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("loggedIn");
        // Three widths in two themes give six logged-in rows; mid(1) drops the suffix's first
        // character for the row name.
        for (int w : {400, 800, 1280})
            for (bool d : {false, true})
                QTest::newRow(qPrintable(shots::suffix(w, d).mid(1))) << w << d << true;
        QTest::newRow("400_loggedout") << 400 << false << false;
        QTest::newRow("1280_loggedout") << 1280 << false << false;
    }

    void render()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, loggedIn);
        homefix::freshSession(loggedIn);
        const QList<Bill> bills = homefix::seedMonth();
        // Without the extra ending, the logged-out light picture at 400 would take the same name
        // as the logged-in one.
        const QString suffix = shots::suffix(width, dark) + (loggedIn ? QString() : QStringLiteral("_loggedout"));

        HomeWindow *w = window(width, dark);
        auto *home = new HomePage;
        w->pushPage(home);
        QTest::qWait(400);
        save(w, QStringLiteral("home") + suffix);
        if (!loggedIn) {
            delete w;
            return;
        }
        // Index 6 needs seedMonth() to return at least seven bills.
        BillPreviewSheet::show(home, bills[6]);
        QTest::qWait(350);
        save(w, QStringLiteral("home_preview") + suffix);
        delete w;

        HomeWindow *c = window(width, dark);
        c->pushPage(new CalendarHubPage(2024, 5));
        QTest::qWait(500);
        save(c, QStringLiteral("home_calendar") + suffix);
        delete c;
    }
};

KELORA_WIDGET_TEST_MAIN(TestHomeScreenshots)
#include "tst_home_screenshots.moc"

// Renders the calendar page at phone, tablet and desktop widths, light and dark: a chosen day with
// its bills (guide dismissed), and a month without bills, into $KELORA_SCREENSHOT_DIR.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/calendarhub/CalendarHubPage.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/widget/KitAnimations.h"

#include <QMouseEvent>

namespace {
// The event reports the left button as its cause; `held` is the button state after it, so a press
// or move passes LeftButton and a release passes NoButton. Delivery is synchronous: the widget has
// handled the event when this returns.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

class TestCalendarScreenshots : public QObject {
    Q_OBJECT
    QString dir;

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        kit_anim::setEnabledForTest(false);
        // Month requests get a result with no value and code -1, so the bills shown cannot come
        // from a server reply.
        month_list_api::setFetcherForTest([](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
            co_return APIResult<MonthBillList>(std::nullopt, -1);
        });
        dir = testenv::screenshotDir();
        // A failure here makes Qt Test skip every row, so nothing is rendered without a target
        // folder.
        QVERIFY(!dir.isEmpty());
    }

    void render_data()
    {
        shots::addWidthThemeRows();
    }

    void render()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        homefix::freshSession(true);
        homefix::seedMonth();
        const QString suffix = shots::suffix(width, dark);

        HomeWindow *w = shots::window(width, 820, dark);
        auto *page = new CalendarHubPage(2024, 5);
        w->pushPage(page);
        // Saved before the wait below, which runs the event loop until the day list has filled.
        QVERIFY(shots::save(w, dir, QStringLiteral("calendar_loading") + suffix));
        QTRY_VERIFY(!page->dayList().billList.isEmpty());
        page->clickDay(QDate(2024, 5, 19));
        QTest::qWait(300);
        QVERIFY(shots::save(w, dir, QStringLiteral("calendar_day") + suffix));
        // Halfway through a drag to the next month.
        QWidget *canvas = page->listView()->canvas();
        const QPoint from = page->dayCellRect(QDate(2024, 5, 22)).center();
        sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The moves go left in twelfths of the width and stop at a third: at width 360 the offsets
        // are 30, 60, 90 and 120. The button stays down, so the picture catches the unfinished
        // drag.
        for (int i = 1; i <= 4; ++i)
            sendMouse(canvas, QEvent::MouseMove, from - QPoint(width * i / 12, 0), Qt::LeftButton);
        QVERIFY(shots::save(w, dir, QStringLiteral("calendar_drag") + suffix));
        // Releases at the last move's point, adding no further travel.
        sendMouse(canvas, QEvent::MouseButtonRelease, from - QPoint(width / 3, 0), Qt::NoButton);
        // The drag began on 22 May, but the new month opens on its first day.
        QCOMPARE(page->chosenDate().date(), QDate(2024, 6, 1));
        page->changeMonth(2024, 4);
        QTest::qWait(300);
        QVERIFY(shots::save(w, dir, QStringLiteral("calendar_empty") + suffix));
        delete w;
        // Leaves the stored flag false whatever this row did to it.
        KV::saveSysBool(QStringLiteral("calendar_slide_guide"), false);
    }
};

KELORA_WIDGET_TEST_MAIN(TestCalendarScreenshots)
#include "tst_calendar_screenshots.moc"

/*
 * Checks the date picker, the month chooser and the month slider through their public calls and
 * through simulated clicks, keys and wheel turns. The clock is frozen at one moment before the
 * first test, and the literal dates below are worked out from it. Callbacks append what a widget
 * reports to a local list or counter, so a test can check both the value and that nothing came too
 * early. Language, time zone, current book and editor hook are shared by the whole process, so a
 * test that changes one puts it back for those that follow.
 */
#include "bean/Book.h"
#include "book/BookManager.h"
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/BasePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/picker/WheelColumn.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTableView>
#include <QWheelEvent>
#include <time.h>

// Qt Test runs the private slots in order of declaration; a slot ending in _data fills the rows
// for the test of the same name, which then runs once per row.
class TestPickers : public QObject {
    Q_OBJECT
private:
    // The odd 42 seconds let tests tell a kept moment from one rebuilt from hours and minutes.
    // Moving this date breaks the expected years, quick items and slider positions.
    const QDateTime now = QDateTime(QDate(2024, 5, 15), QTime(10, 30, 42), Qt::LocalTime);

    // Searches all descendants by object name and gives null when there is none, which some tests
    // use to check that a button was not built.
    static KitButton *item(QWidget *w, const char *name) { return w->findChild<KitButton *>(QLatin1String(name)); }
    // Seconds are zero, so a value from here never equals the frozen clock's moment.
    static QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
    }
    // Null: back to the system's zone.
    static void useZone(const char *tz)
    {
        // Null leaves the variable as it is, so a caller going back to the system's zone must
        // unset TZ first.
        if (tz)
            qputenv("TZ", tz);
        // Makes the C library read TZ again; changing the variable alone may leave the old zone in
        // use.
        tzset();
    }
    // Clicks a day of the shown month in the calendar grid, as a person would.
    static void clickDay(QCalendarWidget *calendar, int day)
    {
        auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        // A failure here leaves only this helper: the test is marked as failed, but its caller
        // carries on.
        QVERIFY(view);
        QModelIndex hit;
        // Days of the neighbouring months share numbers: early numbers come first in the grid,
        // late ones last.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                const QModelIndex i = view->model()->index(r, c);
                // For 28 in March 2024 the first match is 28 February, and the later March cell
                // replaces it. For 3 the first match is kept, so 3 April further down is ignored.
                if (i.data().toString() == QString::number(day) && (!hit.isValid() || day > 15))
                    hit = i;
            }
        QVERIFY(hit.isValid());
        // visualRect is in viewport coordinates, so the click must go to the viewport and not to
        // the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(hit).center());
    }

private slots:
    void initTestCase()
    {
        KV::init();
        // The tests compare with Chinese literals, so this is the language they all expect to
        // find.
        S::loadName(QStringLiteral("zh"));
        kclock::setSource([this] { return now.toMSecsSinceEpoch(); });
    }
    // Drops the lambda that captured this object, so the clock cannot call into it once the tests
    // are over.
    void cleanupTestCase() { kclock::setSource({}); }

    void defaultsAndImmediateConfirm()
    {
        QList<QDateTime> got;
        DatePickerWidget::Options o;
        o.onConfirm = [&](const QDateTime &d) { got << d; };
        DatePickerWidget p(o);
        QCOMPARE(p.selected(), now); // seconds included
        QCOMPARE(p.firstDate(), local(2000, 1, 1));
        // The default range ends with the year after the current one: 2024 gives the last day of
        // 2025.
        QCOMPARE(p.lastDate(), local(2025, 12, 31));
        QTest::mouseClick(item(&p, "pickerConfirm"), Qt::LeftButton);
        QCOMPARE(got, QList<QDateTime>{now});
        QTest::mouseClick(item(&p, "pickerCancel"), Qt::LeftButton); // no onCancel: nothing
    }

    // The header's two buttons read the same whatever the language.
    void headerTextsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("zh") << QStringLiteral("zh");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void headerTextsInEveryLanguage()
    {
        QFETCH(QString, language);
        S::loadName(language);
        DatePickerWidget p(DatePickerWidget::Options{});
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave later tests in the wrong language. The picker above was already built in the row's
        // language.
        S::loadName(QStringLiteral("zh"));
        QCOMPARE(item(&p, "pickerCancel")->text(), QStringLiteral("取消"));
        QCOMPARE(item(&p, "pickerConfirm")->text(), QStringLiteral("确定"));
    }

    void initialBeforeFirstSelectsFirst()
    {
        DatePickerWidget::Options o;
        o.initialDate = local(2019, 1, 1);
        o.firstDate = local(2020, 3, 4, 9, 15);
        DatePickerWidget p(o);
        // The whole first moment is taken, 09:15 included, not just its day with the initial time.
        QCOMPARE(p.selected(), local(2020, 3, 4, 9, 15));
    }

    void dayWithoutTimeConfirmsKeepingTime()
    {
        QList<QDateTime> got;
        DatePickerWidget::Options o;
        o.initialDate = local(2024, 5, 10, 8, 5);
        o.onConfirm = [&](const QDateTime &d) { got << d; };
        DatePickerWidget p(o);
        // Without showTime, choosing a day is itself the confirmation; no button is pressed here.
        p.chooseDay(QDate(2024, 5, 3));
        QCOMPARE(got, QList<QDateTime>{local(2024, 5, 3, 8, 5)});
    }

    void dayThenTimeWheel()
    {
        QList<QDateTime> got;
        DatePickerWidget::Options o;
        o.showTime = true;
        o.showQuickItems = true;
        o.onConfirm = [&](const QDateTime &d) { got << d; };
        DatePickerWidget p(o);
        QVERIFY(item(&p, "quickTime"));
        p.chooseDay(QDate(2024, 5, 12));
        // With showTime, choosing a day only moves on to the time wheels, and the report waits for
        // the confirm button.
        QCOMPARE(p.mode(), DatePickerWidget::Mode::Time);
        QVERIFY(got.isEmpty());
        QVERIFY(item(&p, "quickDate"));
        p.setTimeOfDay(8, 5);
        QTest::mouseClick(item(&p, "pickerConfirm"), Qt::LeftButton);
        QCOMPARE(got, QList<QDateTime>{local(2024, 5, 12, 8, 5)});
        // No initial date was given, so the picker started at the clock's 10:30:42; setting a time
        // of day drops those 42 seconds.
        QCOMPARE(got.first().time().second(), 0);
        // a quick day item in the time view returns to the calendar
        QTest::mouseClick(item(&p, "quickYesterday"), Qt::LeftButton);
        QCOMPARE(p.mode(), DatePickerWidget::Mode::Date);
        // Only the day changes: yesterday is 14 May, and the 08:05 set on the wheels stays instead
        // of the clock's time.
        QCOMPARE(p.selected(), local(2024, 5, 14, 8, 5));
    }

    void quickItemsFollowFirstDate_data()
    {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<bool>("yesterday");
        QTest::addColumn<bool>("dayBefore");
        // An invalid date means the option is left alone, so the default start in 2000 applies and
        // both earlier days are offered.
        QTest::newRow("none") << QDateTime() << true << true;
        QTest::newRow("today 00:00") << QDateTime(QDate(2024, 5, 15), QTime(0, 0), Qt::LocalTime) << false << false;
        // A bound at the very start of yesterday still admits yesterday; only the day before it
        // drops out.
        QTest::newRow("yesterday 00:00") << QDateTime(QDate(2024, 5, 14), QTime(0, 0), Qt::LocalTime) << true << false;
    }

    void quickItemsFollowFirstDate()
    {
        QFETCH(QDateTime, first);
        QFETCH(bool, yesterday);
        QFETCH(bool, dayBefore);
        DatePickerWidget::Options o;
        o.showQuickItems = true;
        if (first.isValid())
            o.firstDate = first;
        DatePickerWidget p(o);
        QVERIFY(item(&p, "quickToday"));
        QVERIFY(item(&p, "quickToday")->property("selectedItem").toBool());
        QCOMPARE(item(&p, "quickYesterday") != nullptr, yesterday);
        QCOMPARE(item(&p, "quickQiantian") != nullptr, dayBefore);
        // The switch to the time view is offered only with showTime, which is off here.
        QVERIFY(!item(&p, "quickTime"));
    }

    void quickDayBeforeFirstSelectsFirst()
    {
        QList<QDateTime> got;
        DatePickerWidget::Options o;
        o.showQuickItems = true;
        o.firstDate = local(2024, 5, 13, 12, 0);
        o.initialDate = local(2024, 5, 15, 9, 0);
        o.onConfirm = [&](const QDateTime &d) { got << d; };
        DatePickerWidget p(o);
        p.chooseDay(QDate(2024, 5, 13)); // 09:00 on the 13th lies before the first moment
        QCOMPARE(got, QList<QDateTime>{local(2024, 5, 13, 12, 0)});
    }

    // The arrow keys move the highlighted day; "确定" and Enter on the grid confirm that day, at
    // the selection's time of day, within the picker's bounds.
    void keysMoveTheConfirmedDay_data()
    {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime none;
        // Up is one week back: from 31 January to the 24th.
        QTest::newRow("up, 确定") << none << none << QList<int>{Qt::Key_Up} << false
                                  << local(2024, 1, 24, 8, 5);
        QTest::newRow("up, Enter") << none << none << QList<int>{Qt::Key_Up} << true
                                   << local(2024, 1, 24, 8, 5);
        // Goes to the 30th, back to the 31st, then over the month's end to 1 February.
        QTest::newRow("left right right, Enter")
            << none << none << QList<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Right} << true
            << local(2024, 2, 1, 8, 5);
        // A week back would be the 24th, before the bound, so the highlight stops on the 28th.
        // There 08:05 is still earlier than 09:15, so the time is raised as well.
        QTest::newRow("up stops at the first moment")
            << local(2024, 1, 28, 9, 15) << none << QList<int>{Qt::Key_Up} << false
            << local(2024, 1, 28, 9, 15);
        // A week on would be 7 February, so the highlight stops on the 2nd. The bound is given as
        // midnight, yet 08:05 that day is accepted: the upper limit counts by day, not by moment.
        QTest::newRow("down stops at the last day")
            << none << local(2024, 2, 2) << QList<int>{Qt::Key_Down} << true << local(2024, 2, 2, 8, 5);
    }
    void keysMoveTheConfirmedDay()
    {
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, last);
        QFETCH(QList<int>, keys);
        QFETCH(bool, byEnter);
        QFETCH(QDateTime, expected);
        QList<QDateTime> got;
        DatePickerWidget::Options o;
        o.initialDate = local(2024, 1, 31, 8, 5);
        if (first.isValid())
            o.firstDate = first;
        if (last.isValid())
            o.lastDate = last;
        o.onConfirm = [&](const QDateTime &d) { got << d; };
        DatePickerWidget p(o);
        p.show();
        auto *view = p.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(view);
        for (int key : keys)
            QTest::keyClick(view, Qt::Key(key));
        QCOMPARE(p.findChild<QCalendarWidget *>()->selectedDate(), expected.date()); // what the screen shows
        // Moving the highlight changes the selection but must not report it.
        QVERIFY(got.isEmpty());
        if (byEnter)
            QTest::keyClick(view, Qt::Key_Return);
        else
            QTest::mouseClick(item(&p, "pickerConfirm"), Qt::LeftButton);
        QCOMPARE(got, QList<QDateTime>{expected});
    }

    // Enter without moving keeps the opening moment, seconds included; a held Enter confirms once.
    void enterOnTheGridConfirmsTheOpeningMoment()
    {
        QList<QDateTime> got;
        DatePickerWidget::Options o;
        o.onConfirm = [&](const QDateTime &d) { got << d; };
        DatePickerWidget p(o);
        p.show();
        auto *view = p.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        // The last argument marks the event as auto-repeat. It is sent by hand because keyClick
        // produces a fresh press and release.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(view, &repeat);
        QVERIFY(got.isEmpty());
        // The keypad's Enter is a different key code from Return, which the test above uses; both
        // must confirm.
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(got, QList<QDateTime>{now});
    }

    // A day moved to by keys carries the quick items' marks, and Tab leaves the grid.
    void keyMovedDayMarksQuickItemsAndTabLeaves()
    {
        DatePickerWidget::Options o;
        o.showQuickItems = true;
        DatePickerWidget p(o);
        p.show();
        // A widget has focus only while its window is active, so the focus checks below depend on
        // this and on the wait.
        QApplication::setActiveWindow(&p);
        QVERIFY(QTest::qWaitForWindowActive(&p));
        auto *view = p.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Left);
        QCOMPARE(p.selected().date(), QDate(2024, 5, 14));
        QVERIFY(!item(&p, "quickToday")->property("selectedItem").toBool());
        QVERIFY(item(&p, "quickYesterday")->property("selectedItem").toBool());
        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(!view->hasFocus());
        // Tab must only move the focus, without stepping to the next day as an arrow key would.
        QCOMPARE(p.selected().date(), QDate(2024, 5, 14));
    }

    // On the day the clocks go forward, a time inside the jump still lands on the chosen day.
    void timeSkippedByTheClockChangeStaysOnTheDay_data()
    {
        QTest::addColumn<int>("startHour");
        QTest::addColumn<int>("hourSteps");
        QTest::addColumn<int>("wheelHour");
        // the wheel opens at the moment chosen; turning it does not rebuild the picker
        QTest::newRow("day chosen at 02:30") << 2 << 0 << 3;
        // Starting from 01:30, one step shows 2 on the wheel although 02:30 does not exist that
        // day; only the confirmed value moves to 03:30. In the row above the wheel is built from
        // the already shifted moment and so shows 3.
        QTest::newRow("wheel turned to 02:30") << 1 << 1 << 2;
    }
    void timeSkippedByTheClockChangeStaysOnTheDay()
    {
        QFETCH(int, startHour);
        QFETCH(int, hourSteps);
        QFETCH(int, wheelHour);
        // A null result means TZ was not set at all, which the guard below treats differently from
        // an empty value.
        const QByteArray zone = qgetenv("TZ");
        useZone("Europe/Berlin"); // 31 March 2024: 02:00 becomes 03:00
        // A guard, because a failing check returns early and the zone must still go back.
        // Unsetting comes before useZone, which for null only rereads the environment.
        const auto restore = qScopeGuard([zone] {
            if (zone.isNull())
                qunsetenv("TZ");
            useZone(zone.isNull() ? nullptr : zone.constData());
        });
        QList<QDateTime> got;
        DatePickerWidget::Options o;
        o.showTime = true;
        // On 20 March both start times exist, so the gap is met only when the 31st is chosen.
        o.initialDate = local(2024, 3, 20, startHour, 30);
        o.onConfirm = [&](const QDateTime &d) { got << d; };
        DatePickerWidget p(o);
        p.resize(420, 520);
        p.show();
        // The click below is aimed at a cell's position, so the grid must be laid out and on
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        clickDay(p.findChild<QCalendarWidget *>(QStringLiteral("pickerCalendar")), 31);
        QCOMPARE(p.mode(), DatePickerWidget::Mode::Time);
        // The first wheel found is the hour; value(0) gives null instead of failing when there is
        // none.
        auto *hour = p.findChildren<WheelColumn *>().value(0);
        QVERIFY(hour);
        for (int i = 0; i < hourSteps; ++i) {
            const QPoint c = hour->rect().center();
            // An angle of 120 is one notch of a common mouse wheel; the negative sign turns it
            // towards the user, which raises the hour by one.
            QWheelEvent turn(c, hour->mapToGlobal(c), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(hour, &turn);
        }
        QCOMPARE(hour->value(), wheelHour);
        QTest::mouseClick(item(&p, "pickerConfirm"), Qt::LeftButton);
        QCOMPARE(got.size(), 1);
        QVERIFY(got.first().isValid());
        QCOMPARE(got.first().date(), QDate(2024, 3, 31));
        QCOMPARE(got.first().time(), QTime(3, 30));                   // the hour after the jump
        // Pins the absolute moment too: 03:30 in summer time is two hours ahead of UTC. The same
        // clock reading with the winter offset would be 02:30 UTC.
        QCOMPARE(got.first().toSecsSinceEpoch(), qint64(1711848600)); // 01:30 UTC
    }

    void shortTextsOnSmallPhones()
    {
        QWidget narrow;
        // 375 is the widest parent that still gets the short text; one pixel more, below, gives
        // the full one.
        narrow.resize(375, 700);
        DatePickerWidget::Options o;
        o.showQuickItems = true;
        auto *p = new DatePickerWidget(o, &narrow);
        narrow.show();
        // texts are chosen at build: rebuild through a mode round trip
        p->toggleMode();
        p->toggleMode();
        QCOMPARE(item(p, "quickToday")->text(), QStringLiteral("今"));
        // Only the parent is resized, and the label follows at the next rebuild.
        narrow.resize(376, 700);
        p->toggleMode();
        p->toggleMode();
        QCOMPARE(item(p, "quickToday")->text(), QStringLiteral("今天"));
    }

    void monthChooserYearsAndDisabledMonths()
    {
        ChooseMonthWidget::Options o;
        o.year = 2024;
        o.month = 3;
        ChooseMonthWidget c(o);
        QCOMPARE(c.listedYears().first(), 2026);
        QCOMPARE(c.listedYears().last(), 2000);
        QCOMPARE(c.monthRowCount(), 6);
        // Months are open up to two years after the clock's month: in 2026 May is the last one,
        // while the whole of 2025 is available.
        c.tapYear(2026);
        QVERIFY(c.isMonthEnabled(5));
        QVERIFY(!c.isMonthEnabled(6));
        QCOMPARE(c.selectedMonth(), 0); // no month marked in another year
        c.tapYear(2025);
        QVERIFY(c.isMonthEnabled(12));
        c.tapYear(2024);
        // Looking at other years does not lose the choice; March is marked again on return to its
        // own year.
        QCOMPARE(c.selectedMonth(), 3);

        o.endYear = 2025;
        o.disableLatterMonth = false;
        o.showFullYear = true;
        o.showRangeConfig = true;
        ChooseMonthWidget d(o);
        QCOMPARE(d.listedYears().first(), 2025);
        // The full year and range options bring two more rows to the six of the plain chooser.
        QCOMPARE(d.monthRowCount(), 8);
        d.tapYear(2025);
        QVERIFY(d.isMonthEnabled(12));
        QCOMPARE(d.rangeText(), QStringLiteral("自定义起始日"));
    }

    void monthChoiceClosesThenReportsLater()
    {
        HomeWindow w;
        w.resize(800, 600);
        w.pushPage(new BasePage);
        QList<QPair<int, int>> got;
        auto *c = base::buildChooseMonthSheet(2024, -1, std::nullopt, true, [&](int y, int m) { got.append({y, m}); });
        base::showSheet(&w, c);
        c->tapYear(2022);
        c->selectMonth(7);
        // The sheet is gone as soon as the month is chosen, but the report arrives only once the
        // event loop runs, hence the retrying comparison below.
        QCOMPARE(w.overlayCount(), 0);
        QVERIFY(got.isEmpty());
        QTRY_COMPARE(got, (QList<QPair<int, int>>{{2022, 7}}));

        got.clear();
        c = base::buildChooseMonthSheet(2024, -1, std::nullopt, true, [&](int y, int m) { got.append({y, m}); });
        base::showSheet(&w, c);
        // Month -1 stands for the whole year, here with the year the sheet was opened on.
        QTest::mouseClick(c->findChild<KitButton *>(QStringLiteral("fullYear")), Qt::LeftButton);
        QTRY_COMPARE(got, (QList<QPair<int, int>>{{2024, -1}}));
    }

    void rangeRowShowsTheBooksMonthRange()
    {
        Book book;
        book.config = BookConfig(QStringLiteral("m5"));
        BookManager::instance().currentBook = book;
        ChooseMonthWidget::Options o;
        o.year = 2024;
        o.month = 3;
        o.showRangeConfig = true;
        ChooseMonthWidget c(o);
        QCOMPARE(c.rangeText(), BookConfig::getRangDisplay(book.config, 2024, 3).value_or(QString()));
        // The comparison above would also hold if both sides were empty; this makes sure that a
        // range is really shown.
        QVERIFY(c.rangeText().contains(QLatin1Char('~')));
        book.config = BookConfig(QStringLiteral("y"));
        BookManager::instance().currentBook = book;
        ChooseMonthWidget d(o);
        // With this configuration the row shows the prompt to set a start day instead of a range.
        QCOMPARE(d.rangeText(), QStringLiteral("自定义起始日"));
        BookManager::instance().resetForTest();
    }

    void rangeRowOpensBookEditorWithoutReporting()
    {
        HomeWindow w;
        w.pushPage(new BasePage);
        int opened = 0, reported = 0;
        // The hook outlives this function, while the lambda refers to a local counter, so it must
        // be cleared at the end.
        month_hooks::setBookEditorOpener([&](QWidget *) { ++opened; });
        auto *c = base::buildChooseMonthSheet(2024, 5, std::nullopt, false, [&](int, int) { ++reported; }, true, true);
        base::showSheet(&w, c);
        c->tapRangeRow();
        QCOMPARE(opened, 1);
        QCOMPARE(w.overlayCount(), 0);
        // Reports come late, as the test of month choice shows, so checking at once would prove
        // nothing.
        QTest::qWait(300);
        QCOMPARE(reported, 0);
        month_hooks::setBookEditorOpener({});
    }

    void sliderItems()
    {
        const auto items = MonthSlider::buildItems(QDate(2024, 5, 15));
        // 2024 gives its year entry and five months, 6 in all; the 11 years from 2023 down to 2013
        // give 13 each, 143 more.
        QCOMPARE(items.size(), 149);
        QCOMPARE(items.at(0), (MonthSlider::Period{2024, -1}));
        QCOMPARE(items.at(1), (MonthSlider::Period{2024, 5}));
        QCOMPARE(items.at(6), (MonthSlider::Period{2023, -1}));
        QCOMPARE(items.last(), (MonthSlider::Period{2013, 1}));
        // In January the current year shrinks to two entries, so the previous year starts at index
        // 2.
        QCOMPARE(MonthSlider::buildItems(QDate(2024, 1, 20)).mid(0, 3),
                 (QList<MonthSlider::Period>{{2024, -1}, {2024, 1}, {2023, -1}}));
    }

    void sliderWritesOnlyChanges()
    {
        MonthSlider::Period held{2024, 5};
        int writes = 0;
        // The period is held outside the slider, which reads it through the first function and
        // changes it through the second.
        MonthSlider s([&] { return held; }, [&](const MonthSlider::Period &p) {
            held = p;
            ++writes;
        });
        // Index 1 is the clock's own month, May 2024, equal to the held period, so nothing may be
        // written.
        s.tapItem(1); // already selected
        QCOMPARE(writes, 0);
        s.tapItem(0);
        QCOMPARE(writes, 1);
        QCOMPARE(held, (MonthSlider::Period{2024, -1}));
    }
};

KELORA_WIDGET_TEST_MAIN(TestPickers)
#include "tst_pickers.moc"

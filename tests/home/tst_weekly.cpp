// The home's weekly card: its date ranges (month ends, daylight-saving changes), chart rows,
// the stored choice per book, the bill-event rules, and the card on the phone home with its
// setting sheet, plus screenshots.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "utils/Clock.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/home_page/HomePage.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/home_page/weekly/WeeklyEntryWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"

#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QThread>
#include <ctime>

namespace {
// Freezes the app clock at a local date and hour until the next pin. The factor 1000 turns the
// seconds of homefix::at into the milliseconds the source returns, and the value is captured by
// copy because the lambda outlives this call. init() pins again before the next test or data row.
void pinAt(int y, int m, int d, int hh = 12)
{
    const qint64 ms = homefix::at(y, m, d, hh) * 1000;
    kclock::setSource([ms] { return ms; });
}
QList<double> values(const QList<QVariantMap> &rows)
{
    QList<double> out;
    for (const QVariantMap &r : rows)
        out << r.value(QStringLiteral("value")).toDouble();
    return out;
}
// Gives every bill its own heap copy, so a later change to a test's local Bill reaches the data
// only through update(), which addUpdateRemove depends on.
QList<BillPtr> shared(const QList<Bill> &bills)
{
    QList<BillPtr> out;
    for (const Bill &b : bills)
        out << std::make_shared<Bill>(b);
    return out;
}
void send(const QString &name, const Bill &b) { EventBus::instance().sendEvent(name, QVariant::fromValue(b)); }

// A paint device that keeps where each text is written and how much of it the clip lets show.
class TextRecorder : public QPaintDevice {
public:
    // rect is the full box of the text and shown is the part inside the clip. The two are equal
    // when nothing is cut off.
    struct Text {
        QString text;
        QRectF rect;
        QRectF shown;
    };
    explicit TextRecorder(QSize size) : m_size(size), m_engine(this) {}
    QList<Text> texts;
    // QPaintDevice declares this const but wants a non-const engine, which is why m_engine is
    // mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Millimetres at 96 dpi in integer arithmetic, px * 25.4 / 96: a width of 400 gives
            // 101600 / 960 = 105.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled ratio is a fixed-point number, so a ratio of 1 is reported as the scale
            // itself.
            return int(devicePixelRatioFScale());
        default:
            // Covers the logical and physical dpi queries. It has to agree with the 96 dpi behind
            // the millimetre sizes, since fonts are sized from it.
            return 96;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating effects, so text arrives at
        // drawTextItem as text. Only the owner's address is stored here, as the owner is still
        // under construction.
        explicit Engine(TextRecorder *owner) : QPaintEngine(QPaintEngine::AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        // Shapes are dropped because only text is examined. The base class breaks lines,
        // rectangles and ellipses down into paths or polygons, so they end here too.
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            // p lies on the baseline, so the box starts one ascent above it. With y 100, ascent 12
            // and descent 3 it spans 88 to 103.
            const QRectF rect(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            QRectF shown = rect;
            // Without a clip clipBoundingRect() is empty, and intersecting with it would report
            // fully visible text as hidden.
            if (painter()->hasClipping())
                shown &= painter()->clipBoundingRect();
            m_owner->texts << Text{item.text(), rect, shown};
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder *m_owner;
    };
    QSize m_size;
    mutable Engine m_engine;
};
} // namespace

// The list the phone home shows (a page built before it had a window may have held another
// one for a moment).
static MainBillListForMobile *shownList(HomeWindow *w)
{
    // isVisibleTo(w) asks whether the list would show if w did, so a list on a covered or hidden
    // page is passed over. Callers must handle the null result.
    for (auto *l : w->findChildren<MainBillListForMobile *>())
        if (l->isVisibleTo(w))
            return l;
    return nullptr;
}

// The phone home over a seeded month, its list loaded and its weekly card counted.
static void openPhoneHome(HomeWindow *&w, QPointer<MainBillListForMobile> &list)
{
    // The bills are stored before the page is built, so its first load already finds them. A
    // failed check here returns only from this helper, so callers must test
    // QTest::currentTestFailed() before using w or list.
    homefix::seedMonth();
    w = shots::window(400, 820, false);
    w->pushPage(new HomePage);
    list = shownList(w);
    QVERIFY(list);
    // The event loop runs while waiting and may destroy the list. The QPointer then turns null and
    // the check fails instead of reading a dead object.
    QTRY_VERIFY(list && list->isLoaded());
    QTRY_COMPARE(weeklyEntryDataProvider()->state(), WeeklyEntryDataHolder::Done);
}

// The parameter notifier, the data holder and the stored choices are shared by all tests, so
// init() puts them back to a known start. An entry value holds both range and figure: 1, 12 and 13
// are the calendar week's spending, income and balance, 2, 22 and 23 the same for the last seven
// days, and -1 hides the card.
class TestWeekly : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A zone with daylight saving: 31 March and 27 October 2024 are change days.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read the TZ value just set rather than keep a zone it loaded
        // earlier.
        tzset();
        KV::init();
        S::loadName(QStringLiteral("zh"));
    }

    // Runs before every test function and every data row, so a date pinned by one row does not
    // leak into the next.
    void init()
    {
        homefix::pinClock();
        homefix::freshSession(true);
        // Every month request fails with code -1, so the lists can show only what a test put in
        // the local database.
        month_list_api::setFetcherForTest([](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
            co_return APIResult<MonthBillList>(std::nullopt, -1);
        });
        weeklyEntryFailLoadsForTest(QString());
        // Some tests end with the card hidden for book -1. The choice goes back to 1 before the
        // parameters are rebuilt, so that they start from it.
        WeeklyEntryHelper::setWeeklyEntry(-1, 1);
        weeklyEntryParamProvider()->rebuild();
    }
    // Runs after a failed test as well, which is why the language that chartRows switches is
    // restored here and not at the end of that test.
    void cleanup()
    {
        month_list_api::setFetcherForTest({});
        S::loadName(QStringLiteral("zh"));
    }

    void dateRange_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("value");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        const QDate mon(2024, 5, 20);
        // Today is Wednesday 22 May, and all three week values must give Monday 20 to Sunday 26
        // May, whichever figure they show.
        for (int v : {1, 12, 13})
            QTest::addRow("week_%d", v) << mon.addDays(2) << v << mon << mon.addDays(6);
        // The last seven days include today: from Wednesday 22 May the range goes back six days to
        // 16 May.
        for (int v : {2, 22, 23})
            QTest::addRow("latest7_%d", v) << mon.addDays(2) << v << mon.addDays(-4) << mon.addDays(2);
        QTest::newRow("week_over_month_end") << QDate(2024, 5, 30) << 1 << QDate(2024, 5, 27) << QDate(2024, 6, 2);
        QTest::newRow("latest7_over_month_end") << QDate(2024, 6, 2) << 22 << QDate(2024, 5, 27) << QDate(2024, 6, 2);
        QTest::newRow("latest7_over_year_end") << QDate(2025, 1, 3) << 2 << QDate(2024, 12, 28) << QDate(2025, 1, 3);
        // This Sunday has 23 hours. Adding 7 * 24 hours to Monday's midnight would end at 01:00 on
        // 1 April, so the range must be counted in calendar days.
        QTest::newRow("week_spring_forward") << QDate(2024, 3, 31) << 1 << QDate(2024, 3, 25) << QDate(2024, 3, 31);
        QTest::newRow("latest7_fall_back") << QDate(2024, 10, 27) << 2 << QDate(2024, 10, 21) << QDate(2024, 10, 27);
        QTest::newRow("latest7_after_fall_back") << QDate(2024, 10, 28) << 23 << QDate(2024, 10, 22) << QDate(2024, 10, 28);
        // This Sunday has 25 hours. Seven times 24 hours from Monday's midnight, less a second,
        // would stop at 22:59:59 instead of 23:59:59.
        QTest::newRow("week_fall_back") << QDate(2024, 10, 27) << 13 << QDate(2024, 10, 21) << QDate(2024, 10, 27);
        // Invalid dates stand for "no range". Both -1 and a value outside the six known ones must
        // give none.
        QTest::newRow("hidden") << mon << -1 << QDate() << QDate();
        QTest::newRow("unknown") << mon << 3 << QDate() << QDate();
    }
    void dateRange()
    {
        QFETCH(QDate, today);
        QFETCH(int, value);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // One in the morning lies before the clock change on both change days, so now and the end
        // of the day have different UTC offsets.
        pinAt(today.year(), today.month(), today.day(), 1);
        const auto range = WeeklyEntryHelper::getWeeklyDateRange(value);
        QCOMPARE(range.has_value(), first.isValid());
        if (!range)
            return;
        QCOMPARE(range->first, QDateTime(first, QTime(0, 0, 0)));
        // The end is inclusive, the last second of the last day, not the following midnight.
        QCOMPARE(range->second, QDateTime(last, QTime(23, 59, 59)));
        // Seven rows, one per calendar day, Monday first in the names.
        const QList<QVariantMap> rows = WeeklyEntryHelper::processData(value, RangeBillListDay());
        // No bills were passed in, yet each day still gets a row with value 0.
        QCOMPARE(rows.size(), 7);
        static const QStringList names{"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
        for (int j = 0; j < 7; ++j) {
            QCOMPARE(rows[j].value(QStringLiteral("index")).toInt(), j);
            // Qt counts Monday as 1, hence the -1. For latest7_over_year_end the first day, 28
            // December 2024, is a Saturday (6), so row 0 must read names[5].
            QCOMPARE(rows[j].value(QStringLiteral("day")).toString(), names.at(first.addDays(j).dayOfWeek() - 1));
            QCOMPARE(rows[j].value(QStringLiteral("value")).toDouble(), 0.0);
        }
    }

    void chartRows_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<double>>("expected");
        // This week is 20..26 May; the last seven days 14..20 May.
        QTest::newRow("week_spend") << 1 << "spend" << QList<double>{30, 0, 10, 0, 0, 0, 0};
        QTest::newRow("week_income") << 12 << "income" << QList<double>{50, 0, 0, 0, 0, 0, 0};
        // Balance is income minus spending per day: Monday gives 50 - 30 = 20 and Wednesday 0 - 10
        // = -10.
        QTest::newRow("week_balance") << 13 << "balance" << QList<double>{20, 0, -10, 0, 0, 0, 0};
        // Row 0 is 14 May, so the bill of 15 May falls on row 1 and today's on row 6. The bill of
        // 22 May lies after the range and is left out.
        QTest::newRow("latest7_spend") << 2 << "spend" << QList<double>{0, 5, 0, 0, 0, 0, 30};
        QTest::newRow("latest7_income") << 22 << "income" << QList<double>{0, 0, 0, 0, 0, 0, 50};
        QTest::newRow("latest7_balance") << 23 << "balance" << QList<double>{0, -5, 0, 0, 0, 0, 20};
    }
    void chartRows()
    {
        QFETCH(int, value);
        QFETCH(QString, type);
        QFETCH(QList<double>, expected);
        S::loadName(QStringLiteral("en")); // the day names stay Chinese
        WeeklyEntryData data;
        // The bills are deliberately out of date order, and each range has one outside it: 15 May
        // for the week, 22 May for the last seven days.
        data.refresh(value, shared({homefix::bill(1, 0, 10, homefix::at(2024, 5, 22, 9)),
                                    homefix::bill(2, 0, 30, homefix::at(2024, 5, 20, 8)),
                                    homefix::bill(3, 1, 50, homefix::at(2024, 5, 20, 9)),
                                    homefix::bill(4, 0, 5, homefix::at(2024, 5, 15, 23))}));
        QCOMPARE(data.entry, value);
        QCOMPARE(values(data.chartRows), expected);
        for (const QVariantMap &r : data.chartRows)
            QCOMPARE(r.value(QStringLiteral("type")).toString(), type);
        // 20 May 2024 is a Monday. It opens the calendar week but closes the last seven days,
        // which therefore start on a Tuesday.
        const bool week = value == 1 || value == 12 || value == 13;
        QCOMPARE(data.chartRows.first().value(QStringLiteral("day")).toString(), QString::fromUtf8(week ? "周一" : "周二"));
        QCOMPARE(data.chartRows.last().value(QStringLiteral("day")).toString(), QString::fromUtf8(week ? "周日" : "周一"));
    }

    // The largest amounts are written whole above (or under) their bars, inside the chart, at
    // the first day as at the last, on a phone's card.
    void longValueLabelsStayWhole_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("mondayType");
        QTest::addColumn<int>("sundayType");
        QTest::newRow("spend") << 1 << 0 << 0;
        QTest::newRow("income") << 12 << 1 << 1;
        QTest::newRow("balance") << 13 << 0 << 1; // under the bar on Monday, above it on Sunday
    }
    void longValueLabelsStayWhole()
    {
        QFETCH(int, value);
        QFETCH(int, mondayType);
        QFETCH(int, sundayType);
        WeeklyEntryData data;
        // The two outer days carry the amounts because a label centred on the first or last bar is
        // the one that could run past the chart's edge.
        data.refresh(value, shared({homefix::bill(1, mondayType, 99999999.99, homefix::at(2024, 5, 20, 9)),
                                    homefix::bill(2, sundayType, 99999999.99, homefix::at(2024, 5, 26, 9))}));
        // The chart of a 400 px phone's card: 12 px list margins, 16 px padding.
        const QRectF chart(28, 80, 344, 344 * 3 / 8);
        TextRecorder recorder(QSize(400, 300));
        {
            QPainter p(&recorder);
            // The inner scope ends the painter before the recorded texts are read.
            WeeklyChartWidget::paintChart(p, chart, data);
        }
        int labels = 0;
        for (const TextRecorder::Text &t : recorder.texts) {
            // Day names all start with this character and are skipped, so what remains are the
            // value labels.
            if (t.text.startsWith(QStringLiteral("周")))
                continue;
            ++labels;
            const QString where = QStringLiteral("%1 at %2,%3 %4 wide, shown %5 wide")
                                      .arg(t.text)
                                      .arg(t.rect.x())
                                      .arg(t.rect.y())
                                      .arg(t.rect.width())
                                      .arg(t.shown.width());
            // The first check catches a label laid out beyond the chart, the second one that is
            // inside but cut by a clip.
            QVERIFY2(chart.contains(t.rect), qPrintable(where));
            QVERIFY2(t.shown == t.rect, qPrintable(where));
        }
        // One label per day, the five days without bills included. This also keeps the loop above
        // from passing with no labels at all.
        QCOMPARE(labels, 7);
        if (const QString folder = testenv::screenshotDir(); !folder.isEmpty()) {
            QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
            picture.fill(AppTheme::current().cardColor);
            QPainter p(&picture);
            WeeklyChartWidget::paintChart(p, chart, data);
            // The painter must let go of the image before it is saved.
            p.end();
            QVERIFY(picture.save(folder + QStringLiteral("/home_weekly_long_values_%1.png").arg(value)));
        }
    }

    void chartRowsOverFallBack()
    {
        // The week of 21..27 October 2024 has a 25-hour Sunday: still seven rows, the Sunday
        // bill on the last one.
        pinAt(2024, 10, 27);
        WeeklyEntryData data;
        // The Sunday bill comes 168.5 hours after Monday's midnight. Dividing by 24 hours would
        // give row 7, one past the end, so the row has to come from the calendar date.
        data.refresh(1, shared({homefix::bill(1, 0, 7, homefix::at(2024, 10, 21, 0, 30)),
                                homefix::bill(2, 0, 9, homefix::at(2024, 10, 27, 23, 30))}));
        QCOMPARE(values(data.chartRows), (QList<double>{7, 0, 0, 0, 0, 0, 9}));
        // The range in use is that of the last refresh(). The final minute of the long Sunday is
        // inside and Monday's midnight is already out.
        QVERIFY(data._inRange(homefix::bill(3, 0, 1, homefix::at(2024, 10, 27, 23, 59))));
        QVERIFY(!data._inRange(homefix::bill(3, 0, 1, homefix::at(2024, 10, 28, 0, 0))));
    }

    void storedChoicePerBook()
    {
        // Book 7 has nothing stored yet, so the default 1 is returned.
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(7), 1);
        WeeklyEntryHelper::setWeeklyEntry(7, 22);
        // The first -1 is the book and the second is the hidden choice. Hiding the card there must
        // leave book 7 at 22 and book 8 at the default.
        WeeklyEntryHelper::setWeeklyEntry(-1, -1);
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(7), 22);
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(-1), -1);
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(8), 1);
        // Pins the stored key, the book's number at its end. Changing that format would lose the
        // choices users have already saved.
        QCOMPARE(KV::getUserInt(QStringLiteral("main_week_entry_7")), std::optional<qint64>(22));
    }

    // The return value says whether the bill concerned this range. update() and remove() recount
    // the chart rows at once, while add() only extends the bill list and leaves the rows to a
    // reload.
    void addUpdateRemove()
    {
        WeeklyEntryData data;
        Bill today = homefix::bill(1, 0, 10, homefix::at(2024, 5, 20, 9));
        data.refresh(1, shared({today}));
        QCOMPARE(values(data.chartRows).first(), 10.0);

        QVERIFY(!data.add(homefix::bill(2, 0, 5, homefix::at(2024, 4, 20))));   // last month
        QVERIFY(data.add(homefix::bill(3, 0, 5, homefix::at(2024, 5, 26, 23)))); // Sunday night
        QCOMPARE(data.dayList.billList.size(), 2);
        QCOMPARE(values(data.chartRows).last(), 0.0); // the owner reloads

        // A bill outside the list is not added by an edit, even into the range.
        QVERIFY(!data.update(homefix::bill(2, 0, 5, homefix::at(2024, 5, 21))));
        // Only the local copy changes here. The listed bill keeps 10 until update() replaces it.
        today.money = 40;
        QVERIFY(data.update(today));
        QCOMPARE(values(data.chartRows).first(), 40.0);

        QVERIFY(data.remove(today));
        QCOMPARE(values(data.chartRows).first(), 0.0);
        // The bill is already gone, so a repeated removal must report that nothing changed.
        QVERIFY(!data.remove(today));
    }

    void paramsFollowHomeMonth()
    {
        WeeklyEntryHelper::setWeeklyEntry(-1, 12);
        WeeklyEntryStatNotifier *n = weeklyEntryParamProvider();
        home_page::resetMonth(); // reported as a change even to the same month

        QCOMPARE(n->params().entry, 12);
        n->refresh();
        // refresh() raises the counter while the entry stays the same, which makes the parameters
        // differ and so asks for a reload.
        QCOMPARE(n->params().counter, 1);
        // Choosing the type already in use is no change, so the counter stays at 1.
        n->refreshType(12);
        QCOMPARE(n->params().counter, 1);
        n->refreshType(2);
        QCOMPARE(n->params().entry, 2);
        // Last month: hidden whatever the stored choice; back to this month: the stored choice.
        home_page::homeTimeProvider()->setMonthFilter(2024, 4);
        QCOMPARE(n->params().entry, -1);
        // A month change builds new parameters, so the count starts again at 0.
        QCOMPARE(n->params().counter, 0);
        home_page::homeTimeProvider()->setMonthFilter(2024, 5);
        // The result is 12 and not 2: refreshType(2) changed the live parameters only, and coming
        // back to this month reads the stored choice.
        QCOMPARE(n->params().entry, 12);
    }

    void loadsFromDatabaseAndFails()
    {
        homefix::seedMonth();
        WeeklyEntryDataHolder *holder = weeklyEntryDataProvider();
        weeklyEntryParamProvider()->refresh();
        // The state turns to Loading within the refresh() call itself, before the event loop runs.
        QCOMPARE(holder->state(), WeeklyEntryDataHolder::Loading);
        QTRY_COMPARE(holder->state(), WeeklyEntryDataHolder::Done);
        QVERIFY(holder->data());
        // Oldest first as read, and only this week's bills (the 20th of May).
        for (const BillPtr &b : holder->data()->dayList.billList)
            QVERIFY(QDateTime::fromSecsSinceEpoch(*b->time).date() >= QDate(2024, 5, 20));
        QVERIFY(!holder->data()->dayList.billList.isEmpty());
        QVERIFY(WeeklyEntryWidget::totalLine().startsWith(QStringLiteral("共计 ")));

        // The error stays in force for later loads until it is cleared below.
        weeklyEntryFailLoadsForTest(QStringLiteral("disk I/O error"));
        weeklyEntryParamProvider()->refresh();
        QTRY_COMPARE(holder->state(), WeeklyEntryDataHolder::Failed);
        QCOMPARE(holder->error(), QStringLiteral("disk I/O error"));
        // After a failure the total is blank, so the earlier load's figure is not shown as if it
        // were current.
        QCOMPARE(WeeklyEntryWidget::totalLine(), QString());
        weeklyEntryFailLoadsForTest(QString());
        weeklyEntryParamProvider()->refresh();
        QTRY_COMPARE(holder->state(), WeeklyEntryDataHolder::Done);

        // Hidden: no data at all.
        weeklyEntryParamProvider()->refreshType(-1);
        QTRY_COMPARE(holder->state(), WeeklyEntryDataHolder::Done);
        // Done does not promise data: a hidden card also ends in Done, with a null pointer. Code
        // that reads data() must check for it.
        QVERIFY(!holder->data());
    }

    // The home's frames never wait for the card: its days are read on another thread, and a
    // reload asked for while one runs keeps only the newest result.
    void readsOffTheGuiThread()
    {
        homefix::seedMonth();
        QList<QThread *> readers;
        TableAccess::setStatementObserver([&](const QString &sql, const QVariantList &) {
            // The ascending order by time picks out the card's own read among the statements that
            // touch the bill table.
            if (sql.contains(QLatin1String("FROM user_bill")) && sql.contains(QLatin1String("time ASC")))
                readers << QThread::currentThread();
        });
        WeeklyEntryDataHolder *holder = weeklyEntryDataProvider();
        weeklyEntryParamProvider()->refresh();
        // Asked for before the first read can deliver its result, so the holder must end with
        // entry 13 and not the older 1.
        weeklyEntryParamProvider()->refreshType(13);
        QTRY_COMPARE(holder->state(), WeeklyEntryDataHolder::Done);
        // The observer refers to the local list, so it is removed before that list is read and
        // goes out of scope.
        TableAccess::setStatementObserver({});
        QVERIFY(!readers.isEmpty());
        for (QThread *t : readers)
            QVERIFY(t != QThread::currentThread());
        QVERIFY(holder->data());
        QCOMPARE(holder->data()->entry, 13);
        QVERIFY(WeeklyEntryWidget::totalLine().startsWith(QStringLiteral("共计 ")));
    }

    void sheetChoices_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("figure");
        // Each row is the value, the range segment (0 hide, 1 week, 2 last seven days) and the
        // figure segment (0 spending, 1 income, 2 balance). So 23 opens as 2, 2, and the unknown 7
        // opens as hidden.
        const int table[][3] = {{1, 1, 0}, {2, 2, 0}, {12, 1, 1}, {13, 1, 2}, {22, 2, 1}, {23, 2, 2}, {-1, 0, 0}, {7, 0, 0}};
        for (const auto &r : table)
            QTest::addRow("%d", r[0]) << r[0] << r[1] << r[2];
    }
    void sheetChoices()
    {
        QFETCH(int, value);
        QFETCH(int, range);
        QFETCH(int, figure);
        // No row expects 0, so a Confirm that never calls back fails the comparison.
        int confirmed = 0;
        WeeklyEntrySettingSheet sheet(value, [&](int v) { confirmed = v; });
        QCOMPARE(sheet.rangeChoice(), range);
        QCOMPARE(sheet.figureChoice(), figure);
        sheet.findChild<KitButton *>(QStringLiteral("weeklyConfirm"))->click();
        // An unknown value is not passed back: it was shown as hidden, so confirming gives -1.
        QCOMPARE(confirmed, value == 7 ? -1 : value);
    }

    void phoneHomeCard()
    {
        HomeWindow *w = nullptr;
        QPointer<MainBillListForMobile> list;
        openPhoneHome(w, list);
        if (QTest::currentTestFailed())
            return;
        const int row = list->headerKinds().indexOf(mobile_header::Weekly);
        QVERIFY(row >= 0);
        BillListView *view = list->listView();
        QTRY_VERIFY(view->rowTop(row + 1) - view->rowTop(row) > 100);
        // The card's changes move the rows below it as a full layout would place them.
        const auto placedAsInFull = [view] {
            // The position of the last row and the total height are read before relayout(),
            // because they hold the sum of all step-by-step shifts. Any error in moving the rows
            // shows up as a difference afterwards.
            const int last = view->model()->size() - 1;
            const int top = view->rowTop(last);
            const int height = view->contentHeight();
            view->relayout();
            return top == view->rowTop(last) && height == view->contentHeight();
        };
        QVERIFY(placedAsInFull());
        const QString before = WeeklyEntryWidget::totalLine();
        QVERIFY(before.startsWith(QStringLiteral("共计 ")));

        // A bill of today reloads the card.
        BillDao().saveAll(QList<Bill>{homefix::bill(2001, 0, 1000, homefix::at(2024, 5, 20, 13))});
        send(QStringLiteral("bill.add"), homefix::bill(2001, 0, 1000, homefix::at(2024, 5, 20, 13)));
        QTRY_VERIFY(WeeklyEntryWidget::totalLine() != before);

        // The three dots open the sheet; choose income and confirm.
        const QRect rowRect(12, view->rowTop(row), view->canvas()->width() - 24, 0);
        // The button's rectangle is worked out for a card whose top is at 0, so the row's real top
        // is added when clicking. The 12 on each side is the list margin.
        const QPoint more = WeeklyEntryWidget::moreRect(QRect(12, 0, rowRect.width(), 0)).center();
        QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, QPoint(more.x(), view->rowTop(row) + more.y()));
        auto *sheet = w->findChild<WeeklyEntrySettingSheet *>();
        QVERIFY(sheet);
        QTest::qWait(300);
        shots::save(w, testenv::screenshotDir(), QStringLiteral("home_weekly_sheet_400_light"));
        auto *figure = sheet->findChild<SwitchButton *>(QStringLiteral("weeklyFigureSwitch"));
        QTest::mouseClick(figure, Qt::LeftButton, {}, figure->segmentRect(1).center());
        QCOMPARE(sheet->figureChoice(), 1);
        QCOMPARE(weeklyEntryParamProvider()->params().entry, 1); // nothing changes before Confirm
        sheet->findChild<KitButton *>(QStringLiteral("weeklyConfirm"))->click();
        // The week range kept from before plus the income figure make 12. Confirm changes both the
        // live parameters and the stored choice.
        QCOMPARE(weeklyEntryParamProvider()->params().entry, 12);
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(-1), 12);
        QTRY_COMPARE(weeklyEntryDataProvider()->state(), WeeklyEntryDataHolder::Done);
        QCOMPARE(weeklyEntryDataProvider()->data()->chartRows.first().value(QStringLiteral("type")).toString(),
                 QStringLiteral("income"));
        // The closed sheet goes away only once events run. Waiting for that also makes sure the
        // next findChild() returns the newly opened sheet.
        QTRY_VERIFY(!w->findChild<WeeklyEntrySettingSheet *>());

        // Hide it through the sheet.
        QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, QPoint(more.x(), view->rowTop(row) + more.y()));
        sheet = w->findChild<WeeklyEntrySettingSheet *>();
        QVERIFY(sheet);
        auto *range = sheet->findChild<SwitchButton *>(QStringLiteral("weeklyRangeSwitch"));
        QTest::mouseClick(range, Qt::LeftButton, {}, range->segmentRect(0).center());
        QCOMPARE(sheet->rangeChoice(), 0);
        // The figure switch is hidden, not deleted, so it can still be found by name.
        QVERIFY(!sheet->findChild<SwitchButton *>(QStringLiteral("weeklyFigureSwitch"))->isVisible());
        QVERIFY(sheet->findChild<QLabel *>()); // the hint replaces the figure row
        QTest::qWait(300);
        QVERIFY(shots::save(w, testenv::screenshotDir(), QStringLiteral("home_weekly_sheet_hide_400_light")));
        sheet->findChild<KitButton *>(QStringLiteral("weeklyConfirm"))->click();
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(-1), -1);
        // Hiding does not remove the header row: it keeps its index and shrinks to height 0, so
        // the rows after it keep theirs.
        QTRY_COMPARE(view->rowTop(row + 1) - view->rowTop(row), 0);
        QVERIFY(placedAsInFull());
        delete w;
    }

    // A change announced only as a reload of the local month (a reimbursement, an import, a
    // cleared book) reaches the card as it reaches the month.
    void localMonthReloadReloadsTheCard()
    {
        HomeWindow *w = nullptr;
        QPointer<MainBillListForMobile> list;
        openPhoneHome(w, list);
        if (QTest::currentTestFailed())
            return;
        const QString before = WeeklyEntryWidget::totalLine();
        QVERIFY(before.startsWith(QStringLiteral("共计 ")));
        // Saving through the DAO alone is followed by no bill.add event here, so the reload can
        // come only from the event sent below.
        BillDao().saveAll(QList<Bill>{homefix::bill(2002, 0, 20, homefix::at(2024, 5, 20, 13))});
        EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
        QTRY_VERIFY(WeeklyEntryWidget::totalLine() != before);
        QTRY_COMPARE(weeklyEntryDataProvider()->state(), WeeklyEntryDataHolder::Done);
        delete w;
    }

    void screenshots_data() { shots::addWidthThemeRows({400, 800}); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        homefix::seedMonth();
        // These bills fall on Tuesday and Wednesday, after the pinned Monday, so the chart shows
        // several bars. For value 13 Tuesday gives -86 and Wednesday 300, one bar on each side of
        // the axis.
        BillDao().saveAll(QList<Bill>{homefix::bill(2101, 0, 86, homefix::at(2024, 5, 21, 9)),
                                      homefix::bill(2102, 1, 300, homefix::at(2024, 5, 22, 9))});
        for (int v : {1, 13}) {
            WeeklyEntryHelper::setWeeklyEntry(-1, v);
            // Reports a month change even though the month is the same, which makes the parameters
            // pick up the choice stored just above before the page is built.
            home_page::resetMonth();
            HomeWindow *w = shots::window(width, 820, dark);
            w->pushPage(new HomePage);
            QTest::qWait(400);
            QVERIFY(shots::save(w, testenv::screenshotDir(),
                                QStringLiteral("home_weekly_%1").arg(v) + shots::suffix(width, dark)));
            delete w;
        }
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a .cpp file
// and not in a header.
KELORA_WIDGET_TEST_MAIN(TestWeekly)
#include "tst_weekly.moc"

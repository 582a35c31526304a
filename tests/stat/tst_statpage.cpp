// The statistics page and the category statistics page driven as a person would, offscreen, over
// a fixture month; renders both at phone, tablet and desktop widths, light and dark.
#include "book/BookManager.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "core/stat/StatFigures.h"
#include "currency/CurrencyHelper.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/baoxiao/BxPages.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/Decorations.h"
#include "ui/stat/BillStatPage.h"
#include "ui/stat/CategoryStatPage.h"
#include "ui/stat/FilterPanels.h"
#include "ui/stat/StatCards.h"
#include "ui/stat/StatCharts.h"
#include "ui/stat/StatModule.h"
#include "ui/stat/StatSheets.h"
#include "ui/stat/StatTopItemsWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/RefreshControls.h"
#include "utils/DatePickerSeam.h"
#include "utils/date_utils.h"

#include <QAbstractButton>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QResizeEvent>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using testui::findShown;
using testui::tap;

// A tap on the i-th item of a switch.
void tapSegment(SwitchButton *sw, int i)
{
    QVERIFY(sw);
    QTest::mouseClick(sw, Qt::LeftButton, {}, sw->segmentRect(i).center());
    QCoreApplication::processEvents();
}

QString withoutMarks(QString s)
{
    return s.remove(QChar(0x200B));
}

// A chart built for a phone-wide host, shown and laid out.
QChart *shownChart(QWidget *host, QWidget *chart)
{
    auto *view = qobject_cast<QChartView *>(chart);
    if (!view)
        return nullptr;
    view->setParent(host);
    view->resize(host->width(), view->heightForWidth(host->width()));
    host->show();
    view->show();
    QCoreApplication::processEvents();
    return view->chart();
}

// The texts drawn inside a chart's plot area (the axes' labels lie outside it).
QStringList drawnValueTexts(QChart *chart)
{
    QStringList out;
    for (QGraphicsItem *item : chart->scene()->items()) {
        if (!item->isVisible())
            continue;
        QString text;
        if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            text = simple->text();
        else if (auto *rich = dynamic_cast<QGraphicsTextItem *>(item))
            text = rich->toPlainText();
        text = withoutMarks(text).trimmed();
        if (!text.isEmpty() && chart->plotArea().contains(item->sceneBoundingRect().center()))
            out << text;
    }
    return out;
}

// The month names under a chart's plot: whole ("10月", not "1..."), 12 px in the given weight,
// the first one shown and no two shown ones overlapping.
void checkMonthNames(QChart *chart, QFont::Weight weight)
{
    QList<QGraphicsSimpleTextItem *> names;
    for (QGraphicsItem *item : chart->scene()->items())
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            if (text->sceneBoundingRect().top() >= chart->plotArea().bottom())
                names << text;
    std::sort(names.begin(), names.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    QStringList texts;
    qreal lastRight = -1;
    for (QGraphicsSimpleTextItem *name : names) {
        texts << name->text();
        QCOMPARE(name->font().pixelSize(), 12);
        QCOMPARE(name->font().weight(), weight);
        if (name->isVisible()) {
            QVERIFY(name->sceneBoundingRect().left() > lastRight);
            lastRight = name->sceneBoundingRect().right();
        }
    }
    QStringList monthNames;
    for (int m = 1; m <= 12; ++m)
        monthNames << QString::number(m) + QStringLiteral("月");
    QCOMPARE(texts, monthNames);
    QVERIFY(names.first()->isVisible());
}

// The texts shown under a chart's plot, whoever draws them, from left to right.
QStringList textsUnderThePlot(QChart *chart)
{
    QList<QPair<qreal, QString>> found;
    for (QGraphicsItem *item : chart->scene()->items()) {
        if (!item->isVisible() ||
            item->sceneBoundingRect().top() < chart->mapToScene(chart->plotArea()).boundingRect().bottom())
            continue;
        QString text;
        if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            text = simple->text();
        else if (auto *rich = dynamic_cast<QGraphicsTextItem *>(item))
            text = rich->toPlainText();
        text = withoutMarks(text).trimmed();
        if (!text.isEmpty())
            found << qMakePair(item->sceneBoundingRect().left(), text);
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto &f : found)
        out << f.second;
    return out;
}

// The colour each bar series draws its rod of the index in: that of the series' set with a
// value there (the selected colour while the rod is selected); invalid when none has one.
QList<QColor> rodColours(QChart *chart, int index)
{
    QList<QColor> out;
    for (QAbstractSeries *series : chart->series()) {
        auto *bars = qobject_cast<QAbstractBarSeries *>(series);
        if (!bars)
            continue;
        QColor c;
        for (QBarSet *set : bars->barSets())
            if (set->at(index) > 0) {
                c = set->isBarSelected(index) ? set->selectedColor() : set->color();
                break;
            }
        out << c;
    }
    return out;
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString shownTooltip()
{
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}
} // namespace

class TestStatPage : public QObject {
    Q_OBJECT
    QString dir;
    std::optional<Category> m_firstCategory;


private slots:
    void initTestCase()
    {
        homefix::initProcess();
        kit_anim::setEnabledForTest(false);
        stat_module::install();
        dir = testenv::screenshotDir();
    }
    void init()
    {
        homefix::freshStatSession(false);
        QSet<qint64> stored;
        QVERIFY(homefix::seedMonthWithCategories(&stored));
        // The smallest id: a set's order changes from run to run.
        m_firstCategory = CategoryDao().findById(*std::min_element(stored.begin(), stored.end()));
    }

    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("phone") << 400 << true;
        QTest::newRow("tablet") << 800 << false;
        QTest::newRow("desktop") << 1280 << false;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        HomeWindow *w = shots::window(width, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QCOMPARE(page->isNarrow(), narrow);
        QVERIFY(findShown(page, QStringLiteral("statTopItems")));
        QCOMPARE(bool(findShown(page, QStringLiteral("statFilterButton"))), narrow);
        QWidget *wide = findShown(page, QStringLiteral("statFilterListWide"));
        QCOMPARE(bool(wide), !narrow);
        if (wide) {
            QVERIFY(findShown(wide, QStringLiteral("statFilterTimePanel")));
            QVERIFY(findShown(wide, QStringLiteral("timeChip0")));
            QVERIFY(findShown(wide, QStringLiteral("statFilterBookList")));
        }
        QVERIFY(findShown(page, QStringLiteral("dailyChartCard")));
        // The category card and its rows follow the figures in the next turn.
        QTRY_VERIFY(findShown(page, QStringLiteral("categoryPieCard")));
        QTRY_VERIFY(findShown(page, QStringLiteral("categoryStatRow")));
        delete w;
    }

    // Wide: a quick time chip applies at once; the custom range applies on its confirm chip.
    void wideTimeChipsAndCustomRange()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        const int before = page->filters()->refreshCount;
        tap(findShown<QAbstractButton>(page, QStringLiteral("timeChip2")));  // this year
        QVERIFY(page->filters()->date.isYearFilter());
        QCOMPARE(page->filters()->refreshCount, before + 1);
        QTRY_VERIFY(findShown(page, QStringLiteral("monthChartCard")));
        auto *list = page->findChild<BillStatFilterList *>(QStringLiteral("statFilterListWide"));
        QVERIFY(list);
        list->panelFilter().setTimeRangeFilter(QDateTime(QDate(2024, 5, 1), QTime()), QDateTime(QDate(2024, 5, 15), QTime()),
                                               false);
        list->rebuild();
        QTRY_VERIFY(findShown(page, QStringLiteral("customConfirm")));
        tap(findShown<QAbstractButton>(page, QStringLiteral("customConfirm")));
        QVERIFY(page->filters()->date.start && page->filters()->date.end);
        QCOMPARE(page->filters()->date.start->date(), QDate(2024, 5, 1));
        QTRY_VERIFY(findShown(page, QStringLiteral("dailyChartCard")));
        delete w;
    }

    // Custom dates picked on the chips: a start later in the day than the end on the same day
    // (or an end earlier in the day than the start) keeps the other date; only a later or an
    // earlier day clears it.
    void customRangeComparesDays_data()
    {
        QTest::addColumn<bool>("endFirst");
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("second");
        QTest::addColumn<bool>("kept");
        const QDate day(2024, 5, 10);
        QTest::newRow("start later in the same day")
            << true << QDateTime(day, QTime(9, 0)) << QDateTime(day, QTime(18, 0)) << true;
        QTest::newRow("end earlier in the same day")
            << false << QDateTime(day, QTime(18, 0)) << QDateTime(day, QTime(9, 0)) << true;
        QTest::newRow("start a day after the end")
            << true << QDateTime(day, QTime(18, 0)) << QDateTime(day.addDays(1), QTime(9, 0)) << false;
        QTest::newRow("end a day before the start")
            << false << QDateTime(day, QTime(9, 0)) << QDateTime(day.addDays(-1), QTime(18, 0)) << false;
    }
    void customRangeComparesDays()
    {
        QFETCH(bool, endFirst);
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, second);
        QFETCH(bool, kept);
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QWidget *list = findShown(page, QStringLiteral("statFilterListWide"));
        QVERIFY(list);
        QDateTime answer;
        seams::setDatePicker(
            [&answer](QObject *, const QDateTime &, seams::DatePicked done) { done(answer); });
        const auto noPicker = qScopeGuard([] { seams::setDatePicker({}); });
        const QString firstChip = endFirst ? QStringLiteral("customEnd") : QStringLiteral("customStart");
        const QString secondChip = endFirst ? QStringLiteral("customStart") : QStringLiteral("customEnd");
        answer = first;
        tap(findShown(list, firstChip));
        QTRY_VERIFY(findShown(list, secondChip));
        answer = second;
        tap(findShown(list, secondChip));
        auto *panel = page->findChild<BillStatFilterList *>(QStringLiteral("statFilterListWide"));
        const DateFilter &f = panel->panelFilter();
        QCOMPARE(bool(endFirst ? f.start : f.end), true);
        QCOMPARE(bool(endFirst ? f.end : f.start), kept);
        QTRY_COMPARE(bool(findShown(list, QStringLiteral("customConfirm"))), kept);
        delete w;
    }

    // Narrow: the filter page hands the filters over on its confirm; the arrows step months.
    void narrowFilterPageAndArrows()
    {
        HomeWindow *w = shots::window(400, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        tap(findShown(page, QStringLiteral("titleNext")));
        QCOMPARE(page->filters()->date.month, 6);
        tap(findShown(page, QStringLiteral("titlePrev")));
        tap(findShown(page, QStringLiteral("titlePrev")));
        QCOMPARE(page->filters()->date.month, 4);
        StatFilterPageForMobile filterPage(page->filters(), [page](const DateFilter *d, const BookFilter *b,
                                                                    const BookMemberFilter *m) {
            page->onGetFilter(d, b, m);
        });
        filterPage.list()->panelFilter().setTimeRangeFilter(QDateTime(QDate(2024, 5, 2), QTime()),
                                                            QDateTime(QDate(2024, 5, 9), QTime()), false);
        filterPage.list()->panelFilter().year = -1;
        filterPage.list()->panelFilter().month = -1;
        filterPage.confirm();
        QVERIFY(page->filters()->forceRule());
        QCOMPARE(page->filters()->date.end->date(), QDate(2024, 5, 9));
        delete w;
    }

    // Choosing a period changes the title's text where it stands: the bar is not made anew.
    // Narrow, the arrows give way to the chevron for all dates and come back for a month.
    void titleFollowsThePeriodInPlace_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 400;
        QTest::newRow("desktop") << 1280;
    }
    void titleFollowsThePeriodInPlace()
    {
        QFETCH(int, width);
        HomeWindow *w = shots::window(width, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        const bool narrow = page->isNarrow();
        QPointer<QLabel> title = findShown<QLabel>(page, QStringLiteral("statTitleText"));
        QVERIFY(title);
        QCOMPARE(title->text(), DateFilter::getTitleForStat(nullptr, page->filters()->date));
        QCOMPARE(bool(findShown(page, QStringLiteral("titleNext"))), narrow);
        DateFilter year;
        year.setYearFilter(2023, false);
        page->onGetFilter(&year, nullptr, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(title && title->isVisibleTo(page));
        QCOMPARE(title->text(), DateFilter::getTitleForStat(nullptr, year));
        DateFilter all;  // all dates
        page->onGetFilter(&all, nullptr, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(title && title->isVisibleTo(page));
        QCOMPARE(title->text(), S::statistics_title());
        QVERIFY(!findShown(page, QStringLiteral("titleNext")));
        QCOMPARE(bool(findShown(page, QStringLiteral("titleChevron"))), narrow);
        DateFilter month;
        month.setMonthFilter(2024, 3, false);
        page->onGetFilter(&month, nullptr, nullptr);
        QVERIFY(title && title->isVisibleTo(page));
        QCOMPARE(title->text(), DateFilter::getTitleForStat(nullptr, month));
        QCOMPARE(bool(findShown(page, QStringLiteral("titleNext"))), narrow);
        QVERIFY(!findShown(page, QStringLiteral("titleChevron")));
        delete w;
    }

    // The chart card switches type and line/bar mode; the mode is kept for the next card.
    void chartTypeAndMode()
    {
        KV::saveSysInt(QString::fromLatin1(stat_cards::ChartWrapper::kModeKey), 0);
        HomeWindow *w = shots::window(800, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        auto *card = page->findChild<stat_cards::ChartWrapper *>(QStringLiteral("dailyChartCard"));
        QVERIFY(card);
        QCOMPARE(card->mode(), 0);
        QTRY_VERIFY(findShown(card, QStringLiteral("dailyLineChart")));
        card->toggleMode();
        QTRY_VERIFY(findShown(card, QStringLiteral("dailyBarChart")));
        QCOMPARE(KV::getSysInt(QStringLiteral("stat_chart_mode")).value_or(-1), 1);
        card->onSwitchType(1);
        QCOMPARE(card->type(), 1);
        card->onSwitchType(-1);
        QCOMPARE(card->type(), -1);
        // A card made later starts in bar mode.
        stat_cards::ChartWrapper again(true, 0, page->filters()->date, std::nullopt, page->statistics());
        QCOMPARE(again.mode(), 1);
        delete w;
    }

    // The chart card keeps the type and mode chosen on it when the list is built again: the
    // category pie switched to income, or the figures refreshed.
    void chartChoiceSurvivesRebuilds_data()
    {
        QTest::addColumn<QString>("rebuiltBy");
        QTest::newRow("category pie switch") << QStringLiteral("categoryTypeSwitch");
        QTest::newRow("refresh button") << QStringLiteral("statRefresh");
    }
    void chartChoiceSurvivesRebuilds()
    {
        QFETCH(QString, rebuiltBy);
        KV::saveSysInt(QString::fromLatin1(stat_cards::ChartWrapper::kModeKey), 0);
        HomeWindow *w = shots::window(800, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QPointer<stat_cards::ChartWrapper> card =
            findShown<stat_cards::ChartWrapper>(page, QStringLiteral("dailyChartCard"));
        QVERIFY(card);
        QCOMPARE(card->type(), 0);
        tapSegment(findShown<SwitchButton>(card, QStringLiteral("chartTypeSwitch")), 1);
        QTRY_COMPARE(card->type(), 1);
        tapSegment(findShown<SwitchButton>(card, QStringLiteral("chartModeButton")), 1);
        QTRY_COMPARE(card->mode(), 1);
        if (rebuiltBy == QLatin1String("statRefresh")) {
            // Figures that changed meanwhile: the list is built again with them.
            Bill more = homefix::seedMonth().first();
            more.id = 990001;
            more.money = more.money.value_or(0) + 1.25;
            QVERIFY(BillDao().insert(more));
            tap(findShown(page, rebuiltBy));
        } else
            tapSegment(findShown<SwitchButton>(page, rebuiltBy), 1);
        QTRY_VERIFY(!card || !card->isVisibleTo(page));
        if (rebuiltBy != QLatin1String("statRefresh"))
            QCOMPARE(page->cateType(), 1);
        stat_cards::ChartWrapper *again = nullptr;
        QTRY_VERIFY((again = findShown<stat_cards::ChartWrapper>(page, QStringLiteral("dailyChartCard"))));
        QCOMPARE(again->type(), 1);
        QCOMPARE(again->mode(), 1);
        QVERIFY(findShown(again, QStringLiteral("dailyBarChart")));
        delete w;
    }

    // A refresh that brings the figures already shown (the server's after the local ones)
    // leaves the list as it is: no card is built again.
    void sameFiguresKeepTheList()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QPointer<stat_cards::ChartWrapper> card =
            findShown<stat_cards::ChartWrapper>(page, QStringLiteral("dailyChartCard"));
        QPointer<QWidget> table = page->findChild<QWidget *>(QStringLiteral("statTable"));
        QVERIFY(card && table);
        auto *button = findShown<KLRefreshButton>(page, QStringLiteral("statRefresh"));
        QVERIFY(button);
        tap(button);
        QTRY_VERIFY(!button->isRefreshing());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(card && card->isVisibleTo(page));
        QVERIFY(table && table->isVisibleTo(page));
        delete w;
    }

    // An answer with the totals shown but a figure moved between two categories or two days
    // shows anew: the list of the figures before goes.
    void movedFiguresShowAnew_data()
    {
        QTest::addColumn<bool>("days");
        QTest::newRow("categories") << false;
        QTest::newRow("days") << true;
    }
    void movedFiguresShowAnew()
    {
        QFETCH(bool, days);
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QPointer<QWidget> table = findShown(page, QStringLiteral("statTable"));
        TimeRangeStatistics moved = page->statistics();
        // The answer's own blocks: the page's are shared with it and must stay as they are.
        auto moveOne = [](auto &list) {
            using Item = typename std::decay_t<decltype(list)>::value_type::element_type;
            list[0] = std::make_shared<Item>(*list[0]);
            list[1] = std::make_shared<Item>(*list[1]);
            list[0]->spend = list[0]->spend.value_or(0) + 1;
            list[1]->spend = list[1]->spend.value_or(0) - 1;
        };
        if (days) {
            QVERIFY(moved.daybills && moved.daybills->size() >= 2);
            moveOne(*moved.daybills);
        } else {
            QVERIFY(moved.catebills.size() >= 2);
            moveOne(moved.catebills);
        }
        QCOMPARE(moved.toJson(), page->statistics().toJson());
        page->onGetData(moved);
        QVERIFY(table && !table->isVisible());
        moved.prepare();
        QCOMPARE(stat_figures::of(page->statistics()), stat_figures::of(moved));
        QTRY_VERIFY(findShown(page, QStringLiteral("statTable")));
        delete w;
    }

    // New figures are painted in the turn they arrive, before the cards of the figures before
    // go: those are hidden at once and none of them is painted beside the new summary.
    void newFiguresPaintedInTheirTurn()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QPointer<stat_cards::ChartWrapper> card =
            findShown<stat_cards::ChartWrapper>(page, QStringLiteral("dailyChartCard"));
        QPointer<QWidget> table = page->findChild<QWidget *>(QStringLiteral("statTable"));
        QVERIFY(card && table);
        QWidget *oldCell = findShown(page, QStringLiteral("summaryCell"));
        QVERIFY(oldCell);
        const int cellHeight = oldCell->height();
        TimeRangeStatistics changed = page->statistics();
        changed.totalspend = changed.totalspend.value_or(0) + 1;
        const QString spendText = StatTopItemsWidget::getValue(changed.totalspend.value_or(0)
                                                               + changed.totaltransfee.value_or(0));
        struct PaintLog : QObject {
            QString text;
            int summary = 0, oldCards = 0;
            QList<QPointer<QWidget>> old;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() != QEvent::Paint)
                    return false;
                if (o->objectName() == QLatin1String("summaryCell") && o->property("value").toString() == text)
                    ++summary;
                for (const QPointer<QWidget> &w : std::as_const(old))
                    if (w && (o == w || w->isAncestorOf(qobject_cast<QWidget *>(o))))
                        ++oldCards;
                return false;
            }
        } log;
        log.text = spendText;
        log.old = {card.data(), table.data()};
        qApp->installEventFilter(&log);
        page->onGetData(changed);
        QVERIFY(log.summary > 0);
        // Laid out at its own height, not stretched over the room the cards after it will take.
        for (QWidget *c : page->findChildren<QWidget *>(QStringLiteral("summaryCell")))
            if (c->isVisible())
                QCOMPARE(c->height(), cellHeight);
        QVERIFY(card && !card->isVisible());
        QVERIFY(table && !table->isVisible());
        QTRY_VERIFY(findShown(page, QStringLiteral("statTable")));
        qApp->removeEventFilter(&log);
        QCOMPARE(log.oldCards, 0);
        delete w;
    }

    // New figures are shown in the summary card the list has, when the window keeps its grid:
    // its cells take the labels, values and taps a new card would have, cells are added or
    // dropped as the figures need.
    void summaryTakesNewFiguresInItsCells()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QPointer<QWidget> summary = findShown(page, QStringLiteral("statTopItems"));
        QVERIFY(summary);
        auto cellsOf = [](QWidget *card) {
            QStringList out;
            for (QWidget *c : card->findChildren<QWidget *>(QStringLiteral("summaryCell")))
                out << c->property("label").toString() + QLatin1Char('=') + c->property("value").toString()
                           + (c->property("tappable").toBool() ? QStringLiteral(" (tap)") : QString());
            return out;
        };
        const int heightBefore = summary->height();
        const TimeRangeStatistics before = page->statistics();
        TimeRangeStatistics more = before;
        more.totalspend = more.totalspend.value_or(0) + 7;
        more.totaltransfee = 2.0;
        more.totaltransfer = 12.5;
        more.totalrefund = 3.0;
        for (const TimeRangeStatistics &s : {more, before}) {
            const int cellsBefore = int(cellsOf(summary).size());
            page->onGetData(s);
            QCOMPARE(findShown(page, QStringLiteral("statTopItems")), summary.data());
            StatTopItemsWidget fresh(s, page->filters());
            const QStringList expected = cellsOf(&fresh);
            QCOMPARE(cellsOf(summary), expected);
            QVERIFY(expected.size() != cellsBefore);
            for (QWidget *c : summary->findChildren<QWidget *>(QStringLiteral("summaryCell")))
                QVERIFY(c->isVisibleTo(page));
            // A row more for the added cells.
            if (expected.size() > cellsBefore)
                QTRY_VERIFY(summary->height() > heightBefore);
        }
        // The rows the dropped cells took are gone with them.
        QTRY_COMPARE(summary->height(), heightBefore);
        delete w;
    }

    // New figures lay each new chart out once, at the width it keeps: the list keeps its height
    // (and its scroll bar) while the cards come, grows by a card before showing it, and the
    // charts of the figures before are neither squeezed nor laid out again on their way out,
    // also when the summary gains cells. The list stays where the person scrolled it.
    void newFiguresLayEachChartOutOnce()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        auto *list = findShown<QScrollArea>(page, QStringLiteral("statList"));
        QVERIFY(list && list->verticalScrollBar()->maximum() > 200);
        list->verticalScrollBar()->setValue(150);
        QCoreApplication::processEvents();
        // Marked rather than listed: a new chart may take the address of one deleted.
        int oldCharts = 0;
        for (QChartView *v : page->findChildren<QChartView *>()) {
            v->setProperty("chartBefore", true);
            ++oldCharts;
        }
        QVERIFY(oldCharts > 0);
        TimeRangeStatistics more = page->statistics();
        more.totalspend = more.totalspend.value_or(0) + 7;
        more.totaltransfee = 2.0;
        more.totaltransfer = 12.5;
        more.totalrefund = 3.0;
        struct ResizeLog : QObject {
            int oldResized = 0;
            QHash<QObject *, QList<QSize>> fresh;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() != QEvent::Resize || !qobject_cast<QChartView *>(o))
                    return false;
                if (o->property("chartBefore").toBool())
                    ++oldResized;
                else
                    fresh[o] << static_cast<QResizeEvent *>(e)->size();
                return false;
            }
        } log;
        qApp->installEventFilter(&log);
        page->onGetData(more);
        QTRY_VERIFY(findShown(page, QStringLiteral("statTable")));
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&log);
        QCOMPARE(log.oldResized, 0);
        int shown = 0;
        for (QChartView *v : page->findChildren<QChartView *>()) {
            if (v->property("chartBefore").toBool() || !v->isVisible())
                continue;
            ++shown;
            QString sizes;
            for (const QSize &z : log.fresh.value(v))
                sizes += QStringLiteral(" %1x%2").arg(z.width()).arg(z.height());
            QVERIFY2(log.fresh.value(v) == QList<QSize>{v->size()}, qPrintable(v->objectName() + sizes));
        }
        QVERIFY(shown >= 2);
        QCOMPARE(list->verticalScrollBar()->value(), 150);
        delete w;
    }

    // The cards of the figures before are hidden as the new figures come and all go once the
    // new list is made, also when more figures or other filters come while it is being made.
    void cardsOfTheFiguresBeforeGo_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << QString();
        QTest::newRow("more figures") << QStringLiteral("figures");
        QTest::newRow("another period") << QStringLiteral("period");
    }
    void cardsOfTheFiguresBeforeGo()
    {
        QFETCH(QString, meanwhile);
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QList<QPointer<QWidget>> before;
        for (const char *name : {"monthChartCard", "dailyChartCard", "statTable"})
            if (QWidget *card = page->findChild<QWidget *>(QLatin1String(name)))
                before << card;
        if (auto *pie = page->findChild<QWidget *>(QStringLiteral("categoryPieCard")))
            before << pie->parentWidget();
        QCOMPARE(before.size(), 3);
        TimeRangeStatistics more = page->statistics();
        more.totalspend = more.totalspend.value_or(0) + 7;
        page->onGetData(more);
        for (const QPointer<QWidget> &card : std::as_const(before))
            QVERIFY(card && !card->isVisible());
        QCoreApplication::processEvents();
        if (meanwhile == QLatin1String("figures")) {
            more.totalspend = more.totalspend.value_or(0) + 7;
            page->onGetData(more);
        } else if (meanwhile == QLatin1String("period")) {
            DateFilter year;
            year.setYearFilter(2024, false);
            page->onGetFilter(&year, nullptr, nullptr);
        }
        QTRY_VERIFY(findShown(page, QStringLiteral("statTable")));
        for (const QPointer<QWidget> &card : std::as_const(before))
            QTRY_VERIFY(!card);
        QTRY_COMPARE(page->findChildren<stat_cards::ChartWrapper *>().size(), 1);
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("statTable")).size(), 1);
        delete w;
    }

    // Figures without spending categories show the income ones; with categories of neither
    // kind, the kind chosen stays however many such answers come.
    void categoryKindFollowsTheCategoriesThereAre_data()
    {
        QTest::addColumn<bool>("incomeCategories");
        QTest::newRow("none of either") << false;
        QTest::newRow("income only") << true;
    }
    void categoryKindFollowsTheCategoriesThereAre()
    {
        QFETCH(bool, incomeCategories);
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QCOMPARE(page->cateType(), 0);
        TimeRangeStatistics s = page->statistics();
        QVERIFY(s.incatebills && !s.incatebills->empty());
        s.catebills.clear();
        if (!incomeCategories)
            s.incatebills->clear();
        for (int answer = 0; answer < 3; ++answer) {
            s.totalspend = s.totalspend.value_or(0) + 1;
            page->onGetData(s);
            QCOMPARE(page->cateType(), incomeCategories ? 1 : 0);
        }
        delete w;
    }

    // Other filters chosen in the same turn as figures arrive hold back those figures' rows
    // below the first screen; when no figures follow (the local store unreadable), the list
    // still gets them.
    void heldRowsFollowWhenNoFiguresCome()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        TimeRangeStatistics changed = page->statistics();
        changed.totalspend = changed.totalspend.value_or(0) + 1;
        page->onGetData(changed);
        TableAccess::rawExec(QStringLiteral("ALTER TABLE user_bill RENAME TO user_bill_away"), {});
        DateFilter year;
        year.setYearFilter(2024, false);
        page->onGetFilter(&year, nullptr, nullptr);
        auto *button = findShown<KLRefreshButton>(page, QStringLiteral("statRefresh"));
        QVERIFY(button);
        QTRY_VERIFY(!button->isRefreshing());
        QTRY_VERIFY(findShown(page, QStringLiteral("statTable")));
        QCOMPARE(page->statistics().totalspend.value_or(0), changed.totalspend.value_or(0));
        TableAccess::rawExec(QStringLiteral("ALTER TABLE user_bill_away RENAME TO user_bill"), {});
        delete w;
    }

    // Choosing a period beside the statistics makes only the time panel anew: the book block
    // stays as it is, and the chips mark the period chosen.
    void periodChoiceKeepsTheBookBlock()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QPointer<QWidget> books;
        QTRY_VERIFY((books = findShown(page, QStringLiteral("statFilterBookList"))));
        QPointer<QWidget> panel = findShown(page, QStringLiteral("statFilterTimePanel"));
        QVERIFY(panel);
        tap(findShown<QAbstractButton>(page, QStringLiteral("timeChip2")));  // this year
        QTRY_VERIFY(findShown(page, QStringLiteral("monthChartCard")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(books && books->isVisibleTo(page));
        QVERIFY(!panel || !panel->isVisibleTo(page));
        auto *chip = findShown<FilterDatePeriodButton>(page, QStringLiteral("timeChip2"));
        QVERIFY(chip && chip->isSelected());
        QVERIFY(!findShown<FilterDatePeriodButton>(page, QStringLiteral("timeChip0"))->isSelected());
        delete w;
    }

    // A refresh that yields no figures (the local store unreadable) still stops the refresh
    // button's spinner; the figures shown stay.
    void refreshWithoutFiguresStopsTheSpinner()
    {
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        const double spend = page->statistics().totalspend.value_or(0);
        TableAccess::rawExec(QStringLiteral("ALTER TABLE user_bill RENAME TO user_bill_away"), {});
        auto *button = findShown<KLRefreshButton>(page, QStringLiteral("statRefresh"));
        QVERIFY(button);
        tap(button);
        QTRY_VERIFY(!button->isRefreshing());
        QCOMPARE(page->statistics().totalspend.value_or(0), spend);
        TableAccess::rawExec(QStringLiteral("ALTER TABLE user_bill_away RENAME TO user_bill"), {});
        delete w;
    }

    void categoryRowOpensItsSheet()
    {
        HomeWindow *w = shots::window(800, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QWidget *row = nullptr;
        QTRY_VERIFY((row = findShown(page, QStringLiteral("categoryStatRow"))));
        tap(row);
        QTRY_VERIFY(w->findChild<QWidget *>(QStringLiteral("billListByCategorySheet"))
                    || w->findChild<QWidget *>(QStringLiteral("subCateStatListSheet")));
        delete w;
    }

    // A day without bills says so.
    void emptyDaySheetSaysNoBills()
    {
        HomeWindow *w = shots::window(400, 800, false);
        DateFilter f;
        f.setSingleDayFilter(QDateTime(QDate(2024, 5, 3), QTime(0, 0)).toSecsSinceEpoch());
        auto *sheet = new BillListByDay(QStringLiteral("账单"), f, BookFilter(Book(-1)), BookMemberFilter());
        base::showSheet(w, sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->rowCountShown(), 1);
        auto *label = qobject_cast<QLabel *>(sheet->rowAt(0));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("没有找到账单数据"));
        delete w;
    }

    // A member's bill sheet lists the month as the member's figures count it: the book month
    // when the book's months start on another day than the 1st.
    void memberSheetListsTheBookMonth_data()
    {
        QTest::addColumn<std::optional<QString>>("range");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("calendar month") << std::optional<QString>() << QList<qint64>{7102, 7101};
        QTest::newRow("month from the 5th")
            << std::optional<QString>(QStringLiteral("m5")) << QList<qint64>{7103, 7102};
    }
    void memberSheetListsTheBookMonth()
    {
        QFETCH(std::optional<QString>, range);
        QFETCH(QList<qint64>, ids);
        auto stored = [](qint64 id, const char *uid, int month, int day) {
            Bill b = homefix::bill(id, 0, 10, homefix::at(2024, month, day, 10, 0), QString());
            b.bookId = 701;
            b.userid = QString::fromLatin1(uid);
            return b;
        };
        BillDao().saveAll({stored(7101, "u9", 5, 3), stored(7102, "u9", 5, 10), stored(7103, "u9", 6, 2),
                           stored(7104, "u8", 5, 12)});
        Book book(701);
        if (range)
            book.config = BookConfig(range);
        BookFilter books(book);
        DateFilter may;
        may.setMonthFilter(2024, 5, false);
        HomeWindow *w = shots::window(400, 800, false);
        auto *sheet = new BillListByMemberSheet(QStringLiteral("乙") + S::member_stat_list_prefix(),
                                                QStringLiteral("u9"), books.getBookConfig(), may, books);
        base::showSheet(w, sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QList<qint64> shown;
        for (const Bill &b : sheet->items)
            shown << b.id.value_or(0);
        QCOMPARE(shown, ids);
        delete w;
    }

    // A bill-list sheet of five bills or more counts them in its title and offers its order; a
    // shorter one shows neither.
    void billSheetCountsAndSortsFromFiveBills_data()
    {
        QTest::addColumn<bool>("wholeMonth");
        QTest::newRow("a day of two bills") << false;
        QTest::newRow("the month") << true;
    }
    void billSheetCountsAndSortsFromFiveBills()
    {
        QFETCH(bool, wholeMonth);
        HomeWindow *w = shots::window(400, 800, false);
        DateFilter f;
        if (wholeMonth)
            f.setMonthFilter(2024, 5, false);
        else
            f.setSingleDayFilter(QDateTime(QDate(2024, 5, 20), QTime(0, 0)).toSecsSinceEpoch());
        auto *sheet = new BillListByDay(QStringLiteral("账单"), f, BookFilter(Book(-1)), BookMemberFilter());
        base::showSheet(w, sheet);
        QTRY_VERIFY(!sheet->isLoading());
        const qsizetype n = sheet->items.size();
        QCOMPARE(n >= 5, wholeMonth);
        auto *title = sheet->findChild<QLabel *>(QStringLiteral("sheetTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), wholeMonth ? QStringLiteral("账单（%1）").arg(n) : QStringLiteral("账单"));
        QWidget *actions = sheet->findChild<QWidget *>(QStringLiteral("sheetActions"));
        const QList<KitButton *> buttons = actions->findChildren<KitButton *>();
        QCOMPARE(buttons.size(), wholeMonth ? 1 : 0);
        if (wholeMonth) {
            QCOMPARE(buttons[0]->text(), QStringLiteral("时间"));
            tap(buttons[0]);
            QVERIFY(sheet->sortByMoney());
            QTRY_COMPARE(actions->findChild<KitButton *>()->text(), QStringLiteral("金额"));
        }
        delete w;
    }

    // The reimbursement cells open the reimbursement page: the amount out on its first tab, the
    // amount reimbursed on its second.
    void reimbursementCellsOpenTheirTab_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("tab");
        QTest::newRow("reimbursement") << S::baoxiao() << 0;
        QTest::newRow("reimbursement income") << S::baoxiao_income() << 1;
    }
    void reimbursementCellsOpenTheirTab()
    {
        QFETCH(QString, label);
        QFETCH(int, tab);
        baoxiao_module::install();
        // Paid 100 out, 150 came back: 50 of reimbursement income besides the fixture's loss.
        Bill back = homefix::bill(2001, 5, 100, homefix::at(2024, 5, 10), QStringLiteral("垫付"));
        back.markBaoxiao(nullptr, QDateTime::fromSecsSinceEpoch(homefix::at(2024, 5, 11)), 150.0);
        BillDao().saveAll({back});
        HomeWindow *w = shots::window(800, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QWidget *cell = nullptr;
        for (QWidget *c : page->findChildren<QWidget *>(QStringLiteral("summaryCell")))
            if (c->property("label").toString() == label)
                cell = c;
        QVERIFY2(cell, qPrintable(label));
        QVERIFY(cell->property("tappable").toBool());
        tap(cell);
        auto *bx = qobject_cast<BxManagePage *>(w->topPage());
        QVERIFY(bx);
        QCOMPARE(bx->currentIndex(), tab);
        delete w;
    }

    // The smoothed line goes through every point and never leaves the range of two neighbours:
    // no dip below a day of 0 next to a peak, no bump above it.
    void smoothLineStaysBetweenNeighbours_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("single peak") << QList<double>{0, 0, 0, 40, 0, 0, 0};
        QTest::newRow("steps") << QList<double>{0, 10, 10, 30, 5, 5, 60};
        QTest::newRow("negative balance") << QList<double>{-20, 15, -3, 0, 80};
    }
    void smoothLineStaysBetweenNeighbours()
    {
        QFETCH(QList<double>, values);
        QList<QPointF> points;
        for (int i = 0; i < values.size(); ++i)
            points << QPointF(i + 1, values[i]);
        const QList<QPointF> curve = stat_charts::monotoneCurve(points, 8);
        QCOMPARE(curve.size(), (values.size() - 1) * 8 + 1);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(curve[i * 8].y(), values[i]);
        for (const QPointF &p : curve) {
            const int i = std::min(int(p.x()) - 1, int(values.size()) - 2);
            QVERIFY2(p.y() >= std::min(values[i], values[i + 1]) - 1e-9 && p.y() <= std::max(values[i], values[i + 1]) + 1e-9,
                     qPrintable(QStringLiteral("x %1 y %2").arg(p.x()).arg(p.y())));
        }
        QCOMPARE(stat_charts::monotoneCurve(points.mid(0, 2)).size(), 2);
    }

    void shareTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 50.0 << QStringLiteral(" 50.0%");
        QTest::newRow("0.3 %") << 0.3 << QStringLiteral(" <2%");
        QTest::newRow("a third") << 100.0 / 3 << QStringLiteral(" 33.33%");
    }
    void shareTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CategoryStatWidget::shareText(value, 100), text);
        QCOMPARE(CategoryStatWidget::shareText(value, 0), QStringLiteral(" <2%"));  // no division by zero
    }

    void categoryPage()
    {
        HomeWindow *w = shots::window(800, 820, false);
        const std::optional<Category> c = m_firstCategory;
        QVERIFY(c);
        auto *page = new CategoryStatPage(*c);
        w->pushPage(page);
        QTRY_VERIFY(page->isReady());
        DateFilter may;
        may.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        page->setDateFilter(may);
        QTRY_VERIFY(findShown(page, QStringLiteral("categoryStatCard")));
        QTRY_VERIFY(findShown(page, QStringLiteral("categoryDayBars")));
        DateFilter empty;
        empty.setYearFilter(2019, false);
        page->setDateFilter(empty);
        QTRY_VERIFY(findShown(page, QStringLiteral("noBillData")));
        // The figures still head the page, at 0, without a pie.
        QVERIFY(findShown(page, QStringLiteral("categoryStatCard")));
        QVERIFY(!findShown(page, QStringLiteral("pieValueSwitch")));
        page->togglePanel();
        QVERIFY(page->isPanelOpen());
        delete w;
    }

    // The category page's bars, of the days of a month as of the months of a year, keep the
    // window's chart ratio: a short band on a desktop, not a chart as high as the screen.
    void categoryBarsKeepTheChartRatio_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("byDay");
        QTest::addColumn<double>("ratio");
        for (const bool byDay : {true, false}) {
            const char *kind = byDay ? "days" : "months";
            QTest::addRow("phone %s", kind) << 400 << byDay << 16.0 / 9.0;
            QTest::addRow("tablet %s", kind) << 800 << byDay << 16.0 / 9.0;
            QTest::addRow("desktop %s", kind) << 1280 << byDay << 4.0;
        }
    }
    void categoryBarsKeepTheChartRatio()
    {
        QFETCH(int, width);
        QFETCH(bool, byDay);
        QFETCH(double, ratio);
        HomeWindow *w = shots::window(width, 820, false);
        auto *page = new CategoryStatPage(*m_firstCategory);
        w->pushPage(page);
        QTRY_VERIFY(page->isReady());
        DateFilter date;
        if (byDay)
            date.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        else
            date.setYearFilter(homefix::kYear, false);
        page->setDateFilter(date);
        // The bars are made again as the page's data arrives: looked up at each try, and measured
        // once the layout has settled on the width.
        const QString name = byDay ? QStringLiteral("categoryDayBars") : QStringLiteral("categoryMonthBars");
        QSize size;
        auto keepsRatio = [&] {
            QWidget *bars = findShown(page, name);
            size = bars ? bars->size() : QSize();
            return bars && size.width() > width / 2 && std::abs(size.height() - size.width() / ratio) <= 2;
        };
        QTRY_VERIFY2(keepsRatio(), qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        delete w;
    }

    // Every slice label of a pie is drawn whole inside the view, without the chart's leader lines:
    // inside its slice when it fits in the ring, otherwise at least 4 px off the pie; no two
    // labels overlap. With mayHide a label that finds no room may be left out (counted in
    // *hidden). Returns the number of labels inside their slices.
    static int checkPieLabels(QChartView *view, bool mayHide = false, int *hidden = nullptr)
    {
        QChart *chart = view->chart();
        auto *series = qobject_cast<QPieSeries *>(chart->series().value(0));
        if (!series) {
            qWarning("no pie");
            return -1;
        }
        const QRectF plot = chart->mapRectToScene(chart->plotArea());
        const QPointF centre = plot.center();
        const double most = std::min(plot.width(), plot.height()) / 2;
        const double radius = series->pieSize() * most, hole = series->holeSize() * most;
        QList<QGraphicsSimpleTextItem *> texts;
        for (QGraphicsItem *item : chart->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
                texts << text;
        QList<QRectF> placed;
        int inside = 0;
        if (hidden)
            *hidden = 0;
        for (QPieSlice *slice : series->slices()) {
            if (slice->isLabelVisible()) {
                qWarning("the chart's own label with its leader line is shown");
                return -1;
            }
            QList<QGraphicsSimpleTextItem *> mine;
            bool left = false;
            for (QGraphicsSimpleTextItem *text : texts)
                if (text->text() == slice->label()) {
                    if (text->isVisible())
                        mine << text;
                    else
                        left = true;
                }
            if (mine.isEmpty() && left && mayHide) {
                if (hidden)
                    ++*hidden;
                continue;
            }
            if (mine.size() != 1) {
                qWarning() << "label" << slice->label() << "drawn" << mine.size() << "times";
                return -1;
            }
            const QRectF rect = mine.first()->sceneBoundingRect();
            if (!view->viewport()->rect().contains(view->mapFromScene(rect).boundingRect())) {
                qWarning() << "label" << slice->label() << "cut off at"
                           << view->mapFromScene(rect).boundingRect() << "in" << view->viewport()->rect();
                return -1;
            }
            double nearest = 1e9, farthest = 0;
            for (const QPointF &p : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
                farthest = std::max(farthest, std::hypot(p.x() - centre.x(), p.y() - centre.y()));
            const QPointF near(std::clamp(centre.x(), rect.left(), rect.right()),
                               std::clamp(centre.y(), rect.top(), rect.bottom()));
            nearest = std::hypot(near.x() - centre.x(), near.y() - centre.y());
            if (nearest >= hole && farthest <= radius) {
                ++inside;
                if (mine.first()->brush().color() != QColor(Qt::white)) {
                    qWarning("an inside label is not white");
                    return -1;
                }
            } else if (nearest < radius + 4) {
                qWarning() << "label" << slice->label() << "lies on the pie:" << nearest
                           << "from the centre, radius" << radius;
                return -1;
            }
            for (const QRectF &other : placed)
                if (other.intersects(rect)) {
                    qWarning() << "label" << slice->label() << "covers another";
                    return -1;
                }
            placed << rect;
        }
        return inside;
    }

    void statPagePieLabelsStayInTheView_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 400;
        QTest::newRow("tablet") << 800;
        QTest::newRow("desktop") << 1280;
    }
    void statPagePieLabelsStayInTheView()
    {
        QFETCH(int, width);
        HomeWindow *w = shots::window(width, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        // The list is built again when the server's figures follow the local ones: use the pie
        // shown once it has its width.
        const auto shownPie = [page]() -> QChartView * {
            QWidget *card = findShown(page, QStringLiteral("categoryPieCard"));
            return card ? card->findChild<QChartView *>(QStringLiteral("categoryPie")) : nullptr;
        };
        QPointer<QChartView> pie;
        QTRY_VERIFY((pie = shownPie()) && pie->width() > width / 2);
        QCOMPARE(qobject_cast<QPieSeries *>(pie->chart()->series().value(0))->count(), 4);
        QVERIFY(checkPieLabels(pie) >= 0);
        delete w;
    }

    // The pie alone: a label fits in a wide ring; many thin slices put their labels outside, all
    // apart and whole.
    void pieLabelsInsideOrOutside_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<bool>("someInside");
        QTest::newRow("a half at the bottom, wide ring") << 900 << 1.8 << QList<double>{25, 50, 25} << true;
        QTest::newRow("many slices on a phone")
            << 400 << 0.0 << QList<double>{40, 20, 10, 8, 6, 5, 4, 3, 2, 2} << false;
        QTest::newRow("many slices on a desktop band")
            << 1280 << 0.0 << QList<double>{40, 20, 10, 8, 6, 5, 4, 3, 2, 2} << false;
    }
    void pieLabelsInsideOrOutside()
    {
        QFETCH(int, width);
        QFETCH(double, ratio);
        QFETCH(QList<double>, values);
        QFETCH(bool, someInside);
        QChartView *view = nullptr;
        QWidget host;
        buildPie(&host, width, ratio, values, &view);
        QVERIFY(view);
        const int inside = checkPieLabels(view);
        QVERIFY(inside >= 0);
        QCOMPARE(inside > 0, someInside);
    }

    // A pie of the given values on a host of the given width, its categories named 分类1, 分类2...
    static void buildPie(QWidget *host, int width, double ratio, const QList<double> &values,
                         QChartView **view)
    {
        std::vector<std::shared_ptr<CategoryStat>> stats;
        double total = 0;
        for (int i = 0; i < values.size(); ++i) {
            auto s = std::make_shared<CategoryStat>();
            Category c;
            c.id = 9300 + i;
            c.type = 0;
            c.name = QStringLiteral("分类%1").arg(i + 1);
            s->category = c;
            s->spend = values[i];
            total += values[i];
            stats.push_back(s);
        }
        host->resize(width, 800);
        QVERIFY(shownChart(host, stat_charts::buildCategoryPieChart(host, stats, total, 0, ratio)));
        *view = host->findChild<QChartView *>();
    }

    // Sixty categories: what finds no room beside the pie is left out rather than piled up; the
    // labels shown stay apart and whole, the largest slices' among them.
    void crowdedPieLeavesLabelsOut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("ratio");
        QTest::newRow("phone") << 400 << 0.0;
        QTest::newRow("desktop band") << 1280 << 0.0;
        QTest::newRow("dashboard") << 900 << 1.8;
    }
    void crowdedPieLeavesLabelsOut()
    {
        QFETCH(int, width);
        QFETCH(double, ratio);
        QList<double> values;
        for (int i = 0; i < 60; ++i)
            values << 60 - i;
        QChartView *view = nullptr;
        QWidget host;
        buildPie(&host, width, ratio, values, &view);
        QVERIFY(view);
        int hidden = 0;
        QVERIFY(checkPieLabels(view, true, &hidden) >= 0);
        QVERIFY(hidden > 0);
        QVERIFY2(hidden < 50, qPrintable(QString::number(hidden)));
        auto *series = qobject_cast<QPieSeries *>(view->chart()->series().value(0));
        for (QGraphicsItem *item : view->chart()->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item);
                text && text->text() == series->slices()[0]->label())
                QVERIFY(text->isVisible());
    }

    // The category pie keeps the window's chart ratio with its total in the middle, on the
    // statistics page as on the category page.
    void categoryPieKeepsTheChartRatio_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("categoryPage");
        QTest::addColumn<double>("ratio");
        for (const bool categoryPage : {false, true}) {
            const char *page = categoryPage ? "category page" : "statistics page";
            QTest::addRow("%s phone", page) << 400 << categoryPage << 16.0 / 9.0;
            QTest::addRow("%s desktop", page) << 1280 << categoryPage << 4.0;
        }
    }
    void categoryPieKeepsTheChartRatio()
    {
        QFETCH(int, width);
        QFETCH(bool, categoryPage);
        QFETCH(double, ratio);
        HomeWindow *w = shots::window(width, 820, false);
        QWidget *page = nullptr;
        if (categoryPage) {
            Category c;
            c.id = 9111;
            c.type = 0;
            c.name = QStringLiteral("餐饮");
            auto *p = new CategoryStatPage(c);
            w->pushPage(p);
            QTRY_VERIFY(p->isReady());
            Bill b;
            b.id = 9112;
            b.type = 0;
            b.money = 98.0;
            b.cateid = c.id;
            b.category = c;
            b.time = homefix::at(homefix::kYear, 3, 10);
            p->onGetData(QList<Bill>{b});
            page = p;
        } else {
            page = homefix::openStatPage(w);
        }
        QChartView *pie = nullptr;
        QTRY_VERIFY((pie = qobject_cast<QChartView *>(findShown(page, QStringLiteral("categoryPie")))));
        QTRY_VERIFY(pie->width() > width / 2);
        // The list settles over a few passes of the event loop.
        QTRY_VERIFY2(std::abs(pie->height() - pie->width() / ratio) <= 2,
                     qPrintable(QStringLiteral("%1 x %2").arg(pie->width()).arg(pie->height())));
        auto *total = pie->findChild<QLabel *>(QStringLiteral("pieTotal"));
        QVERIFY(total && total->isVisible());
        QVERIFY(!total->text().isEmpty());
        QChart *chart = pie->chart();
        const QPoint centre = pie->mapFromScene(chart->mapToScene(chart->plotArea().center()));
        QVERIFY2((total->geometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("total at %1,%2, pie centre %3,%4")
                                .arg(total->geometry().center().x())
                                .arg(total->geometry().center().y())
                                .arg(centre.x())
                                .arg(centre.y())));
        QVERIFY(total->geometry().width() >= total->sizeHint().width());
        delete w;
    }

    // The category page's month bars write each value in short money text above its bar, and
    // nothing over an empty month; the month names stay whole on a phone.
    void categoryMonthBarsShowShortMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("ten-thousands") << 12345.7 << QStringLiteral("1.2w");
        QTest::newRow("thousands") << 1234.0 << QStringLiteral("1.2k");
        QTest::newRow("hundreds") << 999.0 << QStringLiteral("999.0");
        QTest::newRow("empty month") << 0.0 << QString();
    }
    void categoryMonthBarsShowShortMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, label);
        QWidget host;
        host.resize(400, 300);
        QChart *chart =
            shownChart(&host, stat_charts::buildCategoryBars(&host, {{3, value}}, 12, 0, true, 2024, -1));
        QVERIFY(chart);
        checkMonthNames(chart, QFont::Normal);
        if (QTest::currentTestFailed())
            return;
        const QStringList texts = drawnValueTexts(chart);
        if (label.isEmpty()) {
            QCOMPARE(texts, QStringList());
            return;
        }
        QCOMPARE(texts, QStringList{CurrencyHelper::getCommonCurrencySign() + label});
        // Over March's bar.
        QGraphicsItem *item = nullptr;
        for (QGraphicsItem *i : chart->scene()->items())
            if (dynamic_cast<QGraphicsSimpleTextItem *>(i))
                item = i;
        QVERIFY(item);
        const QRectF r = item->sceneBoundingRect();
        const QPointF barTop = chart->mapToPosition(QPointF(2, value), chart->series().first());
        QVERIFY2(std::abs(r.center().x() - barTop.x()) < 1, qPrintable(QString::number(r.center().x())));
        QVERIFY(r.bottom() <= barTop.y());
    }

    // A value too long for its month's share of the chart is still written whole inside the
    // chart, at the first month as at the last.
    void categoryMonthBarsKeepLongValuesInside_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("width");
        QTest::newRow("January, phone") << 1 << 400;
        QTest::newRow("December, phone") << 12 << 400;
        QTest::newRow("January, desktop") << 1 << 1280;
    }
    void categoryMonthBarsKeepLongValuesInside()
    {
        QFETCH(int, month);
        QFETCH(int, width);
        QWidget host;
        host.resize(width, 800);
        QChart *chart = shownChart(
            &host, stat_charts::buildCategoryBars(&host, {{month, 99999999.99}}, 12, 0, true, 2024, -1));
        QVERIFY(chart);
        const QString value = CurrencyHelper::getCommonCurrencySign() + "10000.0w";
        QCOMPARE(drawnValueTexts(chart), QStringList{value});
        const QRectF whole = chart->mapRectToScene(QRectF(QPointF(0, 0), chart->size()));
        for (QGraphicsItem *item : chart->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item); text && text->text() == value)
                QVERIFY2(
                    whole.contains(text->sceneBoundingRect()),
                    qPrintable(QStringLiteral("%1 at %2 in %3")
                                   .arg(text->text(), rectText(text->sceneBoundingRect()), rectText(whole))));
    }

    // The category page's day bars mark their left axis at every quarter of the largest day, in
    // the chart view's own number text.
    void categoryDayBarsLeftAxis_data()
    {
        QTest::addColumn<double>("largest");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("thousands") << 6000.0 << QStringList{"0", "1.5K", "3K", "4.5K", "6K", "7.5K"};
        QTest::newRow("millions") << 4e6 << QStringList{"0", "1M", "2M", "3M", "4M", "5M"};
        QTest::newRow("billions") << 8e9 << QStringList{"0", "2B", "4B", "6B", "8B", "10B"};
        QTest::newRow("hundreds") << 200.0 << QStringList{"0", "50", "100", "150", "200", "250"};
        QTest::newRow("small amounts") << 2.0 << QStringList{"0", "0.5", "1", "1.5", "2", "2.5"};
        QTest::newRow("no bills") << 0.0 << QStringList{"0", "100", "200", "300", "400"};
    }
    void categoryDayBarsLeftAxis()
    {
        QFETCH(double, largest);
        QFETCH(QStringList, labels);
        QWidget host;
        host.resize(400, 300);
        QChart *chart =
            shownChart(&host, stat_charts::buildCategoryBars(&host, {{5, largest / 3}, {20, largest}}, 31, 0,
                                                             false, 2024, 5));
        QVERIFY(chart);
        const QList<QAbstractAxis *> left = chart->axes(Qt::Vertical);
        QCOMPARE(left.size(), 1);
        auto *axis = qobject_cast<QCategoryAxis *>(left.first());
        QVERIFY(axis);
        QStringList shown;
        for (const QString &l : axis->categoriesLabels())
            shown << withoutMarks(l);
        QCOMPARE(shown, labels);
        QCOMPARE(axis->labelsFont().pixelSize(), 12);
    }

    // The monthly line chart draws hairlines of 0.5 with dots of radius 1.5, and its month names
    // in bold 12 px, uncut also on a phone.
    void monthLineChartStrokes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("lines");
        QTest::newRow("spend") << 0 << 1;
        QTest::newRow("income") << 1 << 1;
        QTest::newRow("balance") << -2 << 1;
        QTest::newRow("spend and income") << -1 << 2;
    }
    void monthLineChartStrokes()
    {
        QFETCH(int, type);
        QFETCH(int, lines);
        std::vector<std::shared_ptr<MonthStat>> months;
        for (int m : {3, 7}) {
            auto s = std::make_shared<MonthStat>();
            s->monthint = m;
            s->spend = 100.0 * m;
            s->income = 50.0 * m;
            months.push_back(s);
        }
        DateFilter year;
        year.setYearFilter(2024, false);
        QWidget host;
        host.resize(400, 300);
        QChart *chart = shownChart(&host, stat_charts::buildMonthChart(&host, year, months, type, false));
        QVERIFY(chart);
        checkMonthNames(chart, QFont::Bold);
        if (QTest::currentTestFailed())
            return;
        int lineCount = 0;
        for (QAbstractSeries *series : chart->series()) {
            if (auto *dots = qobject_cast<QScatterSeries *>(series)) {
                QCOMPARE(dots->markerSize(), 3.0);
                QCOMPARE(dots->count(), 2); // none on the months without a record
            } else if (auto *line = qobject_cast<QLineSeries *>(series)) {
                QCOMPARE(line->pen().widthF(), 0.5);
                ++lineCount;
            }
        }
        QCOMPARE(lineCount, lines);
    }

    // The monthly bar chart names every month whole under its bars, also on a phone.
    void monthBarChartMonthNames_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("type");
        QTest::newRow("phone spend") << 400 << 0;
        QTest::newRow("phone spend and income") << 400 << -1;
        QTest::newRow("phone balance") << 400 << -2;
        QTest::newRow("desktop spend") << 1280 << 0;
    }
    void monthBarChartMonthNames()
    {
        QFETCH(int, width);
        QFETCH(int, type);
        std::vector<std::shared_ptr<MonthStat>> months;
        for (int m : {3, 7, 12}) {
            auto s = std::make_shared<MonthStat>();
            s->monthint = m;
            s->spend = 100.0 * m;
            s->income = 50.0 * m;
            months.push_back(s);
        }
        DateFilter year;
        year.setYearFilter(2024, false);
        QWidget host;
        host.resize(width, 800);
        QChart *chart = shownChart(&host, stat_charts::buildMonthChart(&host, year, months, type, true));
        QVERIFY(chart);
        QStringList monthNames;
        for (int m = 1; m <= 12; ++m)
            monthNames << QString::number(m) + QStringLiteral("月");
        QCOMPARE(textsUnderThePlot(chart), monthNames);
        for (QGraphicsItem *item : chart->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item); text && text->isVisible())
                QCOMPARE(text->font().pixelSize(), 10);
    }

    // A day of the daily bars is drawn in its series' colour; a day at 0, of which only the stub
    // shows, in the hint colour at 30 %; the pointed-at day in the dark colours.
    void dailyBarColours_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("spend") << 0;
        QTest::newRow("income") << 1;
        QTest::newRow("spend and income") << -1;
    }
    void dailyBarColours()
    {
        QFETCH(int, type);
        std::vector<std::shared_ptr<DayStat>> days;
        auto day3 = std::make_shared<DayStat>(); // spend only
        day3->datetime = homefix::at(homefix::kYear, homefix::kMonth, 3);
        day3->spend = 300.0;
        auto day17 = std::make_shared<DayStat>(); // both
        day17->datetime = homefix::at(homefix::kYear, homefix::kMonth, 17);
        day17->spend = 40.0;
        day17->income = 500.0;
        days = {day3, day17};
        DateFilter month;
        month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        QWidget host;
        host.resize(400, 800);
        QChart *chart =
            shownChart(&host, stat_charts::buildDailyChart(&host, month, std::nullopt, days, type, true));
        QVERIFY(chart);
        QList<int> kinds;
        if (type != 1)
            kinds << 0;
        if (type != 0)
            kinds << 1;
        QColor grey = AppTheme::current().hintColor;
        grey.setAlphaF(0.3f);
        const auto expected = [&](int day, bool touched) {
            QList<QColor> out;
            for (int kind : kinds) {
                const double amount = day == 2    ? (kind == 0 ? 300.0 : 0.0)
                                      : day == 16 ? (kind == 0 ? 40.0 : 500.0)
                                                  : 0.0;
                out << (touched      ? base::getBillColor(kind, true)
                        : amount > 0 ? base::getBillColor(kind)
                                     : grey);
            }
            return out;
        };
        for (int day : {0, 2, 16, 20})
            QCOMPARE(rodColours(chart, day), expected(day, false));
        // Pointing at the 3rd darkens both rods of that day alone; leaving gives the colours back.
        auto *bars = qobject_cast<QAbstractBarSeries *>(chart->series().value(0));
        QVERIFY(bars);
        emit bars->hovered(true, 2, bars->barSets().first());
        QCOMPARE(rodColours(chart, 2), expected(2, true));
        QCOMPARE(rodColours(chart, 16), expected(16, false));
        QCOMPARE(rodColours(chart, 0), expected(0, false));
        emit bars->hovered(false, 2, bars->barSets().first());
        QCOMPARE(rodColours(chart, 2), expected(2, false));
    }

    // The tooltips of the daily charts: the line chart of spend and income adds the balance, the
    // bar chart shows the two amounts.
    void dailyChartTooltips_data()
    {
        QTest::addColumn<bool>("bar");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tooltip");
        const QString day =
            QStringLiteral("%1-%2-03").arg(homefix::kYear).arg(homefix::kMonth, 2, 10, QLatin1Char('0'));
        QTest::newRow("line, spend and income")
            << false << -1 << day + "\n支出 30.00\n收入 12.50\n结余 -17.50";
        QTest::newRow("line, spend") << false << 0 << day + "\n支出 30.00";
        QTest::newRow("line, income") << false << 1 << day + "\n收入 12.50";
        QTest::newRow("bars, spend and income") << true << -1 << day + "\n支出 30.00\n收入 12.50";
        QTest::newRow("bars, spend") << true << 0 << day + "\n支出 30.00";
    }
    void dailyChartTooltips()
    {
        QFETCH(bool, bar);
        QFETCH(int, type);
        QFETCH(QString, tooltip);
        auto s = std::make_shared<DayStat>();
        s->datetime = homefix::at(homefix::kYear, homefix::kMonth, 3);
        s->spend = 30.0;
        s->income = 12.5;
        DateFilter month;
        month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        QWidget host;
        host.resize(400, 800);
        QChart *chart =
            shownChart(&host, stat_charts::buildDailyChart(&host, month, std::nullopt, {s}, type, bar));
        QVERIFY(chart);
        QToolTip::hideText();
        if (bar) {
            auto *bars = qobject_cast<QAbstractBarSeries *>(chart->series().value(0));
            QVERIFY(bars);
            emit bars->hovered(true, 2, bars->barSets().first());
        } else {
            // The last line drawn, so the point lies on the income line where there is one.
            QLineSeries *line = nullptr;
            for (QAbstractSeries *series : chart->series())
                if (auto *l = qobject_cast<QLineSeries *>(series))
                    line = l;
            QVERIFY(line);
            emit line->hovered(QPointF(2, type == 0 ? 30.0 : 12.5), true);
        }
        QTRY_COMPARE(shownTooltip(), tooltip);
        QToolTip::hideText();
    }

    // A chart without data keeps the chart's ratio in a layout, with its text over the whole of it.
    void emptyChartKeepsTheChartRatio()
    {
        DateFilter month;
        month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        QWidget host;
        auto *col = new QVBoxLayout(&host);
        col->setContentsMargins(0, 0, 0, 0);
        QWidget *view = stat_charts::buildDailyChart(&host, month, std::nullopt, {}, 0, false, 2.0);
        QCOMPARE(view->objectName(), QStringLiteral("emptyChart"));
        col->addWidget(view);
        col->addStretch(1);
        host.resize(400, 800);
        host.show();
        QTRY_VERIFY2(std::abs(view->height() - 200) <= 2, qPrintable(QString::number(view->height())));
        auto *text = view->findChild<QLabel *>(QStringLiteral("emptyChartText"));
        QVERIFY(text);
        QTRY_COMPARE(text->geometry(), view->rect());
        QCOMPARE(text->text(), QStringLiteral("暂无数据"));
    }

    // The daily bar and line charts name their days in 12 px.
    void dailyChartsDayNames_data()
    {
        QTest::addColumn<bool>("bar");
        QTest::newRow("bars") << true;
        QTest::newRow("lines") << false;
    }
    void dailyChartsDayNames()
    {
        QFETCH(bool, bar);
        auto s = std::make_shared<DayStat>();
        s->datetime = homefix::at(homefix::kYear, homefix::kMonth, 3);
        s->spend = 30.0;
        DateFilter month;
        month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        QWidget host;
        host.resize(400, 300);
        QChart *chart =
            shownChart(&host, stat_charts::buildDailyChart(&host, month, std::nullopt, {s}, 0, bar));
        QVERIFY(chart);
        auto *days = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(days);
        QVERIFY(days->categoriesLabels().size() > 2);
        QCOMPARE(days->labelsFont().pixelSize(), 12);
    }

    // The daily line chart draws lines 1 wide with dots of radius 2, none on a day at 0.
    void dailyLineChartStrokes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("lines");
        QTest::newRow("spend") << 0 << 1;
        QTest::newRow("income") << 1 << 1;
        QTest::newRow("spend and income") << -1 << 2;
    }
    void dailyLineChartStrokes()
    {
        QFETCH(int, type);
        QFETCH(int, lines);
        std::vector<std::shared_ptr<DayStat>> days;
        for (int d : {3, 17}) {
            auto s = std::make_shared<DayStat>();
            s->datetime = homefix::at(homefix::kYear, homefix::kMonth, d);
            s->spend = 10.0 * d;
            s->income = 5.0 * d;
            days.push_back(s);
        }
        DateFilter month;
        month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        QWidget host;
        host.resize(400, 300);
        QChart *chart =
            shownChart(&host, stat_charts::buildDailyChart(&host, month, std::nullopt, days, type, false));
        QVERIFY(chart);
        int lineCount = 0;
        for (QAbstractSeries *series : chart->series()) {
            if (auto *dots = qobject_cast<QScatterSeries *>(series)) {
                QCOMPARE(dots->markerSize(), 4.0);
                QCOMPARE(dots->count(), 2);
            } else if (auto *line = qobject_cast<QLineSeries *>(series)) {
                QCOMPARE(line->pen().widthF(), 1.0);
                ++lineCount;
            }
        }
        QCOMPARE(lineCount, lines);
    }

    // The category page's day bars name the first, the middle and the last day under the plot,
    // 12 px like the month names.
    void categoryDayBarsDayNames_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("leap February") << 2 << QStringList{"01", "14", "29"};
        QTest::newRow("30 days") << 4 << QStringList{"01", "15", "30"};
        QTest::newRow("31 days") << 5 << QStringList{"01", "15", "31"};
    }
    void categoryDayBarsDayNames()
    {
        QFETCH(int, month);
        QFETCH(QStringList, names);
        const int days = date_utils::getLastDateOfMonth(homefix::kYear, month);
        QWidget host;
        host.resize(400, 300);
        QChart *chart = shownChart(&host, stat_charts::buildCategoryBars(&host, {{5, 300.0}}, days, 0, false,
                                                                         homefix::kYear, month));
        QVERIFY(chart);
        // The names are the bottom axis' labels or texts drawn under the plot, whichever shows.
        QStringList shown;
        for (QAbstractAxis *axis : chart->axes(Qt::Horizontal)) {
            auto *days = qobject_cast<QCategoryAxis *>(axis);
            if (!days || !days->labelsVisible())
                continue;
            QCOMPARE(days->labelsFont().pixelSize(), 12);
            for (const QString &l : days->categoriesLabels())
                if (!withoutMarks(l).isEmpty())
                    shown << withoutMarks(l);
        }
        for (QGraphicsItem *item : chart->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
                if (text->isVisible() && text->sceneBoundingRect().top() >= chart->plotArea().bottom()) {
                    QCOMPARE(text->font().pixelSize(), 12);
                    shown << text->text();
                }
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, names);
    }

    // A month bar of the category page is the month's spending as the total above it counts it:
    // a spend's own fee is not added (nor a coupon taken off).
    void categoryMonthBarsMatchTheTotal_data()
    {
        QTest::addColumn<double>("fee");
        QTest::newRow("no fee") << 0.0;
        QTest::newRow("fee") << 2.0;
        QTest::newRow("coupon") << -3.0;
    }
    void categoryMonthBarsMatchTheTotal()
    {
        QFETCH(double, fee);
        Category c;
        c.id = 9101;
        c.type = 0;
        c.name = QStringLiteral("餐饮");
        HomeWindow *w = shots::window(400, 820, false);
        auto *page = new CategoryStatPage(c);
        w->pushPage(page);
        QTRY_VERIFY(page->isReady());
        QVERIFY(page->dateFilter().isYearFilter());
        Bill b;
        b.id = 9102;
        b.type = 0;
        b.money = 98.0;
        b.cateid = c.id;
        b.time = homefix::at(homefix::kYear, 3, 10);
        b.extra = BillExtra();
        b.extra->transfee = fee;
        page->onGetData(QList<Bill>{b});
        QCOMPARE(page->billList()->statSet.totalSpend(), 98.0);
        QTRY_VERIFY(!findShown(page, QStringLiteral("noBillData"))); // the rows without the bill are gone
        QWidget *bars = nullptr;
        QTRY_VERIFY((bars = findShown(page, QStringLiteral("categoryMonthBars"))));
        QChart *chart = qobject_cast<QChartView *>(bars)->chart();
        auto *series = qobject_cast<QBarSeries *>(chart->series().first());
        QVERIFY(series);
        QCOMPARE(series->barSets().first()->at(2), 98.0);
        QCOMPARE(drawnValueTexts(chart), QStringList{CurrencyHelper::getCommonCurrencySign() + "98.0"});
        delete w;
    }

    // The sub-category sheet gives each row its share of the parent's own total, fees booked on
    // the parent included, and draws every row square, the last one too.
    void subCategorySheetSharesOfTheParent_data()
    {
        QTest::addColumn<double>("parentFee");
        QTest::addColumn<QStringList>("shares");
        QTest::newRow("no fees") << 0.0 << QStringList{" 66.67%", " 33.33%"};
        QTest::newRow("fees booked on the parent") << 50.0 << QStringList{" 50.0%", " 25.0%"};
    }
    void subCategorySheetSharesOfTheParent()
    {
        QFETCH(double, parentFee);
        QFETCH(QStringList, shares);
        Category food;
        food.id = 9001;
        food.type = 0;
        food.name = QStringLiteral("餐饮");
        Category breakfast = food;
        breakfast.id = 9002;
        breakfast.name = QStringLiteral("早餐");
        auto sub = std::make_shared<CategoryStat>();
        sub->category = breakfast;
        sub->spend = 100.0;
        auto parent = std::make_shared<CategoryStat>();
        parent->category = food;
        parent->spend = 150.0; // 50 booked on itself, 100 on its sub-category
        parent->transfee = parentFee;
        parent->selfvalue = 50.0;
        parent->sublist = std::vector<std::shared_ptr<CategoryStat>>{sub};
        HomeWindow *w = shots::window(400, 800, false);
        auto *sheet = new SubCateStatListSheet(parent, 0, {});
        base::showSheet(w, sheet);
        QTRY_VERIFY(!sheet->isLoading());
        QCoreApplication::processEvents();
        QCOMPARE(sheet->rowCountShown(), 2);
        for (int i = 0; i < 2; ++i) {
            QWidget *row = sheet->rowAt(i);
            QVERIFY(row);
            QCOMPARE(row->property("shareText").toString(), shares[i]);
            QImage img(row->size(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            row->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
            QCOMPARE(qAlpha(img.pixel(0, img.height() - 1)), 255);
            QCOMPARE(qAlpha(img.pixel(img.width() - 1, img.height() - 1)), 255);
        }
        delete w;
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const QString suffix = shots::suffix(width, dark);
        HomeWindow *w = shots::window(width, 820, dark);
        homefix::openStatPage(w);
        QVERIFY(shots::save(w, dir, QStringLiteral("stat_page") + suffix));
        delete w;
        HomeWindow *c = shots::window(width, 820, dark);
        auto *page = new CategoryStatPage(*m_firstCategory);
        c->pushPage(page);
        QTRY_VERIFY(page->isReady());
        DateFilter may;
        may.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        page->setDateFilter(may);
        QTest::qWait(100);
        QVERIFY(shots::save(c, dir, QStringLiteral("stat_category") + suffix));
        // The year: the month bars with their values.
        DateFilter year;
        year.setYearFilter(homefix::kYear, false);
        page->setDateFilter(year);
        QTRY_VERIFY(findShown(page, QStringLiteral("categoryMonthBars")));
        QVERIFY(shots::save(c, dir, QStringLiteral("stat_category_year") + suffix));
        delete c;
    }

    // The charts on their own: a pie of sixty categories, the month bars of spend and income and
    // the day bars of a month with quiet days, one above the other.
    void chartScreenshots_data() { shots::addWidthThemeRows({400, 1280}); }
    void chartScreenshots()
    {
        SHOTS_FETCH_ROW(folder);
        shots::setTheme(dark);
        QWidget host;
        host.setStyleSheet(QStringLiteral("background:%1;").arg(AppTheme::current().cardColor.name()));
        host.resize(width, 1500);
        auto *col = new QVBoxLayout(&host);
        std::vector<std::shared_ptr<CategoryStat>> stats;
        double total = 0;
        for (int i = 0; i < 60; ++i) {
            auto s = std::make_shared<CategoryStat>();
            Category c;
            c.id = 9400 + i;
            c.type = 0;
            c.name = QStringLiteral("分类%1").arg(i + 1);
            s->category = c;
            s->spend = 60 - i;
            total += 60 - i;
            stats.push_back(s);
        }
        col->addWidget(stat_charts::buildCategoryPieChart(&host, stats, total, 0, 0, false, true));
        std::vector<std::shared_ptr<MonthStat>> months;
        for (int m : {1, 3, 7, 12}) {
            auto s = std::make_shared<MonthStat>();
            s->monthint = m;
            s->spend = 100.0 * m;
            s->income = 80.0 * m;
            months.push_back(s);
        }
        DateFilter year;
        year.setYearFilter(2024, false);
        col->addWidget(stat_charts::buildMonthChart(&host, year, months, -1, true));
        std::vector<std::shared_ptr<DayStat>> days;
        for (int d : {3, 9, 17, 18}) {
            auto s = std::make_shared<DayStat>();
            s->datetime = homefix::at(homefix::kYear, homefix::kMonth, d);
            s->spend = 10.0 * d;
            s->income = d == 17 ? 400.0 : 0.0;
            days.push_back(s);
        }
        DateFilter month;
        month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
        col->addWidget(stat_charts::buildDailyChart(&host, month, std::nullopt, days, -1, true));
        col->addWidget(stat_charts::buildCategoryBars(&host, {{1, 99999999.99}, {12, 99999999.99}}, 12, 0,
                                                      true, 2024, -1));
        col->addStretch();
        host.show();
        QVERIFY(shots::save(&host, folder, QStringLiteral("stat_charts") + shots::suffix(width, dark), 50));
        shots::setTheme(false);
    }
};

KELORA_WIDGET_TEST_MAIN(TestStatPage)
#include "tst_statpage.moc"

// The statistics page and the category statistics page driven as a person would, offscreen, over
// a fixture month; renders both at phone, tablet and desktop widths, light and dark.
#include "book/BookManager.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/baoxiao/BxPages.h"
#include "ui/base/HomeWindow.h"
#include "ui/stat/BillStatPage.h"
#include "ui/stat/CategoryStatPage.h"
#include "ui/stat/FilterPanels.h"
#include "ui/stat/StatCards.h"
#include "ui/stat/StatCharts.h"
#include "ui/stat/StatModule.h"
#include "ui/stat/StatSheets.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

using testui::findShown;
using testui::tap;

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
        m_firstCategory = CategoryDao().findById(*stored.begin());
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
        QVERIFY(findShown(page, QStringLiteral("categoryPieCard")));
        QVERIFY(findShown(page, QStringLiteral("categoryStatRow")));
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

    void categoryRowOpensItsSheet()
    {
        HomeWindow *w = shots::window(800, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QWidget *row = findShown(page, QStringLiteral("categoryStatRow"));
        QVERIFY(row);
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
        delete c;
    }
};

KELORA_WIDGET_TEST_MAIN(TestStatPage)
#include "tst_statpage.moc"

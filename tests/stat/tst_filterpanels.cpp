// The drop-down filter panels driven as a person would: period chips hand their filter over at
// once, custom dates only on "确定", and the more panel's amounts, type and confirm.
#include "common/TestMain.h"
#include "utils/Clock.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/stat/FilterPanels.h"
#include "ui/widget/KitAnimations.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>

namespace {
// Mid-January, so that "last month" falls in December of the year before.
const QDateTime kNow(QDate(2026, 1, 15), QTime(12, 0));

// Lets a redraw finish: the old content goes, the new one shows (both happen on the event loop).
void settle()
{
    // The order matters: the first pass runs queued redraws, which may post deletions. Those
    // deletions are then forced, because processEvents() alone can leave deferred deletes pending
    // when called straight from a test. The last pass handles what the deletions and new widgets
    // queued.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Finds a chip by its visible text, so the panel must already be shown. Returns null when no
// visible chip has that label. The pointer is good only until the next redraw, so callers look the
// chip up again after each click.
FilterDatePeriodButton *chip(QWidget *panel, const QString &label)
{
    settle();
    for (auto *b : panel->findChildren<FilterDatePeriodButton *>())
        if (b->text() == label && b->isVisible())
            return b;
    return nullptr;
}

// Copies the last filter handed over and counts the calls. Year and month start at -2 because -1
// is a real result ("no single year or month"), so a callback that never ran can't pass for one.
struct Handed {
    int calls = 0;
    qint64 year = -2, month = -2;
    std::optional<QDateTime> start, end;
    bool all = false, last2 = false;
    void take(const DateFilter &f)
    {
        ++calls;
        year = f.year;
        month = f.month;
        start = f.start;
        end = f.end;
        all = f.isAll();
        last2 = f.isLast2Year();
    }
};
} // namespace

// Qt Test runs initTestCase() once, then the other slots, calling a test once per row of its
// _data() partner. Each test builds its own panel, but language, clock and animation setting are
// shared by the whole run.
class TestFilterPanels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        KV::init();
        S::loadName(QStringLiteral("zh"));
        kit_anim::setEnabledForTest(false);
        // Pins "now" to kNow, so the expected years, months and the "2025-2026" label hold on
        // whatever day the test runs.
        kclock::setSource([] { return kNow.toMSecsSinceEpoch(); });
    }

    void periodChips_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("year");
        QTest::addColumn<qint64>("month");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("last2");
        QTest::newRow("this month") << S::date_filter_this_month() << qint64(2026) << qint64(1) << false << false;
        // One month back from January 2026 must also take the year down: 2025 and 12, not 2026 and
        // 0.
        QTest::newRow("last month, over the year end") << S::date_filter_last_month() << qint64(2025) << qint64(12) << false << false;
        QTest::newRow("this year") << S::date_filter_this_year() << qint64(2026) << qint64(-1) << false << false;
        QTest::newRow("last year") << S::date_filter_last_year() << qint64(2025) << qint64(-1) << false << false;
        // Year and month are both -1 here and in the "all" row; only the two flags tell them
        // apart.
        QTest::newRow("two years") << QStringLiteral("2025-2026") << qint64(-1) << qint64(-1) << false << true;
        QTest::newRow("all") << S::all() << qint64(-1) << qint64(-1) << true << false;
    }
    void periodChips()
    {
        QFETCH(QString, label);
        QFETCH(qint64, year);
        QFETCH(qint64, month);
        QFETCH(bool, all);
        QFETCH(bool, last2);
        Handed handed;
        DateFilter owner;
        // June 2024 matches none of the chips in the table, so each row starts with its chip
        // unselected.
        owner.setMonthFilter(2024, 6, false);
        DateFilterPanel panel([&](const DateFilter &f) { handed.take(f); }, &owner, false);
        panel.show();
        settle();
        FilterDatePeriodButton *b = chip(&panel, label);
        QVERIFY2(b, qPrintable(label));
        QVERIFY(!b->isSelected());
        b->click();
        // Checked without settle(), so the filter must be handed over within click() itself.
        QCOMPARE(handed.calls, 1);
        QCOMPARE(handed.year, year);
        QCOMPARE(handed.month, month);
        QCOMPARE(handed.all, all);
        QCOMPARE(handed.last2, last2);
        // The panel redraws with that chip selected; the owner's own filter is untouched.
        QVERIFY(chip(&panel, label)->isSelected());
        QCOMPARE(owner.year, qint64(2024));
        QCOMPARE(owner.month, qint64(6));
    }

    void customDatesGoOutOnConfirmOnly()
    {
        Handed handed;
        DateFilterPanel panel([&](const DateFilter &f) { handed.take(f); }, nullptr, false);
        panel.show();
        settle();
        // The confirm button is absent, not just hidden, until both dates are set.
        QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("customConfirm")));
        // Dates picked in either order; nothing is handed over before "确定".
        const QDateTime later(QDate(2025, 9, 30), QTime(0, 0));
        const QDateTime earlier(QDate(2025, 3, 1), QTime(0, 0));
        // True picks the start, false the end. The later date goes in as the start on purpose.
        panel.pickDate(true, later);
        settle();
        QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("customConfirm")));
        panel.pickDate(false, earlier);
        settle();
        QCOMPARE(handed.calls, 0);
        auto *startChip = panel.findChild<FilterDatePeriodButton *>(QStringLiteral("startChip"));
        QVERIFY(startChip && startChip->isSelected());
        QCOMPARE(startChip->text(), QStringLiteral("2025-09-30"));
        auto *ok = panel.findChild<FilterDatePeriodButton *>(QStringLiteral("customConfirm"));
        QVERIFY(ok);
        ok->click();
        QCOMPARE(handed.calls, 1);
        // The dates go out as picked, not swapped: start 2025-09-30, end 2025-03-01.
        QCOMPARE(handed.start, std::optional<QDateTime>(later));
        QCOMPARE(handed.end, std::optional<QDateTime>(earlier));
        QVERIFY(!chip(&panel, S::date_filter_this_month())->isSelected());
    }

    void aPickOnTheTwoYearRangeStartsAfresh()
    {
        Handed handed;
        DateFilterPanel panel([&](const DateFilter &f) { handed.take(f); }, nullptr, false);
        panel.show();
        settle();
        chip(&panel, QStringLiteral("2025-2026"))->click();
        QCOMPARE(handed.calls, 1);
        QVERIFY(handed.last2);
        // The two-year range is no custom range: a picked end stands alone.
        const QDateTime end(QDate(2025, 5, 31), QTime(0, 0));
        panel.pickDate(false, end);
        settle();
        // The pick replaces the two-year range, leaving an end without a start. So the start chip
        // shows its placeholder again, no confirm button is built, and the call count stays at the
        // 1 from the chip.
        QVERIFY(!panel.filter().start);
        QCOMPARE(panel.filter().end, std::optional<QDateTime>(end));
        QCOMPARE(panel.findChild<FilterDatePeriodButton *>(QStringLiteral("startChip"))->text(), S::common_start_date());
        QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("customConfirm")));
        QCOMPARE(handed.calls, 1);
    }

    void morePanelAmountsTypeAndConfirm()
    {
        int calls = 0;
        double min = 0, max = 0;
        // Both flags start opposite to the values expected at the end, so the callback has to
        // write each of them.
        bool income = false, spend = true;
        MoreFilterPanel panel(
            [&](const MoneyFilter &m, const TypesFilter &t, const BookFilter &) {
                ++calls;
                min = m.min;
                max = m.max;
                income = t.contains(1);
                spend = t.contains(0);
            },
            false);
        panel.show();
        settle();
        // -1 stands for "no bound" in amounts and for "all" in types, where 0 is spending and 1
        // income.
        QCOMPARE(panel.money().min, -1.0);
        QVERIFY(panel.types().contains(-1));
        QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("clearMoney"))->isVisible());
        // Spaces around the number are ignored; a text of nothing but spaces, as set further down,
        // removes the bound again.
        panel.setMinText(QStringLiteral(" 12.5 "));
        panel.setMaxText(QStringLiteral("300"));
        QCOMPARE(panel.money().min, 12.5);
        QCOMPARE(panel.money().max, 300.0);
        QTRY_VERIFY(panel.findChild<QWidget *>(QStringLiteral("clearMoney"))->isVisible());
        panel.setMaxText(QStringLiteral("  "));
        QCOMPARE(panel.money().max, -1.0);
        // One type at a time: income replaces "all".
        chip(&panel, S::income())->click();
        QVERIFY(chip(&panel, S::income())->isSelected());
        QVERIFY(!chip(&panel, S::all())->isSelected());
        // Neither amounts nor the type chip call back; the panel collects them until its confirm
        // button is clicked.
        QCOMPARE(calls, 0);
        settle();
        panel.findChild<FilterDatePeriodButton *>(QStringLiteral("moreConfirm"))->click();
        QCOMPARE(calls, 1);
        QCOMPARE(min, 12.5);
        QCOMPARE(max, -1.0);
        QVERIFY(income);
        QVERIFY(!spend);
        // The clear icon resets both bounds.
        panel.setMaxText(QStringLiteral("50"));
        settle();
        auto *clear = panel.findChild<QWidget *>(QStringLiteral("clearMoney"));
        // Found as a plain QWidget, which has no click(), so a real mouse click is sent to its
        // centre.
        QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());
        // Only the minimum is waited for; the maximum must be reset by the time it reads -1.
        QTRY_COMPARE(panel.money().min, -1.0);
        QCOMPARE(panel.money().max, -1.0);
    }

    // The amount fields take what an amount without sign can hold: letters, an exponent and a
    // "-" cannot be typed (each would have been read as some other bound).
    void morePanelFieldsTakeOnlyAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("bound");
        QTest::newRow("letters") << QStringLiteral("abc") << QString() << -1.0;
        // Only the "e" is refused, so the digits join to 15 instead of being read as 100000.
        QTest::newRow("exponent") << QStringLiteral("1e5") << QStringLiteral("15") << 15.0;
        QTest::newRow("minus") << QStringLiteral("-20") << QStringLiteral("20") << 20.0;
        QTest::newRow("cents") << QStringLiteral("12.5") << QStringLiteral("12.5") << 12.5;
        // The third decimal is refused as typed, so 12.345 is cut to 12.34 and never rounded to
        // 12.35.
        QTest::newRow("third decimal") << QStringLiteral("12.345") << QStringLiteral("12.34") << 12.34;
        // Of the 14 digits typed, the first 12 stay.
        QTest::newRow("too long") << QStringLiteral("12345678901234") << QStringLiteral("123456789012")
                                  << 123456789012.0;
    }
    void morePanelFieldsTakeOnlyAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, bound);
        // Fixes the point as decimal separator; under a system locale with a decimal comma the
        // "12.5" rows could read differently.
        KLMoneyFormatter::useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // A failed QVERIFY or QCOMPARE returns from the function at once, so the guard is what
        // puts the system locale back on every way out.
        const auto restore = qScopeGuard([] { KLMoneyFormatter::useLocale(QLocale::system()); });
        MoreFilterPanel panel([](const MoneyFilter &, const TypesFilter &, const BookFilter &) {}, false);
        panel.show();
        settle();
        for (const char *name : {"minMoney", "maxMoney"}) {
            auto *field = panel.findChild<QLineEdit *>(QLatin1String(name));
            QVERIFY(field);
            // Keys are sent one by one so that each character meets the field's input check;
            // QLineEdit::setText() would bypass a validator.
            QTest::keyClicks(field, typed);
            QCOMPARE(field->text(), shown);
        }
        QCOMPARE(panel.money().min, bound);
        QCOMPARE(panel.money().max, bound);
    }
};

KELORA_WIDGET_TEST_MAIN(TestFilterPanels)
#include "tst_filterpanels.moc"

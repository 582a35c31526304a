/*
 * Drives small kit widgets and input rules with clicks and key strokes, then reads back what they
 * show or report. Setup replaces the clock with a number the test sets and collects toasts in a
 * list, so a time limit can be checked without waiting and refusals can be counted. The list is
 * emptied before each test function, but the clock keeps its last value, so time checks must use
 * differences. The table functions feed rows to the body of the same name, which runs once per
 * row.
 */
#include "common/TestMain.h"
#include "core/UiSeams.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/Monotonic.h"
#include "ui/base/textformatter/MoneyValidator.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SmallViews.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <cmath>
#include <stdexcept>

class TestKit : public QObject {
    Q_OBJECT
private:
    // The installed clock source reads this member on each call, so assigning to it moves time at
    // once for the widgets under test.
    qint64 now = 10'000'000;
    // Messages caught by the toast sink, in the order shown; the sink's second argument is
    // dropped.
    QStringList toasts;

private slots:
    void initTestCase()
    {
        KV::init();
        S::loadName(QStringLiteral("zh"));
        monotonic::setSourceForTest([this] { return now; });
        seams::setToastSink([this](const QString &m, bool) { toasts << m; });
    }
    // Qt Test calls this before each test function and each data row, so toast counts start at
    // zero.
    void init() { toasts.clear(); }

    void refreshThrottle()
    {
        int refreshes = 0;
        KLRefreshButton b(KLRefreshButton::Style::AppBar, [&] { ++refreshes; });
        b.resize(40, 40);
        b.click(); // the first tap is accepted
        QCOMPARE(refreshes, 1);
        // The wait runs from the accepted tap at t. Taps at t+1000, t+2000 and t+2499 are refused
        // and t+2500 is accepted. Had the refused tap at t+2499 restarted the wait, the next one
        // would pass no sooner than t+4999.
        const qint64 t = now;
        now = t + 1000;
        b.click();
        now = t + 2000;
        b.click();
        now = t + 2499;
        b.click();
        QCOMPARE(refreshes, 1);
        // One toast per refused tap; the accepted first tap adds none.
        QCOMPARE(toasts, QStringList(3, QStringLiteral("请勿频繁操作")));
        now = t + 2500; // refused taps did not extend the wait
        b.startRefresh();
        b.click(); // also while the spinner shows
        QCOMPARE(refreshes, 2);
    }

    // Repaints are requested on a change of state: stopping an idle button asks for none, and two
    // starts in a row ask for one.
    void refreshStateChangesOnlyOnChange()
    {
        KLRefreshButton b(KLRefreshButton::Style::Floating);
        b.stopRefresh();
        QCOMPARE(b.repaintRequests(), 0);
        b.startRefresh();
        b.startRefresh();
        QCOMPARE(b.repaintRequests(), 1);
        QVERIFY(b.isRefreshing());
        b.click(); // no callback: only the time is recorded
        // In a full run the clock still stands at the last accepted tap of refreshThrottle, so a
        // wait shared between buttons would put a toast here.
        QVERIFY(toasts.isEmpty());
    }

    void refreshIndicatorShowsUntilDone()
    {
        // Keeps the indicator's done callback, which leaves the refresh pending until the test
        // ends it. show() has to start the refresh before it returns, otherwise finish would still
        // be empty and calling it would throw.
        std::function<void()> finish;
        KLRefreshIndicator ind(new QWidget, [&](std::function<void()> done) { finish = done; });
        ind.show();
        QVERIFY(ind.isRefreshing());
        finish();
        QVERIFY(!ind.isRefreshing());
    }

    // The frame around a page's list runs the page's refresh with the spinner; the spinner stops
    // when it ends, also when it throws, and a page that is gone is not asked.
    void refreshFrameStopsWhateverTheRefreshDoes_data()
    {
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<int>("runs");
        QTest::newRow("ends") << QStringLiteral("ends") << 1;
        // Still one run, because the counter is raised before the throw.
        QTest::newRow("throws") << QStringLiteral("throws") << 1;
        QTest::newRow("page gone") << QStringLiteral("gone") << 0;
    }
    void refreshFrameStopsWhateverTheRefreshDoes()
    {
        QFETCH(QString, refresh);
        QFETCH(int, runs);
        auto *owner = new QObject;
        int ran = 0;
        const bool throws = refresh == QLatin1String("throws");
        auto *ind = KLRefreshIndicator::around(
            new QScrollArea, owner,
            [&ran, throws]() -> QCoro::Task<> {
                // The inner lambda takes its values as parameters because those are copied into
                // the coroutine frame. Captures would live in the lambda object, a temporary that
                // is gone once this statement ends.
                return [](int *count, bool fail) -> QCoro::Task<> {
                    ++*count;
                    if (fail)
                        throw std::runtime_error("no answer");
                    co_return;
                }(&ran, throws);
            },
            "kit test", false);
        // The owner has to go before show(), which sets the refresh off; the count then stays 0
        // and the spinner must stop all the same.
        if (refresh == QLatin1String("gone"))
            delete owner;
        ind->show();
        QTRY_VERIFY(!ind->isRefreshing());
        QCOMPARE(ran, runs);
        delete ind;
        // In the "gone" row the owner is already deleted, and a second delete would be undefined
        // behaviour.
        if (refresh != QLatin1String("gone"))
            delete owner;
    }

    // Keys arrive one at a time, so a refused key is dropped and the later ones still go in:
    // "1.2.3" loses its second point and ends as "1.23", and "-005" loses its second zero and ends
    // as "-05". A lone point is the one row where the text grows, to "0.".
    void moneyRules_data()
    {
        QTest::addColumn<QString>("sep");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lone point") << "." << 2 << "." << "0.";
        QTest::newRow("lone minus") << "." << 2 << "-" << "-";
        QTest::newRow("minus point refused") << "." << 2 << "-." << "-";
        QTest::newRow("three decimals refused") << "." << 2 << "12.345" << "12.34";
        QTest::newRow("two points refused") << "." << 2 << "1.2.3" << "1.23";
        QTest::newRow("double zero refused") << "." << 2 << "005" << "05";
        QTest::newRow("minus double zero refused") << "." << 2 << "-005" << "-05";
        QTest::newRow("plain") << "." << 2 << "0.5" << "0.5";
        QTest::newRow("letters refused") << "." << 2 << "1a2b" << "12";
        QTest::newRow("second minus refused") << "." << 2 << "-1-2" << "-12";
        QTest::newRow("comma separator") << "," << 2 << "1,25" << "1,25";
        QTest::newRow("point is no separator for comma") << "," << 2 << "1.25" << "125";
        QTest::newRow("eight decimals") << "." << 8 << "5.123456789" << "5.12345678";
        QTest::newRow("separator typed last") << "." << 8 << "5." << "5.";
    }

    void moneyRules()
    {
        QFETCH(QString, sep);
        QFETCH(int, decimals);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The decimal separator comes from the formatter's locale: German gives the comma, the C
        // locale the point.
        KLMoneyFormatter::useLocale(sep == QLatin1String(",") ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
        QLineEdit field;
        field.setValidator(new MoneyValidator(decimals, 20, &field));
        QTest::keyClicks(&field, typed);
        // Reset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the German locale to later tests.
        KLMoneyFormatter::useLocale(QLocale::c());
        QCOMPARE(field.text(), shown);
    }

    // The validator also judges deletions. If it called the empty text invalid, QLineEdit would
    // undo the Backspace and "7" would stay.
    void moneyFieldDeletingLastCharLeavesEmpty()
    {
        OptionEditItem::Options o;
        o.title = QStringLiteral("金额");
        o.isMoney = true;
        OptionEditItem row(o);
        QTest::keyClicks(row.field(), QStringLiteral("7"));
        QTest::keyClick(row.field(), Qt::Key_Backspace);
        QCOMPARE(row.field()->text(), QString());
    }

    // The length limit holds for typing; an amount the program puts in is shown whole, and
    // typing cannot make it longer.
    void moneyFieldLimitsTypingOnly()
    {
        OptionEditItem::Options o;
        o.title = QStringLiteral("余额");
        o.isMoney = true;
        o.lengthLimit = 12;
        OptionEditItem row(o);
        QLineEdit *f = row.field();
        QTest::keyClicks(f, QStringLiteral("1234567890123"));
        QCOMPARE(f->text(), QStringLiteral("123456789012"));
        // These are 13 characters against a limit of 12, so a limit set as the field's maxLength
        // would cut the last one off.
        f->setText(QStringLiteral("1234567890.12"));
        QCOMPARE(f->text(), QStringLiteral("1234567890.12"));
        f->setCursorPosition(0);
        QTest::keyClicks(f, QStringLiteral("9"));
        QCOMPARE(f->text(), QStringLiteral("1234567890.12"));
        f->end(false);
        // Backspace takes the text from 13 to 12 characters, which is exactly full, so the "3"
        // typed next is refused.
        QTest::keyClick(f, Qt::Key_Backspace);
        QCOMPARE(f->text(), QStringLiteral("1234567890.1"));
        QTest::keyClicks(f, QStringLiteral("3"));
        QCOMPARE(f->text(), QStringLiteral("1234567890.1"));
        f->setText(QStringLiteral("5"));
        // One character is there and eleven are typed, which gives 12: the longer amount set
        // earlier has not raised the limit.
        QTest::keyClicks(f, QStringLiteral("12345678901"));
        QCOMPARE(f->text(), QStringLiteral("512345678901"));
    }

    void switchButtonAndBadges()
    {
        int tapped = -1;
        SwitchButton sb({QStringLiteral("支出"), QStringLiteral("收入")}, -1, [&](int i) { tapped = i; });
        // No parent lays the control out, so it needs a size before its segment rectangles can
        // give points to click.
        sb.resize(sb.sizeHint());
        QTest::mouseClick(&sb, Qt::LeftButton, {}, sb.segmentRect(1).center());
        QCOMPARE(tapped, 1);
        QTest::mouseClick(&sb, Qt::LeftButton, {}, sb.segmentRect(0).center()); // the marked one reports too
        QCOMPARE(tapped, 0);
        StatusBadgeWidget badge(QStringLiteral("abc"), Qt::red);
        QCOMPARE(badge.shownText(), QStringLiteral(" abc "));
    }

    // Counts presses instead of asking whether the button is enabled, so the test holds however
    // the button refuses them.
    void processButtonIgnoresPressesWhileLoading()
    {
        int presses = 0;
        ProcessButton::Options o;
        o.text = QStringLiteral("保存");
        o.onPressed = [&] { ++presses; };
        o.loading = true;
        ProcessButton b(o);
        b.button()->click();
        QCOMPARE(presses, 0);
        b.setLoading(false);
        b.button()->click();
        QCOMPARE(presses, 1);
    }

    void longTrailingRows()
    {
        ListTileWithLongTrailing::Options o;
        o.title = QStringLiteral("账户");
        o.trailing = QStringLiteral("很长很长的文本");
        ListTileWithLongTrailing withText(o);
        QVERIFY(withText.hasArrow());
        // The trailing text is still set here, so the widgets alone make the arrow go.
        o.trailingWidgets = {new QWidget};
        ListTileWithLongTrailing withViews(o);
        QVERIFY(!withViews.hasArrow());
    }

    void appBarDividerAndTap()
    {
        int taps = 0;
        KLAppBar::Options o;
        o.title = QStringLiteral("标题");
        o.onTap = [&] { ++taps; };
        KLAppBar bar(o);
        bar.resize(400, 56);
        QCOMPARE(bar.height(), 56);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(200, 28));
        QCOMPARE(taps, 1);
        KLAppBar plain(QStringLiteral("x"));
        QVERIFY(!plain.hasTapAction());
    }

    // The close icon of a bar reads its tooltip in the language of the texts.
    void appBarCloseTooltip_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("zh") << QStringLiteral("zh") << QStringLiteral("关闭");
        QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Close");
    }
    void appBarCloseTooltip()
    {
        QFETCH(QString, language);
        // Runs on an early return from a failed check too, so later tests get the Chinese texts
        // back.
        const auto restore = qScopeGuard([] { S::loadName(QStringLiteral("zh")); });
        S::loadName(language);
        KLAppBar::Options o;
        o.title = QStringLiteral("标题");
        o.leadingIcon = KIcon::Close;
        KLAppBar bar(o);
        auto *close = bar.findChild<QAbstractButton *>();
        QVERIFY(close);
        QTEST(close->toolTip(), "tooltip");
    }

    void validateInput_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("withEmptyMessage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces, no empty message") << "   " << false << "";
        QTest::newRow("spaces, empty message") << "   " << true << "空";
        QTest::newRow("nothing, empty message") << "" << true << "空";
        QTest::newRow("exactly max after trim") << "  12345  " << false << "";
        QTest::newRow("one too many") << "123456" << false << "长";
    }

    void validateInput()
    {
        QFETCH(QString, value);
        QFETCH(bool, withEmptyMessage);
        QFETCH(QString, expected);
        // nullopt as the empty message means blank input is accepted. The limit of 5 applies after
        // trimming: "  12345  " has nine characters but passes, "123456" does not. An empty
        // expected text stands for no error.
        const auto r = form_utils::validateInput(value, withEmptyMessage ? std::optional<QString>(QStringLiteral("空")) : std::nullopt,
                                                 QStringLiteral("长"), 5);
        QCOMPARE(r.value_or(QString()), expected);
    }

    void lineThroughLengths()
    {
        QFont f;
        f.setPixelSize(15);
        LineThrough lt(QStringLiteral("报销的午餐费用"), f, Qt::black, Qt::gray);
        // Measured with the same font instead of written as a number, since the width depends on
        // the fonts installed.
        const qreal full = std::ceil(QFontMetricsF(f).horizontalAdvance(QStringLiteral("报销的午餐费用")));
        const auto fits = lt.lineLengths(full + 10);
        QCOMPARE(fits.first, full);
        QCOMPARE(fits.second, 0.0);
        const auto wraps = lt.lineLengths(full / 2);
        QVERIFY(wraps.first <= full / 2);
        QVERIFY(wraps.second > 0);
    }

    void widthFrameFractions()
    {
        // The window is not shown, and Qt holds back resize events for hidden widgets, so the
        // fraction has to follow the window's size without one. Width alone does not decide: 800
        // wide gives 0.6 at height 600 and 0.8 at height 900.
        QWidget window;
        auto *content = new QWidget;
        auto *frame = new WidthResponsiveFrame(content, &window);
        window.resize(800, 600); // tablet, landscape
        QCOMPARE(frame->fraction(), 0.6);
        window.resize(800, 900);
        QCOMPARE(frame->fraction(), 0.8);
        window.resize(1280, 800);
        QCOMPARE(frame->fraction(), 0.4);
        window.resize(400, 800);
        QCOMPARE(frame->fraction(), 1.0);
    }
};

KELORA_WIDGET_TEST_MAIN(TestKit)
#include "tst_kit.moc"

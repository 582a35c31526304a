/*
 * Shows list sheets in an 800 by 600 window and checks which rows, spinner state and toasts result
 * from each way a load can go. A fake sheet logs its load hooks and can park a server call on a
 * gate, so a test decides when, and in which order, the replies arrive. Loading runs from the
 * event loop, so a test sets up the fake first, shows it, and then waits for the outcome. The
 * window and the toast list are shared by the tests and renewed before each one. The last tests
 * cover the ready-made option and tips sheets built on the same base.
 */
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "core/UiSeams.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/BasePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"

#include <QCoroSignal>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <stdexcept>

// A signal with no logic of its own: a coroutine awaits it, and a test emits it to let that
// coroutine go on.
class Gate : public QObject {
    Q_OBJECT
signals:
    void open();
};

namespace {
// A sheet whose hooks record their order and can be held open until the test releases them.
class FakeSheet : public AbsListSheet<QString> {
public:
    // With a preset list the sheet shows those items and calls none of the load hooks; without one
    // it loads through them.
    explicit FakeSheet(std::optional<QList<QString>> preset = std::nullopt)
        : AbsListSheet<QString>(Fields{QStringLiteral("选择"), std::nullopt, true}, preset)
    {
    }
    QStringList log;
    QList<QString> local;
    // Indexed by call number. A nullopt entry and a call past the end both answer with no list,
    // which is not the same as an empty list.
    QList<std::optional<QList<QString>>> remotes; // one per server call
    bool due = true;
    // Each flag makes its hook throw after it has logged itself, so the log still shows that the
    // hook ran.
    bool failDb = false, failApi = false;
    bool holdApi = false;
    // Filled only while holdApi is set, one gate for each server call. If it is set before the
    // first load, gate i belongs to call i.
    QList<Gate *> apiGates;
    int apiCalls = 0;

    // Works for item rows and for the placeholder, as both are built as a QLabel; another kind of
    // row would give null.
    QLabel *rowLabel(int i) const { return qobject_cast<QLabel *>(rowAt(i)); }

protected:
    QCoro::Task<QList<QString>> loadFromDB() override
    {
        log << QStringLiteral("db");
        if (failDb)
            throw std::runtime_error("disk gone");
        co_return local;
    }
    QCoro::Task<bool> needRefresh(const QList<QString> &l) override
    {
        // The size goes into the log to show which list was judged: one local row gives due(1), no
        // local rows give due(0).
        log << QStringLiteral("due(%1)").arg(l.size());
        co_return due;
    }
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override
    {
        // Numbered from 0, so the first call logs api0 and takes remotes[0].
        const int call = apiCalls++;
        log << QStringLiteral("api%1").arg(call);
        // The answer is made now: a held call resumes from the event loop, maybe after the
        // sheet is gone, and must not read it then.
        const bool fails = failApi;
        const std::optional<QList<QString>> answer = call < remotes.size() ? remotes.at(call) : std::nullopt;
        if (holdApi) {
            // Has no parent, so it outlives the sheet and can still be opened after the sheet is
            // gone.
            auto *g = new Gate;
            apiGates << g;
            co_await qCoro(g, &Gate::open);
        }
        // Thrown after the gate, so a held call can also fail late. Only locals kept in the
        // coroutine frame are used from here on.
        if (fails)
            throw std::runtime_error("network");
        co_return answer;
    }
    QWidget *buildItem(const QString &item, int) override { return new QLabel(item); }
    QWidget *buildEmptyPlaceHolder() override { return new QLabel(QStringLiteral("空")); }
    QList<ActionItem> buildActions() override { return actions; }

public:
    QList<ActionItem> actions;
};
} // namespace

// Qt Test runs the private slots: initTestCase() once at the start, init() and cleanup() around
// each test, the others as tests.
class TestListSheet : public QObject {
    Q_OBJECT
private:
    HomeWindow *w = nullptr;
    QStringList toasts;

    FakeSheet *open(FakeSheet *s)
    {
        base::showSheet(w, s);
        return s;
    }
    // The placeholder counts as a row too, so an empty list that has finished loading reads as one
    // row holding its text.
    QStringList rows(FakeSheet *s)
    {
        QStringList out;
        for (int i = 0; i < s->rowCountShown(); ++i)
            out << s->rowLabel(i)->text();
        return out;
    }

private slots:
    void initTestCase()
    {
        KV::init();
        S::loadName(QStringLiteral("zh"));
        // Set once for the whole run. The sink writes to the member list, so a test can wait for a
        // toast by its count.
        seams::setToastSink([this](const QString &m, bool) { toasts << m; });
    }
    void init()
    {
        // Toasts of an earlier test would spoil the checks that expect exactly one.
        toasts.clear();
        w = shots::pageWindow(800, 600);
    }
    // Runs after a failed test as well, so no window is carried over to the next one.
    void cleanup() { delete w; }

    // Holding the server call freezes the sheet between its two stages: the local row is already
    // shown while the spinner still runs. Opening the gate then replaces that row with the two
    // from the server.
    void localThenServerWhenDue()
    {
        auto *s = new FakeSheet;
        s->local = {QStringLiteral("本地")};
        s->remotes = {QList<QString>{QStringLiteral("服务器1"), QStringLiteral("服务器2")}};
        s->holdApi = true;
        open(s);
        QVERIFY(s->log.isEmpty()); // the first load waits for the first frame
        QTRY_COMPARE(s->log, (QStringList{QStringLiteral("db"), QStringLiteral("due(1)"), QStringLiteral("api0")}));
        QCOMPARE(rows(s), QStringList{QStringLiteral("本地")});
        QVERIFY(s->isSpinnerVisible());
        emit s->apiGates.at(0)->open();
        QTRY_COMPARE(rows(s), (QStringList{QStringLiteral("服务器1"), QStringLiteral("服务器2")}));
        QVERIFY(!s->isSpinnerVisible());
    }

    // There are no local rows here, hence due(0). The log has no api entry, because a list that is
    // not due ends the load there.
    void notDueStopsAfterLocalRows()
    {
        auto *s = new FakeSheet;
        s->due = false;
        open(s);
        QTRY_COMPARE(s->log, (QStringList{QStringLiteral("db"), QStringLiteral("due(0)")}));
        QVERIFY(!s->isSpinnerVisible());
        QCOMPARE(rows(s), QStringList{QStringLiteral("空")}); // placeholder once loading ended
    }

    void absentServerListKeepsLocalRows()
    {
        auto *s = new FakeSheet;
        s->local = {QStringLiteral("本地")};
        s->remotes = {std::nullopt};
        open(s);
        // Waits for the server call first, so that the spinner check below speaks of the state
        // after it and not of the time before loading began.
        QTRY_VERIFY(s->log.contains(QStringLiteral("api0")));
        QTRY_VERIFY(!s->isSpinnerVisible());
        QCOMPARE(rows(s), QStringList{QStringLiteral("本地")});
    }

    void serverFailureIsToastedAndKeepsRows()
    {
        auto *s = new FakeSheet;
        s->local = {QStringLiteral("本地")};
        s->failApi = true;
        open(s);
        // The toast marks the point where the failure has been handled, so the state can be
        // checked from here.
        QTRY_COMPARE(toasts.size(), 1);
        QVERIFY(!s->isLoading());
        QVERIFY(!s->isSpinnerVisible());
        QCOMPARE(rows(s), QStringList{QStringLiteral("本地")});
    }

    void localFailureIsToastedToo()
    {
        auto *s = new FakeSheet;
        s->failDb = true;
        open(s);
        QTRY_COMPARE(toasts.size(), 1);
        QVERIFY(!s->isSpinnerVisible());
        // The log stops at db: a failed local load asks neither whether a refresh is due nor the
        // server.
        QCOMPARE(s->log, QStringList{QStringLiteral("db")});
    }

    // Two loads are under way at once. Call 0 holds the old list and call 1 the new one; call 1 is
    // released first, so the reply of call 0 comes last and must be dropped.
    void olderReplyCannotOverwriteNewer()
    {
        auto *s = new FakeSheet;
        s->holdApi = true;
        s->remotes = {QList<QString>{QStringLiteral("旧")}, QList<QString>{QStringLiteral("新")}};
        open(s);
        // Call 0 has to be parked before the reload starts, otherwise the gate numbers would not
        // tell the two loads apart.
        QTRY_COMPARE(s->apiGates.size(), 1);
        s->loadData(); // a reload, e.g. on an event
        QTRY_COMPARE(s->apiGates.size(), 2);
        emit s->apiGates.at(1)->open();
        QTRY_COMPARE(rows(s), QStringList{QStringLiteral("新")});
        emit s->apiGates.at(0)->open();
        // A fixed wait, because the rows are already right: a retrying compare would pass at once,
        // before the late reply had a chance to do harm.
        QTest::qWait(20);
        QCOMPARE(rows(s), QStringList{QStringLiteral("新")});
        QVERIFY(!s->isSpinnerVisible());
    }

    void closedSheetIsNotTouched()
    {
        auto *s = new FakeSheet;
        s->holdApi = true;
        s->remotes = {QList<QString>{QStringLiteral("x")}};
        Overlay *o = base::showSheet(w, s);
        QTRY_COMPARE(s->apiGates.size(), 1);
        // Fetched now, since the list of gates is a member of the sheet and goes with it.
        Gate *g = s->apiGates.at(0);
        o->dismiss();
        // Runs the deletions already queued by deleteLater() at once, before the gate opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        emit g->open(); // must not crash
        QTest::qWait(10);
        // Nobody else owns the gate. It is deleted only after the wait, when the coroutine has had
        // time to leave it.
        delete g;
    }

    void presetItemsNeverLoad()
    {
        auto *s = new FakeSheet(QList<QString>{QStringLiteral("A"), QStringLiteral("B")});
        open(s);
        // Gives a load that should not happen the time to show up in the log.
        QTest::qWait(20);
        QVERIFY(s->log.isEmpty());
        QVERIFY(!s->isSpinnerVisible());
        QCOMPARE(rows(s), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }

    // An action without an icon keeps the icon's place: its label stands where it would with one.
    void titleActionKeepsItsIconPlace()
    {
        auto *s = new FakeSheet(QList<QString>{QStringLiteral("A")});
        // Both labels are the same, so any difference between the two buttons comes from the icon.
        s->actions = {{QStringLiteral("统计"), KIcon::Chart, {}}, {QStringLiteral("统计"), KIcon::None, {}}};
        open(s);
        QTest::qWait(10);
        const auto buttons =
            s->findChild<QWidget *>(QStringLiteral("sheetActions"))->findChildren<KitButton *>();
        QCOMPARE(buttons.size(), 2);
        KitButton *withIcon = buttons.at(0);
        KitButton *without = buttons.at(1);
        QCOMPARE(without->size(), withIcon->size());
        const QImage a = withIcon->grab().toImage();
        const QImage b = without->grab().toImage();
        // Cuts 28 pixels off the right edge: for a button 90 wide, columns 0 to 61 are compared.
        const QRect label(0, 0, a.width() - 8 - 20, a.height()); // all but the icon
        QCOMPARE(b.copy(label), a.copy(label));
        QVERIFY(b != a); // only the icon is missing
    }

    void optionSheetReportsIndexAndText()
    {
        // Starts at -1, which no row has, so a callback that never ran cannot pass for a click.
        // Clicking row 1 must give 1 and the second text.
        int idx = -1;
        QString text;
        auto *s = new SimpleOptionListSheet({QStringLiteral("相机"), QStringLiteral("相册")}, QStringLiteral("选择图片"),
                                            [&](int i, const QString &t) {
                                                idx = i;
                                                text = t;
                                            });
        base::showSheet(w, s);
        QTest::qWait(10);
        QCOMPARE(s->rowCountShown(), 2);
        QWidget *row = s->rowAt(1);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(idx, 1);
        QCOMPARE(text, QStringLiteral("相册"));
        QCOMPARE(w->overlayCount(), 1); // the caller closes it
    }

    void tipsSheets()
    {
        int confirms = 0;
        BaseTipsListSheet::Buttons b;
        b.cancelText = QString(); // empty: no cancel button
        b.confirmText = QStringLiteral("知道了");
        b.onConfirm = [&](BaseTipsListSheet *) { ++confirms; };
        auto *s = new IndexTipsListSheet(QStringLiteral("说明"), {QStringLiteral("一"), QStringLiteral("二")}, b);
        Overlay *o = base::showSheet(w, s);
        QVERIFY(!s->findChild<KitButton *>(QStringLiteral("tipsCancel")));
        // Rows are named by index from 0, so tipsRow1 is the second item.
        QCOMPARE(s->findChild<QLabel *>(QStringLiteral("tipsRow1"))->text(), QStringLiteral("二"));
        QTest::mouseClick(s->findChild<KitButton *>(QStringLiteral("tipsConfirm")), Qt::LeftButton);
        QCOMPARE(confirms, 1);
        QCOMPARE(w->overlayCount(), 1); // the sheet never closes itself
        QTest::mouseClick(s->findChild<QAbstractButton *>(QStringLiteral("sheetClose")), Qt::LeftButton);
        QVERIFY(o->isClosing());
    }

    // On a low window a long tips sheet stays inside the window: the rows and the button scroll
    // under the header, and the button can be reached and pressed.
    void longTipsSheetScrollsInALowWindow()
    {
        // Low enough that eight long items and the button do not fit and the sheet has to scroll.
        w->resize(400, 520);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QStringList items;
        for (int i = 0; i < 8; ++i)
            items << QStringLiteral("第%1条说明：记账时优惠金额从支出中扣除，手续费另计，退款按原路返回。")
                         .arg(i + 1);
        int confirms = 0;
        BaseTipsListSheet::Buttons b;
        b.confirmText = QStringLiteral("我知道了");
        b.onConfirm = [&](BaseTipsListSheet *) { ++confirms; };
        auto *s = new IndexTipsListSheet(QStringLiteral("说明"), items, b);
        Overlay *o = base::showSheet(w, s);
        // The panel's geometry is read only once the opening animation is over, as it may still
        // change before that.
        QTRY_VERIFY(!o->isAnimating());
        QCoreApplication::processEvents();
        const QRect panel = o->panel()->geometry();
        // QRect::bottom() is the last row inside the rectangle: in a window 520 high the lowest
        // allowed value is 519.
        QVERIFY2(panel.top() >= 0 && panel.bottom() < w->height(),
                 qPrintable(QStringLiteral("panel %1..%2").arg(panel.top()).arg(panel.bottom())));
        auto *area = s->findChild<QScrollArea *>();
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0); // taller than the panel: it scrolls
        auto *header = s->findChild<SimpleSheetHeaderWidget *>();
        const QPoint headerAt = header->mapTo(w, QPoint());
        // Fully within the window, the panel and the part of the list shown.
        auto shown = [&](QWidget *x) {
            // The same widget is measured twice, in window and in viewport coordinates: a row
            // scrolled out of view can still lie within the window.
            const QRect inWindow(x->mapTo(w, QPoint()), x->size());
            const QRect inView(x->mapTo(area->viewport(), QPoint()), x->size());
            return w->rect().contains(inWindow) && o->panel()->geometry().contains(inWindow) &&
                   area->viewport()->rect().contains(inView);
        };
        QVERIFY(shown(s->findChild<QLabel *>(QStringLiteral("tipsRow0"))));
        auto *confirm = s->findChild<KitButton *>(QStringLiteral("tipsConfirm"));
        QVERIFY(!shown(confirm));
        // Each turn is one wheel notch downwards (-120). The limit of 50 ends the loop if the
        // wheel has no effect, and the compare after it then fails.
        for (int i = 0; i < 50 && bar->value() < bar->maximum(); ++i) {
            const QPointF c = area->viewport()->rect().center();
            QWheelEvent turn(c, area->viewport()->mapToGlobal(c), QPoint(), QPoint(0, -120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(area->viewport(), &turn);
        }
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(shown(s->findChild<QLabel *>(QStringLiteral("tipsRow%1").arg(items.size() - 1))));
        QVERIFY(shown(confirm));
        QCOMPARE(header->mapTo(w, QPoint()), headerAt); // the header stays in place
        QTest::mouseClick(confirm, Qt::LeftButton);
        QCOMPARE(confirms, 1);
    }
};

// The moc file included below carries the meta-object code of the Q_OBJECT classes declared in
// this source file.
KELORA_WIDGET_TEST_MAIN(TestListSheet)
#include "tst_listsheet.moc"

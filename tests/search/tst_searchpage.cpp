// The search page against the server: the offer under the keyword and a pull on the results ask
// for the first page with the spinner showing; no further page goes out before the first one has
// answered; a failed first page empties the results and leaves the load-more row.
#include "common/TestMain.h"
#include "common/TestWindow.h"
#include "common/WidgetFinders.h"
#include "common/database/DbFixtures.h"
#include "common/database/ServerSession.h"
#include "common/database/TestBills.h"
#include "utils/Clock.h"
#include "database/BillDao.h"
#include "fakeserver/BudgetSearchHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/search/SearchPage.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/OpacityFade.h"
#include "ui/widget/RefreshControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTextDocument>
#include <QWheelEvent>

using namespace testbills;

namespace {
const QString kUid = QString::fromLatin1(FakeServer::kDemoUid);

Bill bill(qint64 id, const QString &remark, qint64 time)
{
    return make({.id = id,
                 .userid = kUid,
                 .bookid = -1,
                 .time = time,
                 .type = 0,
                 .money = 10,
                 .cateid = 1,
                 .remark = remark});
}

QList<qint64> shownIds(SearchPage *page)
{
    QList<qint64> out;
    for (const BillPtr &b : page->presenter().billList().billList)
        out << b->id.value_or(0);
    return out;
}

void sendWheelUp(QWidget *viewport)
{
    const QPointF at(viewport->width() / 2.0, 20);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
}

// A tap on the last row of the results, where the load-more row sits.
void tapLastRow(SearchPage *page)
{
    BillListView *list = page->listView();
    const int row = list->model()->size() - 1;
    QVERIFY(row >= 0);
    QTest::mouseClick(list->canvas(), Qt::LeftButton, {},
                      QPoint(list->canvas()->width() / 2, list->rowTop(row) + 10));
    QCoreApplication::processEvents();
}
} // namespace

class TestSearchPage : public QObject {
    Q_OBJECT
    nettest::Env env;
    BudgetSearchHandlers *handlers = nullptr;
    HomeWindow *win = nullptr;
    QPointer<SearchPage> page;

    QList<FakeServer::Request> searches() const { return env.server.requestsTo("bill", "listbysearchv2"); }

    // The page with the keyword typed and its local results shown.
    void openAndType(const QString &keyword)
    {
        page = new SearchPage;
        win->pushPage(page);
        page->input()->insert(keyword);
        QTRY_VERIFY(!page->presenter().searching());
    }

private slots:
    void initTestCase()
    {
        kit_anim::setEnabledForTest(false);
        kclock::setSource([] { return at(2026, 12, 14) * 1000; });
        QVERIFY(env.setUp());
        handlers = new BudgetSearchHandlers(env.server);
        handlers->attach();
    }
    void init()
    {
        QVERIFY(dbfixtures::freshSessionAs(env, kUid, -1));
        handlers->pageSize = 2;
        env.server.bills() = nlohmann::ordered_json::object();
        env.server.clearCannedReplies();
        // Two local matches; the server's five lie before, between and after them.
        BillDao().saveAll(QList<Bill>{bill(1, QStringLiteral("午饭 本机"), at(2026, 1, 5)),
                                      bill(2, QStringLiteral("午饭 本机2"), at(2026, 1, 2))});
        const QList<Bill> server{bill(300, QStringLiteral("午饭 服务器"), at(2026, 1, 10)),
                                 bill(301, QStringLiteral("午饭 服务器"), at(2026, 1, 8)),
                                 bill(302, QStringLiteral("午饭 服务器"), at(2026, 1, 4)),
                                 bill(303, QStringLiteral("午饭 服务器"), at(2026, 1, 3)),
                                 bill(304, QStringLiteral("午饭 服务器"), at(2025, 12, 30))};
        for (const Bill &b : server)
            env.server.bills()[std::to_string(*b.id)] = b.toJson();
        win = testui::mainWindow(400, 800);
        env.server.clearRequests();
    }
    void cleanup()
    {
        kit_anim::setEnabledForTest(false);
        env.server.setOnRequest({});
        QVERIFY(env.waitForOpenRequests());
        testui::closeWindow(win);
    }

    // The offer reads "没有找到？从服务器搜索:" and two spaces before the keyword.
    void offerKeepsBothSpaces()
    {
        openAndType(QStringLiteral("午饭"));
        QLabel *offer = page->serverOffer();
        QVERIFY(offer->isVisibleTo(page));
        QTextDocument shown;
        shown.setHtml(offer->text());
        QCOMPARE(shown.toPlainText(), QStringLiteral("没有找到？从服务器搜索:  午饭"));
    }

    // A keyword of hundreds of letters without a blank is shortened in its middle: the offer
    // stays within the phone's width and shows both ends of it.
    void longKeywordStaysWithinThePage()
    {
        const QString keyword =
            QStringLiteral("start") + QString(300, QLatin1Char('w')) + QStringLiteral("end");
        openAndType(keyword);
        QLabel *offer = page->serverOffer();
        QVERIFY(offer->isVisibleTo(page));
        QVERIFY2(offer->minimumSizeHint().width() <= page->width(),
                 qPrintable(QString::number(offer->minimumSizeHint().width())));
        QTextDocument shown;
        shown.setHtml(offer->text());
        const QString text = shown.toPlainText();
        QVERIFY(text.contains(QStringLiteral("  start")));
        QVERIFY(text.endsWith(QStringLiteral("end")));
        QVERIFY(text.contains(QChar(0x2026)));
        QCOMPARE(page->input()->text(), keyword);
    }

    // Tapping the offer, or pulling the results down, shows the spinner, which runs the first
    // page; its answer replaces the local results.
    void firstPageWithTheSpinner_data()
    {
        QTest::addColumn<bool>("pull");
        QTest::newRow("offer") << false;
        QTest::newRow("pull") << true;
    }
    void firstPageWithTheSpinner()
    {
        QFETCH(bool, pull);
        openAndType(QStringLiteral("午饭"));
        QCOMPARE(shownIds(page), (QList<qint64>{1, 2}));
        KLRefreshIndicator *indicator = page->refreshIndicator();
        QVERIFY(indicator);
        QVERIFY(!indicator->isRefreshing());
        bool spinningWhileAsked = false;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() == QLatin1String("bill/listbysearchv2"))
                spinningWhileAsked = indicator->isRefreshing();
        });
        if (pull) {
            for (int i = 0; i < 3; ++i)
                sendWheelUp(page->listView()->viewport());
        } else {
            testui::tap(page->serverOffer());
        }
        QVERIFY(indicator->isRefreshing());
        QTRY_VERIFY(!indicator->isRefreshing());
        QVERIFY(spinningWhileAsked);
        const auto reqs = searches();
        QCOMPARE(reqs.size(), 1);
        QVERIFY(reqs[0].field(QStringLiteral("mt")).toLongLong() > 100000000000LL); // milliseconds
        QCOMPARE(shownIds(page), (QList<qint64>{300, 301}));
        QVERIFY(page->hasLoadMoreRow());
    }

    // While the first page is out the list still holds the local results: neither the load-more
    // row nor the end of the list asks for a further page (its cursor would be a local bill's
    // time, and the server's bills before it would never show). Once it has answered, the next
    // page follows the first.
    void noFurtherPageBeforeTheFirst_data()
    {
        QTest::addColumn<bool>("byScroll");
        QTest::newRow("load-more row") << false;
        QTest::newRow("end of the list") << true;
    }
    void noFurtherPageBeforeTheFirst()
    {
        QFETCH(bool, byScroll);
        openAndType(QStringLiteral("午饭"));
        bool rowShown = false;
        env.server.setOnRequest([&](const FakeServer::Request &r) {
            if (r.ctrlAct() != QLatin1String("bill/listbysearchv2") || searches().size() != 1)
                return;
            rowShown = page->hasLoadMoreRow();
            if (byScroll)
                page->showMore();
            else
                tapLastRow(page);
        });
        testui::tap(page->serverOffer());
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        QVERIFY(rowShown);
        QTest::qWait(100);
        QCOMPARE(searches().size(), 1);
        QCOMPARE(shownIds(page), (QList<qint64>{300, 301}));
        env.server.setOnRequest({});
        tapLastRow(page);
        QTRY_COMPARE(shownIds(page), (QList<qint64>{300, 301, 302}));
        const auto reqs = searches();
        QCOMPARE(reqs.size(), 2);
        QCOMPARE(reqs[1].field(QStringLiteral("mt")).toLongLong(), at(2026, 1, 8));
    }

    // The clear icon and the server offer fade in over 250 ms as a keyword is typed, and out as
    // it is cleared: read at the page's own redraws, not by the clock.
    void clearAndOfferFade()
    {
        kit_anim::setEnabledForTest(true);
        page = new SearchPage;
        win->pushPage(page);
        QTRY_VERIFY(page->isVisible());
        OpacityFade *clear = OpacityFade::of(page->clearIcon());
        OpacityFade *offer = OpacityFade::of(page->serverOffer());
        QVERIFY(clear && offer);
        QCOMPARE(clear->opacity(), 0.0);
        QVERIFY(!page->serverOffer()->isVisibleTo(page));

        struct Seen {
            QAbstractAnimation::State state;
            double from, to, opacity;
            int duration;
            bool visible;
        };
        QList<Seen> clears, offers;
        // Goes with this function, whatever way it returns.
        QObject watcher;
        connect(&page->presenter(), &SearchPresenterImpl::changed, &watcher, [&] {
            const auto seen = [this](OpacityFade *f, QWidget *w) {
                return Seen{f->animation()->state(), f->animation()->startValue().toDouble(),
                            f->animation()->endValue().toDouble(), f->opacity(), f->animation()->duration(),
                            w->isVisibleTo(page)};
            };
            clears << seen(clear, page->clearIcon());
            offers << seen(offer, page->serverOffer());
        });
        page->input()->insert(QStringLiteral("午饭"));
        QTRY_VERIFY(!clears.isEmpty());
        for (const QList<Seen> *l : {&clears, &offers}) {
            const Seen &first = l->first();
            QCOMPARE(first.state, QAbstractAnimation::Running);
            QCOMPARE(first.duration, 250);
            QCOMPARE(first.from, 0.0);
            QCOMPARE(first.to, 1.0);
            QVERIFY(first.opacity < 1.0);
            QVERIFY(first.visible);
        }
        QTRY_COMPARE(clear->opacity(), 1.0);
        QTRY_COMPARE(offer->opacity(), 1.0);

        clears.clear();
        offers.clear();
        page->input()->clear();
        QTRY_VERIFY(!clears.isEmpty());
        for (const QList<Seen> *l : {&clears, &offers}) {
            const Seen &first = l->first();
            QCOMPARE(first.state, QAbstractAnimation::Running);
            QCOMPARE(first.from, 1.0);
            QCOMPARE(first.to, 0.0);
            // Still on the page while it fades.
            QVERIFY(first.visible);
        }
        QTRY_COMPARE(clear->opacity(), 0.0);
        // The offer leaves no gap once faded; the clear icon keeps its place in the box.
        QTRY_VERIFY(!page->serverOffer()->isVisibleTo(page));
        QVERIFY(page->clearIcon()->isVisibleTo(page));
        QVERIFY(page->clearIcon()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // A failed first page empties the results; the load-more row stays and asks again.
    void failedFirstPageEmptiesTheResults()
    {
        openAndType(QStringLiteral("午饭"));
        env.server.setCannedReply(QStringLiteral("bill/listbysearchv2"), {200, R"({"ec":500,"em":"忙"})"});
        testui::tap(page->serverOffer());
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        QVERIFY(shownIds(page).isEmpty());
        QVERIFY(page->hasLoadMoreRow());
        QCOMPARE(page->listView()->model()->size(), 1); // the load-more row alone
        tapLastRow(page);
        QTRY_COMPARE(shownIds(page), (QList<qint64>{300, 301}));
        QCOMPARE(searches().size(), 2);
    }
};

KELORA_WIDGET_TEST_MAIN(TestSearchPage)
#include "tst_searchpage.moc"

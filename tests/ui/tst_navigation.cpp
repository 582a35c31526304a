#include "common/TestMain.h"
#include "core/kv/KV.h"
#include "ui/base/BasePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QLineEdit>
#include <QPointer>

namespace {
// A page that counts the events it receives and records where its clean-up ran.
class CountingPage : public BasePage {
public:
    int received = 0;
    int *startedWithListeners = nullptr;
    QStringList *log = nullptr;

protected:
    page_events::EventMap initEventBus() override
    {
        return {{QStringLiteral("account.change"), [this](const QVariant &) { ++received; }},
                {QStringLiteral("ignored"), nullptr}};
    }
    void onStart() override
    {
        if (startedWithListeners)
            *startedWithListeners = EventBus::instance().listenerCount(QStringLiteral("account.change"));
    }
};

class SilentPage : public BasePage {};
} // namespace

class TestNavigation : public QObject {
    Q_OBJECT
private:
    int listeners() { return EventBus::instance().listenerCount(QStringLiteral("account.change")); }

private slots:
    void initTestCase() { KV::init(); }

    void pushAndPopRegisterForExactlyThePagesLife()
    {
        HomeWindow w;
        w.resize(800, 600);
        w.pushPage(new SilentPage); // root
        const int before = listeners();
        int seenAtStart = -1;
        auto *page = new CountingPage;
        page->startedWithListeners = &seenAtStart;
        QVERIFY(!page->isStarted());
        base::gotoPage(w.topPage(), page);
        QCOMPARE(w.topPage(), page);
        QCOMPARE(seenAtStart, before + 1); // registered before the page's own start
        QCOMPARE(EventBus::instance().listenerCount(QStringLiteral("ignored")), 0);

        EventBus::instance().sendEvent(QStringLiteral("account.change"), true);
        QCOMPARE(page->received, 1);

        QPointer<CountingPage> guard(page);
        QVERIFY(base::popPage(page));
        QCOMPARE(w.pageCount(), 1);
        QTRY_VERIFY(!guard);
        QCOMPARE(listeners(), before);
        QVERIFY(!EventBus::instance().sendEvent(QStringLiteral("nothing.here")));
    }

    void twoInstancesBothReceiveAndClosingOneKeepsTheOther()
    {
        HomeWindow w;
        w.pushPage(new SilentPage);
        auto *a = new CountingPage;
        auto *b = new CountingPage;
        base::gotoPage(&w, a);
        base::gotoPage(&w, b);
        EventBus::instance().sendEvent(QStringLiteral("account.change"));
        QCOMPARE(a->received, 1);
        QCOMPARE(b->received, 1);
        w.popPage();
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EventBus::instance().sendEvent(QStringLiteral("account.change"));
        QCOMPARE(a->received, 2);
    }

    // A page that closes itself (after a request, say) closes only itself: a page the user
    // opened over it meanwhile stays shown, and the overlays of that page stay with it.
    void closingAPageUnderTheTopKeepsTheTop()
    {
        HomeWindow w;
        w.resize(800, 600);
        auto *root = new SilentPage;
        w.pushPage(root);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *a = new CountingPage;
        auto *b = new SilentPage;
        base::gotoPage(&w, a);
        auto *insideA = new QLineEdit(a);
        base::gotoPage(&w, b);
        Overlay *sheetOfB = base::showSheet(b, new QWidget);
        QPointer<CountingPage> guardA(a);
        const int before = listeners();
        QVERIFY(base::popPage(insideA));
        QCOMPARE(w.pageCount(), 2);
        QCOMPARE(w.topPage(), static_cast<QWidget *>(b));
        QVERIFY(b->isVisible());
        QTRY_VERIFY(!guardA);
        QCOMPARE(listeners(), before - 1);
        QCOMPARE(w.topOverlay(), sheetOfB);
        // A page opened later covers the sheet of b; closing it brings the sheet back.
        auto *c = new SilentPage;
        base::gotoPage(&w, c);
        QVERIFY(!sheetOfB->isVisible());
        QVERIFY(base::popPage(c));
        QVERIFY(sheetOfB->isVisible());
        sheetOfB->dismiss();
        // A widget on no page of the stack, and the root page, close nothing.
        QLineEdit loose;
        QVERIFY(!base::popPage(&loose));
        QVERIFY(!base::popPage(root));
        QCOMPARE(w.pageCount(), 2);
        QVERIFY(base::popPage(b));
        QCOMPARE(w.pageCount(), 1);
    }

    // Sheets and dialogs belong to the page they were opened from (one opened from a sheet, to
    // that sheet's page): when the page closes or is destroyed they go with it, so nothing on them
    // can call into it any more. Overlays of other pages stay.
    void overlaysGoWithTheirPage_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the top page closes itself") << "top";
        QTest::newRow("a page under the top closes itself") << "under";
        QTest::newRow("a page inside the root is destroyed") << "destroyed";
    }

    void overlaysGoWithTheirPage()
    {
        QFETCH(QString, how);
        HomeWindow w;
        w.resize(800, 600);
        auto *root = new SilentPage;
        w.pushPage(root);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *rootField = new QLineEdit(root);
        QPointer<Overlay> rootSheet = base::showSheet(rootField, new QWidget);
        QPointer<QWidget> page = new SilentPage;
        if (how == QLatin1String("destroyed")) {
            page->setParent(root);
            page->show();
        } else {
            base::gotoPage(&w, page);
        }
        auto *opener = new QLineEdit(page);
        auto *sheetContent = new QWidget;
        auto *inSheet = new QLineEdit(sheetContent);
        QPointer<Overlay> sheet = base::showSheet(opener, sheetContent);
        QPointer<Overlay> dialog = base::showSheet(inSheet, new QWidget);
        QPointer<SilentPage> over;
        if (how == QLatin1String("under")) {
            over = new SilentPage;
            base::gotoPage(&w, over);
            QVERIFY(!sheet->isVisible());
        }
        if (how == QLatin1String("destroyed"))
            delete page.data();
        else
            QVERIFY(base::popPage(opener));
        QVERIFY(!sheet || sheet->isClosing());
        QVERIFY(!dialog || dialog->isClosing());
        QTRY_VERIFY(!sheet && !dialog && !page);
        QVERIFY(rootSheet && !rootSheet->isClosing());
        if (over) {
            // The page on top is untouched and its own page stays shown.
            QCOMPARE(w.topPage(), static_cast<QWidget *>(over.data()));
            QCOMPARE(w.topOverlay(), nullptr);
            QVERIFY(base::popPage(over));
        }
        QCOMPARE(w.topOverlay(), rootSheet.data());
        QVERIFY(rootSheet->isVisible());
    }

    void rootPageIsNeverPopped()
    {
        HomeWindow w;
        w.pushPage(new SilentPage);
        QVERIFY(!w.popPage());
        QVERIFY(!w.handleBack());
        QCOMPARE(w.pageCount(), 1);
    }

    void escapeClosesTopOverlayThenPopsPage()
    {
        HomeWindow w;
        w.resize(800, 600);
        w.pushPage(new SilentPage);
        base::gotoPage(&w, new SilentPage);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *field = new QLineEdit;
        Overlay *sheet = base::showSheet(&w, field);
        Overlay *dialog = base::showSheet(&w, new QWidget);
        QCOMPARE(w.overlayCount(), 2);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(w.topOverlay(), sheet);
        QVERIFY(dialog->isClosing());
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(w.overlayCount(), 0);
        QCOMPARE(w.pageCount(), 2);
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(w.pageCount(), 1);
    }

    // A page opened from a sheet goes over it; Esc closes that page, and the sheet is back as it
    // was. An overlay shown before the root page is not covered by it.
    void pageOpenedFromASheetCoversItUntilItCloses()
    {
        HomeWindow w;
        w.resize(800, 600);
        Overlay *early = base::showSheet(&w, new QWidget);
        w.pushPage(new SilentPage);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(early->isVisible());
        early->dismiss();
        auto *field = new QLineEdit;
        Overlay *sheet = base::showSheet(&w, field);
        base::gotoPage(field, new SilentPage);
        QCOMPARE(w.pageCount(), 2);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(w.overlayCount(), 0);
        QCOMPARE(w.topOverlay(), nullptr);
        // A dialog over the new page is its own and closes first.
        Overlay *dialog = base::showSheet(&w, new QWidget);
        QCOMPARE(w.topOverlay(), dialog);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(dialog->isClosing());
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(w.pageCount(), 1);
        QVERIFY(sheet->isVisible());
        QVERIFY(!sheet->isClosing());
        QCOMPARE(w.topOverlay(), sheet);
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(w.overlayCount(), 0);
        QCOMPARE(w.pageCount(), 1);
    }

    // A sheet opened for a page that another page already covers (a start-up chore of the home
    // while the login page is open) waits hidden until that page is on top again; it never shows
    // over pages pushed later.
    void sheetOfACoveredPageWaitsForIt()
    {
        HomeWindow w;
        w.resize(800, 600);
        auto *root = new SilentPage;
        auto *inRoot = new QWidget(root);
        w.pushPage(root);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.pushPage(new SilentPage);
        auto *field = new QLineEdit;
        Overlay *sheet = base::showSheet(inRoot, field);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(w.overlayCount(), 0);
        QVERIFY(!field->hasFocus());
        w.pushPage(new SilentPage);
        QVERIFY(!sheet->isVisible());
        w.popPage();
        QCOMPARE(w.pageCount(), 2);
        QVERIFY(!sheet->isVisible());
        w.popPage();
        QCOMPARE(w.pageCount(), 1);
        QVERIFY(sheet->isVisible());
        QCOMPARE(w.topOverlay(), sheet);
    }

    void sheetSizeFollowsWidthClass_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("fullHeight");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<QRect>("panel");
        QTest::newRow("desktop half width") << QSize(1200, 800) << false << 200 << QRect(300, 600, 600, 200);
        QTest::newRow("desktop cap 9/16") << QSize(1200, 800) << false << 2000 << QRect(300, 350, 600, 450);
        QTest::newRow("desktop full height cap 80%") << QSize(1200, 800) << true << 2000 << QRect(300, 160, 600, 640);
        QTest::newRow("phone full width") << QSize(400, 800) << false << 200 << QRect(0, 600, 400, 200);
        QTest::newRow("phone full height min 40%") << QSize(400, 800) << true << 100 << QRect(0, 480, 400, 320);
        QTest::newRow("phone full height max 80%") << QSize(400, 800) << true << 2000 << QRect(0, 160, 400, 640);
    }

    void sheetSizeFollowsWidthClass()
    {
        QFETCH(QSize, window);
        QFETCH(bool, fullHeight);
        QFETCH(int, contentHeight);
        QFETCH(QRect, panel);
        HomeWindow w;
        w.setMinimumSize(0, 0);
        w.resize(window);
        w.pushPage(new SilentPage);
        auto *content = new QWidget;
        content->setFixedHeight(contentHeight);
        Overlay *o = base::showSheet(&w, content, fullHeight);
        QCOMPARE(o->panel()->geometry(), panel);
    }

    void barrierTapClosesOnlyWhenAllowed()
    {
        HomeWindow w;
        w.resize(800, 600);
        w.pushPage(new SilentPage);
        w.show();
        Overlay *o = base::showSheet(&w, new QWidget);
        o->setBarrierDismissible(false);
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(w.overlayCount(), 1);
        o->setBarrierDismissible(true);
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(w.overlayCount(), 0);
    }
};

KELORA_WIDGET_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"

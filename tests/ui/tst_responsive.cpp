/*
 * Pins the window sizes at which the responsive helpers switch layout. A data table feeds sizes
 * around each breakpoint to the predicates, and further tests hand real widgets to the helpers.
 * The last test resizes one shown window and expects its existing children to follow.
 */
#include "common/TestMain.h"
#include "responsive/ResponsiveViews.h"
#include "ui/common/Decorations.h"

class TestResponsive : public QObject {
    Q_OBJECT
private slots:
    void breakpoints_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<bool>("smallTablet");
        QTest::addColumn<bool>("smallPhone");
        QTest::newRow("1100") << 1100.0 << true << false << false << false;
        // Half-pixel rows show which side owns a limit: 1100 is desktop and 1099.5 tablet, whereas
        // 375 itself still counts as a small phone and 375.5 does not.
        QTest::newRow("1099.5") << 1099.5 << false << true << false << false;
        QTest::newRow("768") << 768.0 << false << true << false << false;
        QTest::newRow("767.5") << 767.5 << false << true << true << false;
        QTest::newRow("500") << 500.0 << false << true << true << false;
        QTest::newRow("499.5") << 499.5 << false << false << false << false;
        QTest::newRow("375.5") << 375.5 << false << false << false << false;
        QTest::newRow("375") << 375.0 << false << false << false << true;
    }

    void breakpoints()
    {
        QFETCH(double, width);
        QFETCH(bool, desktop);
        QFETCH(bool, tablet);
        QFETCH(bool, smallTablet);
        QFETCH(bool, smallPhone);
        const QSizeF s(width, 800);
        QCOMPARE(Responsive::isDesktop(s), desktop);
        QCOMPARE(Responsive::isTablet(s), tablet);
        QCOMPARE(Responsive::isSmallTablet(s), smallTablet);
        QCOMPARE(Responsive::isSmallPhone(s), smallPhone);
    }

    void wideButShortWindow()
    {
        QWidget w;
        w.resize(1200, 450);
        QVERIFY(Responsive::isDesktop(&w));
        // The classes overlap: 1200x450 is desktop and mobile at once, so code that branches on
        // both depends on the order of its checks.
        QVERIFY(Responsive::isMobile(&w));
        QCOMPARE(Responsive::getItemSlideRatio(&w), 0.7);
        QCOMPARE(base::getChartRatio(&w), 4.0);
        QWidget sq;
        sq.resize(600, 600);
        QVERIFY(!device_layout::isLandscapeScreen(&sq));
        QVERIFY(!Responsive::shouldCompatMobile2Pad(&sq));
    }

    void viewFollowsWindowNotParent()
    {
        QWidget window;
        window.resize(1280, 800);
        auto *m = new QWidget;
        auto *t = new QWidget;
        auto *d = new QWidget;
        auto *narrowPanel = new QWidget(&window);
        // The panel alone would be phone-sized, so d can be current only if the view goes by the
        // window's width.
        narrowPanel->setGeometry(0, 0, 300, 800);
        auto *view = new ResponsiveView(m, t, d, narrowPanel);
        // Qt delivers resize events at once only to a visible widget, and the comparisons after
        // each resize do not wait.
        window.show();
        QCOMPARE(view->currentView(), d);
        window.resize(800, 800);
        QCOMPARE(view->currentView(), t);
        window.resize(420, 800);
        QCOMPARE(view->currentView(), m);
        auto *footer = new ResponsiveListFooter(true, &window);
        QCOMPARE(footer->height(), 64);
        window.resize(1280, 800);
        QCOMPARE(footer->height(), 150);
    }
};

KELORA_WIDGET_TEST_MAIN(TestResponsive)
#include "tst_responsive.moc"

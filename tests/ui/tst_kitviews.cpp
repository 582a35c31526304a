// Kit views: the label-and-value list row, the sliding segmented control, packaged app-bar icons
// and the sheet motion.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/ListTitleRow.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/SegmentedControl.h"
#include "ui/widget/icons/KitIcons.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QAbstractButton>
#include <QSet>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolTip>

// Tests whose result depends on motion switch it on or off first through kit_anim and pass nullopt
// at the end, which hands the choice back to the default. That default is no motion in offscreen
// runs, as noMotionWhenSwitchedOff checks.
class TestKitViews : public QObject {
    Q_OBJECT
private:
    static QColor colourAtCentre(QWidget *w)
    {
        const QImage img = w->grab().toImage();
        return img.pixelColor(img.width() / 2, img.height() / 2);
    }

private slots:
    void initTestCase()
    {
        KV::init();
        S::loadName(QStringLiteral("zh"));
    }

    void listTitleWithTrailingText()
    {
        int taps = 0;
        AppTheme::ListTitleArgs args;
        args.onTap = [&] { ++taps; };
        // The builder's result is cast to the concrete row to reach its labels; a null result
        // means another kind of widget was built.
        auto *row = qobject_cast<ListTitleRow *>(AppTheme::buildListTitle(QStringLiteral("账单时间"), QStringLiteral("2024-05-15"), args));
        QVERIFY(row);
        row->resize(360, row->sizeHint().height());
        // Showing the row makes Qt deliver the pending resize and run the layout. Before that the
        // labels have no real positions, and comparing their left edges would say nothing.
        row->show();
        const Theme &t = AppTheme::current();
        QCOMPARE(row->titleLabel()->text(), QStringLiteral("账单时间"));
        // The title size is read from the theme, so a theme change does not break the check, while
        // the trailing text has a fixed default.
        QCOMPARE(row->titleLabel()->font().pixelSize(), t.bodyMedium.size);
        QCOMPARE(row->trailingLabel()->text(), QStringLiteral("2024-05-15"));
        // no trailingStyle: a plain 14 px text
        QCOMPARE(row->trailingLabel()->font().pixelSize(), 14);
        QVERIFY(row->trailingLabel()->geometry().left() > row->titleLabel()->geometry().left());
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
        QCOMPARE(taps, 1);
        delete row;
    }

    void listTitleTrailingStyleAndWidget()
    {
        AppTheme::ListTitleArgs styled;
        // Size, weight and colour have to arrive together: weight 700 is read back as QFont::Bold,
        // and the colour from the label's palette.
        styled.trailingStyle = TextStyle{12, QColor(0xFF5252), 700, {}};
        auto *row = qobject_cast<ListTitleRow *>(AppTheme::buildListTitle(QStringLiteral("金额"), QStringLiteral("-12.00"), styled));
        QCOMPARE(row->trailingLabel()->font().pixelSize(), 12);
        QCOMPARE(row->trailingLabel()->font().weight(), QFont::Bold);
        QCOMPARE(row->trailingLabel()->palette().color(QPalette::WindowText), QColor(0xFF5252));
        delete row;

        // no trailing text: an empty one, still laid out
        row = qobject_cast<ListTitleRow *>(AppTheme::buildListTitle(QStringLiteral("备注")));
        QVERIFY(row->trailingLabel());
        QVERIFY(row->trailingLabel()->text().isEmpty());
        QTest::mouseClick(row, Qt::LeftButton); // no onTap: nothing happens
        delete row;

        // a trailing widget wins over the text
        AppTheme::ListTitleArgs withWidget;
        auto *badge = new QLabel(QStringLiteral("已同步"));
        withWidget.trailingWidget = badge;
        // A text is passed along with the widget to show that it is dropped: the row then has no
        // trailing label at all.
        row = qobject_cast<ListTitleRow *>(AppTheme::buildListTitle(QStringLiteral("状态"), QStringLiteral("忽略"), withWidget));
        QCOMPARE(row->trailingWidget(), badge);
        QVERIFY(!row->trailingLabel());
        // The row becomes the badge's parent, so deleting the row deletes the badge too and the
        // test must not do so itself.
        QCOMPARE(badge->parentWidget(), row);
        delete row;
    }

    void segmentItemHasSidePadding()
    {
        CupertinoSegmentedControlItemWidget item(QStringLiteral("支出"));
        // QMargins takes left, top, right, bottom, so there are 12 pixels at each side and none
        // above or below.
        QCOMPARE(item.contentsMargins(), QMargins(12, 0, 12, 0));
        QCOMPARE(item.text(), QStringLiteral("支出"));
    }

    void segmentedControlTaps()
    {
        // Without motion the thumb is at its target as soon as the click returns, so its position
        // can be compared without waiting.
        kit_anim::setEnabledForTest(false);
        QList<int> reported;
        CupertinoSlidingSegmentedControl c({new CupertinoSegmentedControlItemWidget(QStringLiteral("支出")),
                                            new CupertinoSegmentedControlItemWidget(QStringLiteral("收入")),
                                            new CupertinoSegmentedControlItemWidget(QStringLiteral("转账"))},
                                           0, [&](int i) { reported << i; });
        c.resize(c.sizeHint());
        c.show();
        QCOMPARE(c.count(), 3);
        // equal segments
        QCOMPARE(c.segmentRect(0).width(), c.segmentRect(2).width());
        QTest::mouseClick(&c, Qt::LeftButton, {}, c.segmentRect(2).center());
        QCOMPARE(reported, QList<int>{2});
        QCOMPARE(c.groupValue(), 2);
        // thumbX() can lie between pixels, so it is rounded before it is compared with the
        // whole-pixel segment edge.
        QCOMPARE(qRound(c.thumbX()), c.segmentRect(2).left());
        // the chosen segment again: nothing
        QTest::mouseClick(&c, Qt::LeftButton, {}, c.segmentRect(2).center());
        QCOMPARE(reported, QList<int>{2});
        QTest::mouseClick(&c, Qt::LeftButton, {}, c.segmentRect(1).center());
        // Three taps but two entries, since the tap on the segment already chosen added none.
        QCOMPARE(reported, (QList<int>{2, 1}));
        // set by the owner: not reported
        c.setGroupValue(0);
        QCOMPARE(c.groupValue(), 0);
        QCOMPARE(reported.size(), 2);
        c.setGroupValue(7); // out of range: ignored
        QCOMPARE(c.groupValue(), 0);
        kit_anim::setEnabledForTest(std::nullopt);
    }

    void segmentedThumbSlides()
    {
        // Motion has to be forced on, because the default in an offscreen run would put the thumb
        // at its target at once and the check on its way there would fail.
        kit_anim::setEnabledForTest(true);
        CupertinoSlidingSegmentedControl c({new CupertinoSegmentedControlItemWidget(QStringLiteral("月")),
                                            new CupertinoSegmentedControlItemWidget(QStringLiteral("年"))},
                                           0, {});
        c.resize(200, 32);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QTest::mouseClick(&c, Qt::LeftButton, {}, c.segmentRect(1).center());
        // Read straight after the click, before the event loop can run the animation to its end.
        // The next line then runs the loop until the thumb has arrived.
        QVERIFY(c.thumbX() < c.segmentRect(1).left()); // on its way
        QTRY_COMPARE(qRound(c.thumbX()), c.segmentRect(1).left());
        kit_anim::setEnabledForTest(std::nullopt);
    }

    void packagedBarIcons_data()
    {
        QTest::addColumn<QString>("asset");
        // The asset name doubles as the row name, so a failure tells which picture is at fault.
        for (const char *name : {"ic_appbar_add", "ic_appbar_calendar", "ic_appbar_drawer", "ic_appbar_filter", "ic_appbar_stat"})
            QTest::newRow(name) << QStringLiteral("assets/icons/%1.png").arg(QLatin1String(name));
    }

    void packagedBarIcons()
    {
        QFETCH(QString, asset);
        QVERIFY(!kit_icons::resolve(asset).isEmpty());
        const QPixmap pm = kit_icons::tinted(asset, QSize(24, 24), QColor(0x37, 0x92, 0xFA));
        QVERIFY(!pm.isNull());
        // drawn in the one given colour only
        const QImage img = pm.toImage();
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Half-transparent edge pixels are skipped: converting them to and from
                // premultiplied alpha can round their colour by a step, so an exact comparison
                // would fail on a correct picture.
                if (c.alpha() == 255) {
                    ++inked;
                    QCOMPARE(c.rgb(), QColor(0x37, 0x92, 0xFA).rgb());
                }
            }
        // A fully transparent picture would pass the loop without one comparison, so some solid
        // pixels are required.
        QVERIFY(inked > 10);
    }

    // Guide pictures keep their own colours; the same file tinted is one colour.
    void guidePicturesKeepTheirColours()
    {
        // Counts the different colours among solid pixels, taking every second pixel in both
        // directions; for an 80 by 80 image that is 1600 samples. Soft edges are left out because
        // their blends would count as extra colours.
        auto colours = [](const QPixmap &pm) {
            QSet<QRgb> seen;
            const QImage img = pm.toImage();
            for (int y = 0; y < img.height(); y += 2)
                for (int x = 0; x < img.width(); x += 2)
                    if (qAlpha(img.pixel(x, y)) == 255)
                        seen.insert(img.pixel(x, y));
            return seen.size();
        };
        for (const char *asset : {"assets/guide/no_data.svg", "assets/guide/error.svg"}) {
            const QPixmap own = kit_icons::picture(QString::fromLatin1(asset), QSize(80, 80));
            QVERIFY2(!own.isNull(), asset);
            QVERIFY2(colours(own) > 2, asset);
            // Exactly one colour: 0 would mean that nothing solid was drawn, 2 that some of the
            // file's own colours came through.
            QCOMPARE(colours(kit_icons::tinted(QString::fromLatin1(asset), QSize(80, 80), Qt::red)), 1);
        }
    }

    void unknownAssetIsNull()
    {
        QVERIFY(kit_icons::resolve(QStringLiteral("assets/icons/ic_nothing.png")).isEmpty());
        QVERIFY(kit_icons::tinted(QStringLiteral("assets/icons/ic_nothing.png"), QSize(24, 24), Qt::black).isNull());
    }

    void barActionPrecedence()
    {
        int taps = 0;
        KLAppBar::BarAction a;
        a.iconAsset = QStringLiteral("assets/icons/ic_appbar_add.png");
        a.tooltips = QStringLiteral("添加");
        QWidget *asset = KLAppBar::buildSimpleBarAction([&] { ++taps; }, a);
        QCOMPARE(asset->objectName(), QStringLiteral("barActionAsset"));
        QCOMPARE(asset->toolTip(), QStringLiteral("添加"));
        // The action has no parent to size it, and a click without a position lands on the
        // widget's centre, so it gets its preferred size first.
        asset->resize(asset->sizeHint());
        QTest::mouseClick(asset, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // the image is drawn in the toolbar text colour
        const QImage shot = asset->grab().toImage();
        bool inked = false;
        for (int y = 0; y < shot.height() && !inked; ++y)
            for (int x = 0; x < shot.width() && !inked; ++x)
                inked = shot.pixelColor(x, y).alpha() > 200;
        QVERIFY(inked);
        delete asset;

        // The image path stays set in the same struct, so the glyph is the one thing that changed
        // and the object name shows which of the two was built.
        a.icon = KIcon::Add; // a glyph wins over the image
        QWidget *glyph = KLAppBar::buildSimpleBarAction({}, a);
        QVERIFY(glyph->objectName() != QStringLiteral("barActionAsset"));
        delete glyph;

        KLAppBar::BarAction text;
        text.title = QStringLiteral("保存");
        text.tooltips = QStringLiteral("不用");
        auto *b = qobject_cast<QAbstractButton *>(KLAppBar::buildSimpleBarAction({}, text));
        QCOMPARE(b->text(), QStringLiteral("保存"));
        // A text action says what it does by itself, and the tooltip given with it is dropped.
        QVERIFY(b->toolTip().isEmpty());
        delete b;
    }

    // onCentre tells whether the title is expected on the bar's middle. In the crowded row one
    // leading button and four actions share 200 pixels, so a title centred at x = 100 would run
    // under a button and has to move off the middle.
    void centredTitleIgnoresUnevenButtons_data()
    {
        QTest::addColumn<int>("actions");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("onCentre");
        QTest::addColumn<bool>("ownView");
        QTest::newRow("leading only") << 0 << 400 << true << false;
        QTest::newRow("two actions") << 2 << 400 << true << false;
        QTest::newRow("crowded bar") << 4 << 200 << false << false;
        QTest::newRow("own title view") << 2 << 400 << true << true;
    }

    // A centred title sits on the bar's middle whatever the buttons on either side; when that
    // would run under a button it takes the room between them instead.
    void centredTitleIgnoresUnevenButtons()
    {
        QFETCH(int, actions);
        QFETCH(int, width);
        QFETCH(bool, onCentre);
        QFETCH(bool, ownView);
        KLAppBar::Options o;
        o.title = QStringLiteral("日历视图");
        // Declared before the bar, so it is destroyed after it. The page is not shown, so a title
        // view left as its child would stay invisible and fail the checks below.
        QWidget page; // screens make their title views with the page as parent
        if (ownView)
            o.titleWidget = new StyledLabel(QStringLiteral("2024-05"), [](const Theme &t) { return t.titleLarge; }, &page);
        o.centerTitle = true;
        o.leading = KLAppBar::buildSimpleBarAction({}, KIcon::Back);
        for (int i = 0; i < actions; ++i)
            o.actions << KLAppBar::buildSimpleBarAction({}, KIcon::Add);
        KLAppBar bar(o);
        bar.resize(width, KLAppBar::kHeight);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // A title given as text becomes a StyledLabel inside the bar, so it is looked up there; a
        // title view is already known.
        auto *title = ownView ? o.titleWidget : bar.findChild<StyledLabel *>();
        QVERIFY(title);
        QVERIFY(title->isVisible());
        QCOMPARE(title->parentWidget(), &bar);
        QVERIFY(!title->geometry().intersects(o.leading->geometry()));
        for (QWidget *a : std::as_const(o.actions))
            QVERIFY(!title->geometry().intersects(a->geometry()));
        // One pixel of slack covers the rounding of QRect::center(). Comparing with onCentre works
        // both ways: in the crowded row a title still on the middle fails.
        QCOMPARE(qAbs(title->geometry().center().x() - width / 2) <= 1, onCentre);
    }

    void sheetSlidesInAndOut()
    {
        kit_anim::setEnabledForTest(true);
        HomeWindow *w = shots::pageWindow(800, 600);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *sheet = new SimpleOptionListSheet({QStringLiteral("一"), QStringLiteral("二")}, QStringLiteral("选择"), {});
        Overlay *o = base::showSheet(w, sheet);
        // Read before the event loop has had time to play the opening, so the sheet is still in
        // the first half of its way.
        QVERIFY(o->openProgress() < 0.5);
        QVERIFY(o->panel()->geometry().bottom() > w->height()); // starts below the edge
        QTRY_COMPARE(o->openProgress(), 1.0);
        // QRect::bottom() is top + height - 1, so a panel flush with the edge of a 600 pixel high
        // window ends at 599.
        QCOMPARE(o->panel()->geometry().bottom(), w->height() - 1);
        // The overlay deletes itself after closing. The QPointer turns null at that moment, while
        // the plain pointer would dangle.
        QPointer<Overlay> guard(o);
        // The spy has to be connected before dismiss(), which emits closed() during the call.
        QSignalSpy closed(o, &Overlay::closed);
        o->dismiss();
        // gone for the window at once; its picture slides away, then it is deleted
        QCOMPARE(closed.count(), 1);
        // The window has dropped the overlay from its count although the object still lives to
        // draw the slide out.
        QCOMPARE(w->overlayCount(), 0);
        QVERIFY(guard);
        QTRY_VERIFY(!guard);
        delete w;
        kit_anim::setEnabledForTest(std::nullopt);
    }

    // Tooltips that repeat a name or value show it as written: a text that looks like markup is
    // neither styled nor made to load a file.
    void tooltipsShowValuesAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("tags") << "<b>粗</b><img src=\"x.png\">的很长的账户名称和备注文字";
        QTest::newRow("comparisons") << "a<b 和 c>d 的很长很长很长的账户名称";
        // HTML folds a run of spaces into one, so this row fails if the value is escaped without
        // keeping its spaces.
        QTest::newRow("spaces") << "<i>甲</i>   乙  丙丁戊己庚辛壬癸子丑寅卯";
    }
    void tooltipsShowValuesAsWritten()
    {
        QFETCH(QString, text);
        // Judges a tip as QToolTip would display it: text that Qt takes for markup is rendered
        // first, other text is compared as it is. A raw "<b>粗</b>" would render without its tags
        // and so differ from the value. toPlainText() turns non-breaking spaces into plain ones,
        // so a tip may use them to keep runs of spaces.
        auto showsLiterally = [&](const QString &tip) {
            if (!Qt::mightBeRichText(tip))
                return tip == text;
            QTextDocument doc;
            doc.setHtml(tip);
            return doc.toPlainText() == text;
        };
        HomeWindow *w = shots::pageWindow(400, 600);
        auto *cut = new ElidedLabel(text, roles::bodyMedium, w);
        cut->setGeometry(10, 10, 60, 24);
        cut->show();
        // The help event is built and sent by hand, which avoids a real pointer and the hover
        // delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), cut->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(cut, &help);
        QTRY_VERIFY(!QToolTip::text().isEmpty());
        QVERIFY2(showsLiterally(QToolTip::text()), qPrintable(QToolTip::text()));
        QToolTip::hideText();

        ListTileWithLongTrailing::Options o;
        o.title = QStringLiteral("账户");
        o.trailing = text;
        auto *row = new ListTileWithLongTrailing(o, w);
        row->setGeometry(0, 100, 200, row->sizeHint().height());
        row->show();
        auto *trailing = row->findChild<ElidedLabel *>(QStringLiteral("trailingText"));
        QVERIFY(trailing);
        // Gives the row's layout a chance to run first, since the cut depends on the width the
        // label ends up with.
        QCoreApplication::processEvents();
        // The row shows the start of the value itself, cut with an ellipsis.
        const QString shown = trailing->shownText();
        // chopped(1) removes the ellipsis, U+2026, and the rest must be a prefix of the raw value.
        // A label fed with escaped text would start with "&lt;" and fail.
        QVERIFY2(shown.endsWith(QChar(0x2026)) && text.startsWith(shown.chopped(1)), qPrintable(shown));
        QHelpEvent rowHelp(QEvent::ToolTip, QPoint(5, 5), trailing->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(trailing, &rowHelp);
        QTRY_VERIFY(!QToolTip::text().isEmpty());
        QVERIFY2(showsLiterally(QToolTip::text()), qPrintable(QToolTip::text()));
        QToolTip::hideText();
        delete w;
    }

    void noMotionWhenSwitchedOff()
    {
        kit_anim::setEnabledForTest(std::nullopt);
        QVERIFY(!kit_anim::enabled()); // offscreen test runs
        kit_anim::setEnabledForTest(false);
        HomeWindow *w = shots::pageWindow(800, 600);
        Overlay *o = base::showSheet(w, new SimpleOptionListSheet({QStringLiteral("一")}, QStringLiteral("选择"), {}));
        // No event has been processed since showSheet(), so the sheet has to be fully open when
        // that call returns.
        QCOMPARE(o->openProgress(), 1.0);
        QCOMPARE(o->panel()->geometry().bottom(), w->height() - 1);
        QPointer<Overlay> guard(o);
        o->dismiss();
        // Without motion the overlay is hidden as soon as dismiss() returns, but the object must
        // still exist for this call, so its deletion has to come later.
        QVERIFY(!o->isVisible());
        delete w;
        // No event loop has run since dismiss(), so a deferred delete cannot have happened yet;
        // destroying the window has to take the overlay with it.
        QVERIFY(!guard);
        kit_anim::setEnabledForTest(std::nullopt);
    }
};

KELORA_WIDGET_TEST_MAIN(TestKitViews)
#include "tst_kitviews.moc"

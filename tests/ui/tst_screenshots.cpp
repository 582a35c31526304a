// Renders the root screen and a gallery of the kit at phone, tablet and desktop widths, light and
// dark, into $KELORA_SCREENSHOT_DIR for people to look at.
#include "PictureServer.h"
#include "bean/Bill.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/BasePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/startup/MainApp.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/ListTitleRow.h"
#include "ui/widget/SegmentedControl.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/ToastLayer.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Puts the items in one row at their given order. The returned widget has no parent yet, so the
// caller has to add it to a layout, which then takes ownership.
QWidget *hbox(QList<QWidget *> items, int spacing = 8)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(16, 10, 16, 10);
    l->setSpacing(spacing);
    for (QWidget *i : items)
        l->addWidget(i);
    // The stretch takes up the spare width, so the items stay packed at the left edge instead of
    // spreading out in the 1280 window.
    l->addStretch(1);
    return w;
}

// Builds the icon path from the bare name: "ic_appbar_add" becomes
// "assets/icons/ic_appbar_add.png". The name goes through QLatin1String, so it has to be plain
// Latin-1 text, while the tip may be in any script.
QWidget *barAsset(const char *name, const QString &tip)
{
    KLAppBar::BarAction a;
    a.iconAsset = QStringLiteral("assets/icons/%1.png").arg(QLatin1String(name));
    a.tooltips = tip;
    return KLAppBar::buildSimpleBarAction({}, a);
}

// A page built from the kit only.
class GalleryPage : public BasePage {
public:
    // Builds the whole page at once: a fixed app bar, and below it a scroll area whose body holds
    // groups of rows and two cards. pictureHost is used only for the receipt on the sample bill
    // and must be the host that preload() fetched from, or the row would ask for a picture that is
    // not in memory yet.
    explicit GalleryPage(const QUrl &pictureHost)
    {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        KLAppBar::Options bar;
        bar.title = QStringLiteral("组件一览");
        bar.actions = {new KLRefreshButton(KLRefreshButton::Style::AppBar),
                       barAsset("ic_appbar_filter", QStringLiteral("筛选")),
                       barAsset("ic_appbar_calendar", QStringLiteral("日历")),
                       barAsset("ic_appbar_stat", QStringLiteral("统计")),
                       barAsset("ic_appbar_add", QStringLiteral("添加"))};
        col->addWidget(new KLAppBar(bar, this));

        auto *scroll = new QScrollArea(this);
        // Lets the body follow the viewport's width, so the same widgets are laid out anew at 400,
        // 800 and 1280. Without it the body would keep its own preferred size.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("kitScrollBody"));
        auto *frame = new QHBoxLayout(body);
        frame->setContentsMargins(12, 0, 12, 24);
        auto *inner = new QWidget;
        // Caps the column on wide windows. In a page 400 wide the side margins of 12 leave at most
        // 376, below the cap; in one 800 wide they leave about 776, so the column stops at 720.
        inner->setMaximumWidth(720);
        frame->addWidget(inner);
        auto *b = new QVBoxLayout(inner);
        b->setContentsMargins(0, 0, 0, 0);
        b->setSpacing(0);

        b->addWidget(new OptionGroup(QStringLiteral("常用设置")));
        OptionItem::Options o1;
        o1.title = QStringLiteral("按键震动");
        o1.subTitle = QStringLiteral("记账键盘点击时震动");
        o1.trailingWidget = new KLSwitchWidget(true);
        b->addWidget(new OptionItem(o1));
        OptionItem::Options o2;
        o2.title = QStringLiteral("主题设置");
        o2.trailingText = QStringLiteral("跟随系统");
        o2.onTap = [] {};
        b->addWidget(new OptionItem(o2));
        OptionEditItem::Options e;
        e.title = QStringLiteral("预算金额");
        e.hintText = QStringLiteral("0.00");
        e.isMoney = true;
        auto *edit = new OptionEditItem(e);
        edit->field()->setText(QStringLiteral("1280.50"));
        b->addWidget(edit);
        ListTileWithLongTrailing::Options lt;
        lt.title = QStringLiteral("默认账户");
        lt.trailing = QStringLiteral("招商银行储蓄卡 (尾号 8848) 日常消费专用");
        b->addWidget(new ListTileWithLongTrailing(lt));
        OptionItem::Options o3;
        o3.title = QStringLiteral("币种");
        o3.trailingWidget = new StatusBadgeWidget(QStringLiteral("进行中"), argb(0xFF25B87A));
        o3.lastInGroup = true;
        b->addWidget(new OptionItem(o3));

        b->addWidget(new OptionGroup(QStringLiteral("按钮与标签")));
        auto *card = new CardBox;
        card->setCorners(base::buildRoundCorner(false, true));
        auto *cl = new QVBoxLayout(card);
        cl->setContentsMargins(0, 4, 0, 12);
        ProcessButton::Options pb;
        pb.text = QStringLiteral("保存");
        pb.roundCorner = 8;
        auto *pbw = new ProcessButton(pb);
        // Copied from pb after it is filled in, so the corner radius of 8 carries over; only the
        // text, the loading state and the width setting differ. A later change to pb's options
        // reaches this button too.
        ProcessButton::Options pl = pb;
        pl.text = QStringLiteral("提交中");
        pl.loading = true;
        pl.fullWidth = false;
        auto *outlined = new KitButton(QStringLiteral("查看全年"), KitButton::Kind::Outlined);
        auto *text = new KitButton(QStringLiteral("管理"), KitButton::Kind::Text);
        // The save button gets a row of its own rather than hbox(), whose trailing stretch would
        // compete with it for the width.
        auto *full = new QWidget;
        auto *fl = new QHBoxLayout(full);
        fl->setContentsMargins(16, 10, 16, 10);
        fl->addWidget(pbw);
        cl->addWidget(full);
        cl->addWidget(hbox({new ProcessButton(pl), outlined, text}));
        cl->addWidget(hbox({new KLLabelWidget(QStringLiteral("报销")), new KLLabelWidget(QStringLiteral("不计入预算")),
                            new StatusBadgeWidget(QStringLiteral("已暂停"), argb(0xFF9E9E9E)),
                            new SwitchButton({QStringLiteral("支出"), QStringLiteral("收入"), QStringLiteral("全部")}, 0, {})}));
        auto *headers = new QWidget;
        auto *hl = new QHBoxLayout(headers);
        hl->addWidget(new HeaderItemWidget(QStringLiteral("支出"), QStringLiteral("3,280.00")));
        hl->addWidget(new HeaderItemWidget(QStringLiteral("收入"), QStringLiteral("12,000.00")));
        hl->addWidget(new HeaderMoneyItemWidget(-8720.5, QStringLiteral("结余")));
        cl->addWidget(headers);
        auto *bar2 = new QWidget;
        auto *bl = new QVBoxLayout(bar2);
        bl->setContentsMargins(16, 4, 16, 4);
        bl->addWidget(new StyledLabel(QStringLiteral("本月预算已用 64%"), roles::hint));
        // 0.64 is the 64% written in the label above. The two are separate literals, so change
        // them together.
        bl->addWidget(new LinearPercentView(0.64));
        cl->addWidget(bar2);
        b->addWidget(card);

        b->addWidget(new OptionGroup(QStringLiteral("详情与分段")));
        auto *card2 = new CardBox;
        card2->setCorners(base::buildRoundCorner(false, true));
        auto *c2 = new QVBoxLayout(card2);
        c2->setContentsMargins(0, 0, 0, 12);
        c2->setSpacing(0);
        auto *seg = new CupertinoSlidingSegmentedControl({new CupertinoSegmentedControlItemWidget(QStringLiteral("支出")),
                                                          new CupertinoSegmentedControlItemWidget(QStringLiteral("收入")),
                                                          new CupertinoSegmentedControlItemWidget(QStringLiteral("转账"))},
                                                         1, {});
        auto *segRow = new QWidget;
        auto *sl = new QHBoxLayout(segRow);
        sl->setContentsMargins(16, 12, 16, 4);
        sl->addStretch(1);
        sl->addWidget(seg);
        sl->addStretch(1);
        c2->addWidget(segRow);
        c2->addWidget(AppTheme::buildListTitle(QStringLiteral("账单时间"), QStringLiteral("2024-05-15 09:30")));
        AppTheme::ListTitleArgs money;
        money.trailingStyle = base::buildMoneyBoldText(base::getBillColor(0), 15);
        c2->addWidget(AppTheme::buildListTitle(QStringLiteral("金额"), QStringLiteral("-128.00"), money));
        AppTheme::ListTitleArgs badge;
        badge.trailingWidget = new StatusBadgeWidget(QStringLiteral("已同步"), argb(0xFF25B87A));
        badge.onTap = [] {};
        // No trailing text is passed here; the right side of the row comes from the badge widget
        // in the args instead.
        c2->addWidget(AppTheme::buildListTitle(QStringLiteral("同步状态"), std::nullopt, badge));
        Bill bill;
        bill.id = 1;
        bill.type = 0;
        bill.money = 36.8;
        bill.status = 1;
        bill.time = 1715736600;
        bill.remark = QStringLiteral("午餐 两张小票");
        // Resolving against the host gives the same address string that preload() builds for
        // receipt.png. The two must stay equal for the row to find the picture already loaded.
        bill.images = QList<QString>{pictureHost.resolved(QUrl(QStringLiteral("receipt.png"))).toString()};
        bill_item::RowOptions ro;
        ro.showDate = true;
        c2->addWidget(bill_item::buildBillItemRow(0, bill, 0.25, ro));
        b->addWidget(card2);
        // Keeps the groups at the top when the viewport is taller than the content.
        b->addStretch(1);
        // The scroll area takes ownership of body, and through it of everything added above.
        scroll->setWidget(body);
        // The stretch factor gives the scroll area all the height left under the app bar.
        col->addWidget(scroll, 1);
    }
};
} // namespace

// initTestCase() sets up storage, texts, the output folder and the picture server once, then loads
// the pictures; render() runs after that, once for each width and theme. The server is a member so
// that it outlives all the rows, and host is only usable once initTestCase() has set it.
class TestScreenshots : public QObject {
    Q_OBJECT
private:
    QString dir;
    PictureServer pictures;
    QUrl host;

    QStringList icons() const
    {
        // The order matters: the option sheet pairs these by position with its three options, and
        // the tiles sheet picks them by index 0 to 2. Adding or moving an entry changes which
        // picture goes with which text.
        return {host.resolved(QUrl(QStringLiteral("camera.svg"))).toString(),
                host.resolved(QUrl(QStringLiteral("album.svg"))).toString(),
                host.resolved(QUrl(QStringLiteral("cover.svg"))).toString()};
    }

    // The pictures the screens below show, in memory before the grabs.
    bool preload()
    {
        QStringList all = icons();
        all << host.resolved(QUrl(QStringLiteral("receipt.png"))).toString();
        // All four pictures are requested before the waiting starts, so they share one limit of 5
        // seconds instead of having one each.
        for (const QString &u : std::as_const(all))
            NetImageLoader::instance()->request(QUrl(u));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            bool ready = true;
            // Worked out afresh on each round, and a single picture that is not ready keeps it
            // false. A failed load is not told apart from a slow one: it uses up the full time and
            // ends in the false below.
            for (const QString &u : std::as_const(all))
                ready = ready && NetImageLoader::instance()->state(QUrl(u)) == NetImageLoader::State::Ready;
            if (ready)
                return true;
            // Runs the event loop while waiting, which replies and queued signals on this thread
            // need to arrive. A plain sleep would hold them back.
            QTest::qWait(20);
        }
        return false;
    }

    // QVERIFY returns only from this helper. A failed save marks the current row as failed, but
    // render() carries on with its other images and still reaches its clean-up.
    void save(QWidget *w, const QString &name) { QVERIFY(shots::save(w, dir, name)); }

    // The height is 800 in every row; only width and theme vary. The caller deletes the window.
    HomeWindow *window(int width, bool dark) { return shots::window(width, 800, dark); }

private slots:
    void initTestCase()
    {
        KV::init();
        // Fixes the language, so the kit's own texts match the Chinese literals here whatever the
        // machine is set to.
        S::loadName(QStringLiteral("zh"));
        dir = testenv::screenshotDir();
        // A failed check in initTestCase() keeps QtTest from running the render rows at all, so
        // nothing is drawn without a folder to save to.
        QVERIFY(!dir.isEmpty());
        // The names here must match those in icons() and in preload(), since the pictures are
        // asked for by these names.
        pictures.setSvgColor(QStringLiteral("camera.svg"), QStringLiteral("#3792FA"));
        pictures.setSvgColor(QStringLiteral("album.svg"), QStringLiteral("#25B87A"));
        pictures.setSvgColor(QStringLiteral("cover.svg"), QStringLiteral("#F5A623"));
        pictures.setPngColor(QStringLiteral("receipt.png"), QColor(0xF5, 0xA6, 0x23));
        QVERIFY(pictures.start());
        // Resolving "/" drops whatever path url() returned and keeps scheme, host and port. The
        // result ends in a slash, so a later resolve of "camera.svg" gives "/camera.svg" on the
        // same server.
        host = pictures.url(QStringLiteral("x")).resolved(QUrl(QStringLiteral("/")));
        QVERIFY(preload());
    }

    void render_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Three widths by two themes make six rows, named "400_light", "400_dark" and so on.
        for (int w : {400, 800, 1280})
            for (bool d : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1_%2").arg(w).arg(d ? "dark" : "light"))) << w << d;
    }

    void render()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Same form as the row name, so a failing row points to its images: row "400_dark" saves
        // "root_400_dark", "gallery_400_dark" and the rest.
        const QString suffix = QStringLiteral("_%1_%2").arg(width).arg(dark ? "dark" : "light");

        HomeWindow *rootWindow = window(width, dark);
        rootWindow->pushPage(new MainAppWidget);
        rootWindow->toasts()->showToast(QStringLiteral("已保存"));
        // Gives the event loop 300 ms, so that pending layout, timers and animations can run
        // before the grab.
        QTest::qWait(300);
        save(rootWindow, QStringLiteral("root") + suffix);
        // The toast goes away with this window, so it cannot show up in the images below, which
        // use a new one.
        delete rootWindow;

        // This window serves all the remaining images. The gallery stays on top of the page stack
        // as the background, and each overlay is shown, saved and dismissed before the next one,
        // so that no image holds two.
        HomeWindow *w = window(width, dark);
        w->pushPage(new MainAppWidget);
        base::gotoPage(w, new GalleryPage(host));
        save(w, QStringLiteral("gallery") + suffix);
        // the lower part of the gallery
        if (auto *area = w->topPage()->findChild<QScrollArea *>()) {
            // The end position depends on how tall the content is at this width, so it is read
            // from the scroll bar. If everything fits, the maximum is 0 and this image shows the
            // same part as the first.
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            save(w, QStringLiteral("gallery_end") + suffix);
            // Back to the top, so the overlays below are drawn over the start of the gallery.
            area->verticalScrollBar()->setValue(0);
        }

        // The last list has only two entries for three options: an empty one for the first, a text
        // for the second and none for the third.
        auto *sheet = new SimpleOptionListSheet({QStringLiteral("拍照"), QStringLiteral("从相册选择"), QStringLiteral("使用默认封面")},
                                                QStringLiteral("选择图片"), {},
                                                {QString(), QStringLiteral("支持 JPG、PNG")});
        sheet->setIconSvg(icons());
        Overlay *o = base::showSheet(w, sheet);
        save(w, QStringLiteral("sheet") + suffix);
        o->dismiss();

        platform_utils::DialogReactArgs args;
        // Read again in each row, as the current theme's colour can differ between light and dark.
        args.themeColor = AppTheme::current().errorColor;
        args.confirmText = QStringLiteral("删除");
        o = platform_utils::showDialogReact(w, QStringLiteral("删除账单"), QStringLiteral("删除后无法恢复，确定要删除这笔账单吗？"), args);
        save(w, QStringLiteral("dialog") + suffix);
        o->dismiss();

        o = base::showConfirmCodeDialog(w, {});
        save(w, QStringLiteral("confirmcode") + suffix);
        o->dismiss();

        DatePickerWidget::Options dp;
        dp.showTime = true;
        dp.showQuickItems = true;
        // A fixed date in local time reads 09:30 in any time zone and does not move with the day
        // of the run.
        dp.initialDate = QDateTime(QDate(2024, 5, 15), QTime(9, 30), Qt::LocalTime);
        o = base::showSheet(w, new DatePickerWidget(dp), true);
        save(w, QStringLiteral("datepicker") + suffix);
        o->dismiss();

        o = base::showSheet(w, base::buildChooseMonthSheet(2024, 5, std::nullopt, true, {}, true, true), true);
        save(w, QStringLiteral("monthchooser") + suffix);
        o->dismiss();

        BaseTipsListSheet::Buttons tb;
        tb.confirmText = QStringLiteral("去设置");
        tb.cancelText = QStringLiteral("取消");
        o = base::showSheet(w, new IndexTipsListSheet(QStringLiteral("多币种说明"),
                                                      {QStringLiteral("开启多币种后，账户可以选择不同的币种。"),
                                                       QStringLiteral("统计时会按汇率折算为本位币。"),
                                                       QStringLiteral("汇率每日更新，也可以手动修改。")},
                                                      tb));
        save(w, QStringLiteral("tips") + suffix);
        o->dismiss();

        // A separate set of buttons, because reusing tb would bring its cancel text along.
        BaseTipsListSheet::Buttons tiles;
        tiles.confirmText = QStringLiteral("知道了");
        o = base::showSheet(w, new TileTipsListSheet(QStringLiteral("成员权限"),
                                                     {TileItem{QStringLiteral("记账"), QStringLiteral("可以记录、修改自己的账单"), icons().at(0)},
                                                      TileItem{QStringLiteral("查看"), QStringLiteral("可以查看账本内的全部账单"), icons().at(1)},
                                                      TileItem{QStringLiteral("管理"), QStringLiteral("可以管理成员和分类"), icons().at(2)}},
                                                     tiles));
        save(w, QStringLiteral("tiles") + suffix);
        o->dismiss();

        kelora_dialog::TextFieldArgs ta;
        ta.message = QStringLiteral("写下这笔账单的备注");
        // The starting text holds a line break, so the image shows the field with more than one
        // line.
        o = kelora_dialog::showTextFieldAlertDialog(w, QStringLiteral("备注"), QStringLiteral("周末和朋友聚餐\nAA 制，每人 86 元"),
                                                    QStringLiteral("输入备注"), {}, ta);
        save(w, QStringLiteral("textdialog") + suffix);
        o->dismiss();

        o = kelora_dialog::showLoadingDialog(w);
        // Lets the event loop run for 100 ms before the grab, since an animation only moves on
        // when its timer events are handled.
        QTest::qWait(100);
        save(w, QStringLiteral("loading") + suffix);
        o->dismiss();
        // Deletes the window together with its pages, so the next row starts with a new one at its
        // own width and theme.
        delete w;
    }
};

KELORA_WIDGET_TEST_MAIN(TestScreenshots)
#include "tst_screenshots.moc"

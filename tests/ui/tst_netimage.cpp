// Network pictures: the loader's memory and disk cache, one download per address, failures that
// show the placeholder without retry loops, refused addresses, and the views built on it (option
// sheet and tile icons, bill row thumbnails).
#include "PictureServer.h"
#include "bean/Bill.h"
#include "common/Screenshots.h"
#include "common/StderrCapture.h"
#include "common/TestMain.h"
#include "utils/ImageHost.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Monotonic.h"
#include "ui/base/Overlay.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/common/netimage/NetImageView.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// Paints one bill thumbnail the way bill rows do, and counts its paints.
class ThumbCanvas : public QWidget {
public:
    // The size is fixed because the tests read single pixels: the thumbnail covers 8 to 32 on both
    // axes, so (20, 20) is its centre.
    explicit ThumbCanvas(const QString &key)
        : m_key(key)
    {
        resize(40, 40);
    }
    // Goes up for grab() as well, since that renders the widget through paintEvent().
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        bill_item::paintBillImage(p, QRectF(8, 8, 24, 24), 2, m_key);
    }

private:
    QString m_key;
};

// Looks through the signals already recorded before it waits, so a download that finished earlier,
// or while another address was awaited, is still found. For a second result of the same address
// the spy must be cleared first, or the old entry answers at once. Gives false when the time is
// up.
bool waitFinished(QSignalSpy &spy, const QUrl &url, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        for (const QList<QVariant> &args : std::as_const(spy))
            if (args.at(0).toUrl() == url)
                return true;
        // Runs the event loop so that the download can proceed, and returns early when a signal
        // comes; the slice of 50 ms keeps the time limit checked.
        spy.wait(50);
    }
    return false;
}
} // namespace

// Server, loader and window live for the whole run, and with them the cache and the hit counts.
// Each test therefore uses picture names of its own; reusing a name would upset the counts.
class TestNetImage : public QObject {
    Q_OBJECT
private:
    PictureServer server;
    NetImageLoader *loader = nullptr;
    HomeWindow *w = nullptr;

private slots:
    void initTestCase()
    {
        KV::init();
        S::loadName(QStringLiteral("zh"));
        // If the server does not start, Qt Test skips all the tests, as a check failed in
        // initTestCase().
        QVERIFY(server.start());
        // Bill pictures come from the image host: the local picture server plays it.
        image_host::setHost(server.url(QString()).toString());
        loader = NetImageLoader::instance();
        w = shots::pageWindow(800, 600);
    }

    void cleanupTestCase() { delete w; }

    void cacheFolderIsUnderTheCacheLocation()
    {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Every string starts with an empty one, so without this check an unknown cache location
        // would let the next line pass.
        QVERIFY(!base.isEmpty());
        QVERIFY(loader->cacheDir().startsWith(base));
    }

    // Follows one address through its states: Loading while it downloads, Ready from memory, then
    // Loading again while the disk copy is read. The server's count stays at 1 throughout.
    void loadsOnceThenServesFromMemoryAndDisk()
    {
        const QUrl url = server.url(QStringLiteral("once.png"));
        QSignalSpy done(loader, &NetImageLoader::finished);
        QCOMPARE(loader->request(url), NetImageLoader::State::Loading);
        // asked again while under way: still one download
        QCOMPARE(loader->request(url), NetImageLoader::State::Loading);
        QVERIFY(waitFinished(done, url));
        // Two requests, one download and one signal. Argument 1 of the signal tells whether it
        // succeeded.
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.first().at(1).toBool(), true);
        QCOMPARE(server.hits(QStringLiteral("once.png")), 1);
        QCOMPARE(loader->request(url), NetImageLoader::State::Ready);
        QVERIFY(QFile::exists(loader->cacheFileOf(url)));

        // memory gone: the disk copy answers, no second request reaches the host
        loader->clearMemory();
        // The signal of the download is still recorded and would end the next wait before the disk
        // copy was read.
        done.clear();
        // Reading from disk is reported like a download: Loading first, then the finished signal.
        QCOMPARE(loader->request(url), NetImageLoader::State::Loading);
        QVERIFY(waitFinished(done, url));
        QCOMPARE(loader->state(url), NetImageLoader::State::Ready);
        QCOMPARE(server.hits(QStringLiteral("once.png")), 1);
        const QPixmap pm = loader->pixmap(url, QSize(8, 8), NetImageLoader::Fit::Cover);
        QVERIFY(!pm.isNull());
        QCOMPARE(pm.toImage().pixelColor(4, 4), QColor(0xEB, 0x59, 0x5E));
    }

    // Two kinds of failure: the server answers with an error, or it answers with something that
    // cannot be read as a picture.
    void failureShowsThePlaceholderAndDoesNotLoop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("server error") << QStringLiteral("broken.png");
        QTest::newRow("not a picture") << QStringLiteral("text.png");
    }

    void failureShowsThePlaceholderAndDoesNotLoop()
    {
        QFETCH(QString, name);
        const QUrl url = server.url(name);
        QSignalSpy done(loader, &NetImageLoader::finished);
        auto *view = new NetImageView(url, QSize(32, 32), NetImageLoader::Fit::Contain, 4, w);
        view->show();
        QVERIFY(waitFinished(done, url));
        QCOMPARE(done.first().at(1).toBool(), false);
        QCOMPARE(loader->state(url), NetImageLoader::State::Failed);
        QVERIFY(!view->showsPicture());
        // A failed reply leaves no file behind, so a later try goes to the server and not to a bad
        // copy.
        QVERIFY(!QFile::exists(loader->cacheFileOf(url)));
        // repaints and painters that look it up again do not fetch it again
        view->repaint();
        QVERIFY(loader->pixmap(url, QSize(8, 8), NetImageLoader::Fit::Cover).isNull());
        // Leaves time for an unwanted second fetch to reach the server before the hits are
        // counted.
        QTest::qWait(200);
        QCOMPARE(server.hits(name), 1);
        // a new request does
        done.clear();
        // Setting the same address again counts as a new request and fetches at once, unlike a
        // repaint: the hits go from 1 to 2.
        view->setUrl(url);
        QVERIFY(waitFinished(done, url));
        QCOMPARE(server.hits(name), 2);
        delete view;
    }

    // Replaces the clock, so the waiting time passes without real waiting. The failure is recorded
    // at 1000000; one millisecond before the limit the answer is still Failed, and exactly at the
    // limit a new download starts.
    void paintersRetryAFailureOnlyAfterAWhile()
    {
        qint64 now = 1000000;
        monotonic::setSourceForTest([&now] { return now; });
        const QUrl url = server.url(QStringLiteral("broken-later.png"));
        QSignalSpy done(loader, &NetImageLoader::finished);
        // The false marks a lookup made while painting, which is held back after a failure; paints
        // come often and would otherwise fetch again each time.
        loader->request(url, false);
        QVERIFY(waitFinished(done, url));
        now += NetImageLoader::kPaintRetryAfterMs - 1;
        QCOMPARE(loader->request(url, false), NetImageLoader::State::Failed);
        now += 1;
        done.clear();
        QCOMPARE(loader->request(url, false), NetImageLoader::State::Loading);
        QVERIFY(waitFinished(done, url));
        QCOMPARE(server.hits(QStringLiteral("broken-later.png")), 2);
        // The source refers to the local variable now, so it has to be taken out before this
        // function returns.
        monotonic::setSourceForTest({});
    }

    // The last rows are less plain: a relative address has no scheme, and the one without a host
    // has an allowed scheme but nowhere to connect to.
    void onlyHttpAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/pic.png");
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
        QTest::newRow("relative") << QStringLiteral("pic.png");
        QTest::newRow("empty") << QString();
        QTest::newRow("no host") << QStringLiteral("http:///pic.png");
    }

    void onlyHttpAddressesAreFetched()
    {
        QFETCH(QString, address);
        const QUrl url(address);
        QVERIFY(!NetImageLoader::isAllowedUrl(url));
        QSignalSpy done(loader, &NetImageLoader::finished);
        // A refused address is answered at once and sends no finished signal, so a caller must go
        // by the returned state and not wait.
        QCOMPARE(loader->request(url), NetImageLoader::State::Failed);
        QTest::qWait(20);
        QCOMPARE(done.count(), 0);
        QVERIFY(loader->data(url).isEmpty());
        auto *view = new NetImageView(url, QSize(24, 24), NetImageLoader::Fit::Contain, 0, w);
        QVERIFY(!view->showsPicture());
        delete view;
    }

    // A view given no address (an avatar not chosen yet, a currency without a logo) shows no
    // picture and says nothing; an address that is no web address is refused aloud.
    void aViewWithoutAnAddressSaysNothing()
    {
        loader->clearMemory();
        // Declared outside the captured block because the same view is used again for the refused
        // address.
        NetImageView *view = nullptr;
        const QByteArray said = test_stderr::capture([&] {
            view = new NetImageView(QUrl(), QSize(24, 24), NetImageLoader::Fit::Contain, 0, w);
            view->setUrl(QUrl());
            view->repaint();
        });
        QVERIFY2(!said.contains("netimage"), said.constData());
        QVERIFY(!view->showsPicture());
        // Captured apart from the first part, so that silence for an empty address and the message
        // for a refused one are checked separately.
        const QByteArray refused =
            test_stderr::capture([&] { view->setUrl(QUrl(QStringLiteral("ftp://127.0.0.1/said.png"))); });
        QVERIFY2(refused.contains("netimage: not an http(s) address, refused"), refused.constData());
        delete view;
    }

    void httpsAndHttpAreAllowed()
    {
        QVERIFY(NetImageLoader::isAllowedUrl(QUrl(QStringLiteral("https://img.example.com/a.png"))));
        // The scheme is matched whatever its case; QUrl itself turns it into lower case when
        // parsing.
        QVERIFY(NetImageLoader::isAllowedUrl(QUrl(QStringLiteral("HTTP://img.example.com/a.png"))));
    }

    void svgIsDrawnAtTheAskedSize()
    {
        server.setSvgColor(QStringLiteral("green.svg"), QStringLiteral("#25B87A"));
        const QUrl url = server.url(QStringLiteral("green.svg"));
        QSignalSpy done(loader, &NetImageLoader::finished);
        loader->request(url);
        QVERIFY(waitFinished(done, url));
        QVERIFY(loader->isSvg(url));
        // Two sizes from one download show that the picture is drawn anew for each size. The pixel
        // tested is (12, 3) at 24 and (48, 10) at 96, inside the circle near its top, while the
        // corner outside it stays transparent.
        for (int side : {24, 96}) {
            const QImage img = loader->pixmap(url, QSize(side, side), NetImageLoader::Fit::Contain).toImage();
            QCOMPARE(img.size(), QSize(side, side));
            // the circle's fill near its edge, sharp at any size
            QCOMPARE(img.pixelColor(side / 2, side / 10 + 1).rgb(), QColor(0x25, 0xB8, 0x7A).rgb());
            QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        }
    }

    void optionSheetShowsItsSvgIcons()
    {
        const QStringList icons{server.url(QStringLiteral("camera.svg")).toString(),
                                server.url(QStringLiteral("album.svg")).toString()};
        int picked = -1;
        auto *sheet = new SimpleOptionListSheet({QStringLiteral("拍照"), QStringLiteral("相册")}, QStringLiteral("选择图片"),
                                                [&](int i, const QString &) { picked = i; });
        sheet->setIconSvg(icons);
        // Has to exist before the sheet is shown, or a finished signal sent early would be missed.
        QSignalSpy done(loader, &NetImageLoader::finished);
        Overlay *o = base::showSheet(w, sheet);
        // The rows are built from the event loop after the sheet is shown, so the count is read a
        // little later.
        QTest::qWait(10);
        QCOMPARE(sheet->rowCountShown(), 2);
        for (int i = 0; i < 2; ++i) {
            auto *icon = sheet->rowAt(i)->findChild<NetImageView *>(QStringLiteral("optionIcon"));
            QVERIFY(icon);
            QCOMPARE(icon->url(), QUrl(icons.at(i)));
            QCOMPARE(icon->size(), QSize(SimpleOptionListSheet::kIconSize, SimpleOptionListSheet::kIconSize));
            // Both icons may finish during the first wait; the second turn then finds its signal
            // already in the spy.
            QVERIFY(waitFinished(done, icon->url()));
            QVERIFY(icon->showsPicture());
            const QImage shot = icon->grab().toImage();
            QCOMPARE(shot.pixelColor(shot.width() / 2, 2).rgb(), QColor(0x37, 0x92, 0xFA).rgb());
        }
        QWidget *row = sheet->rowAt(1);
        // A row with a picture must still react to a click as a whole and report its index.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QCOMPARE(picked, 1);
        o->dismiss();
        QTest::qWait(10);

        // without iconSvg the rows have no picture
        auto *plain = new SimpleOptionListSheet({QStringLiteral("A")}, std::nullopt, {});
        o = base::showSheet(w, plain);
        QTest::qWait(10);
        QVERIFY(!plain->rowAt(0)->findChild<NetImageView *>());
        o->dismiss();
    }

    void tileSheetShowsAnIconOnlyWhenGiven()
    {
        const QUrl url = server.url(QStringLiteral("tile.svg"));
        auto *sheet = new TileTipsListSheet(QStringLiteral("成员权限"),
                                            {TileItem{QStringLiteral("记账"), QStringLiteral("可以记录账单"), url.toString()},
                                             TileItem{QStringLiteral("查看"), QStringLiteral("只能查看"), QString()}});
        Overlay *o = base::showSheet(w, sheet);
        const QList<NetImageView *> icons = sheet->findChildren<NetImageView *>(QStringLiteral("tileIcon"));
        // The second tile has an empty address and gets no picture view at all, rather than an
        // empty one.
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.first()->url(), url);
        o->dismiss();
    }

    void billThumbnailAddressFromKeyOrUrl()
    {
        // A bare key is turned into the address of the small version, with the suffix checked
        // below. A full address passes unchanged if it is on the image host set in initTestCase(),
        // and becomes an empty address on another host.
        QCOMPARE(bill_item::thumbnailUrl(QStringLiteral("bill/abc.jpg")).toString(),
                 Bill::getImageUrls(QStringLiteral("bill/abc.jpg"), true));
        QVERIFY(bill_item::thumbnailUrl(QStringLiteral("bill/abc.jpg")).toString().endsWith(QStringLiteral("!webpsmall240")));
        // A full address is kept only when it is on the image host.
        const QString full = server.url(QStringLiteral("full.png")).toString();
        QCOMPARE(bill_item::thumbnailUrl(full).toString(), full);
        QCOMPARE(bill_item::thumbnailUrl(QStringLiteral("https://elsewhere.example/full.png")).toString(), QString());
    }

    // Painting starts the download and goes on without it, so the first shot holds the
    // placeholder. When the picture arrives the canvas is asked to repaint, and the next shot
    // shows the colour set on the server.
    void billThumbnailPaintsAPlaceholderThenThePicture()
    {
        server.setPngColor(QStringLiteral("thumb.png"), QColor(0x25, 0xB8, 0x7A));
        const QUrl url = server.url(QStringLiteral("thumb.png"));
        QSignalSpy done(loader, &NetImageLoader::finished);
        auto *canvas = new ThumbCanvas(url.toString());
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas));
        QImage first = canvas->grab().toImage();
        // the painter did not wait: a neutral placeholder, not the picture
        QVERIFY(first.pixelColor(20, 20).rgb() != QColor(0x25, 0xB8, 0x7A).rgb());
        // Read after the first grab, so that the paint caused by the grab itself is not taken for
        // the repaint awaited below.
        const int paintsBefore = canvas->paints;
        QVERIFY(waitFinished(done, url));
        QTRY_VERIFY(canvas->paints > paintsBefore); // the row was asked to repaint
        const QImage after = canvas->grab().toImage();
        QCOMPARE(after.pixelColor(20, 20).rgb(), QColor(0x25, 0xB8, 0x7A).rgb());
        // The first paints, the repaint and both grabs share a single download.
        QCOMPARE(server.hits(QStringLiteral("thumb.png")), 1);
        delete canvas;
    }

    void billImageItemIsATappableSquare()
    {
        server.setPngColor(QStringLiteral("item.png"), QColor(0x37, 0x92, 0xFA));
        const QUrl url = server.url(QStringLiteral("item.png"));
        int taps = 0;
        QSignalSpy done(loader, &NetImageLoader::finished);
        // Created without a parent, so the test deletes it. The width is the side plus the gap, 48
        // + 2 = 50, while the height and the picture inside stay at 48.
        QWidget *item = bill_item::buildBillImageItem(url.toString(), 48, 4, 2, [&] { ++taps; });
        QCOMPARE(item->size(), QSize(50, 48));
        auto *thumb = item->findChild<NetImageView *>(QStringLiteral("billImageThumb"));
        QVERIFY(thumb);
        QCOMPARE(thumb->size(), QSize(48, 48));
        item->show();
        QVERIFY(waitFinished(done, url));
        QTRY_VERIFY(thumb->showsPicture());
        QCOMPARE(thumb->grab().toImage().pixelColor(24, 24).rgb(), QColor(0x37, 0x92, 0xFA).rgb());
        // The click goes to the picture inside the item and must still reach the callback, exactly
        // once.
        QTest::mouseClick(thumb, Qt::LeftButton, {}, QPoint(24, 24));
        QCOMPARE(taps, 1);
        delete item;
    }

    void billRowOfABillWithPicturesLoadsItsFirstPicture()
    {
        const QUrl first = server.url(QStringLiteral("row-first.png"));
        Bill b;
        b.id = 1;
        b.type = 0;
        b.money = 12.5;
        b.status = 1;
        b.time = 1700000000;
        // Two pictures on purpose: only the first may be fetched for the row.
        b.images = QList<QString>{first.toString(), server.url(QStringLiteral("row-second.png")).toString()};
        QSignalSpy done(loader, &NetImageLoader::finished);
        auto *row = bill_item::buildBillItemRow(0, b, 0.25, {});
        row->resize(400, row->sizeHint().height());
        row->show();
        // Forces a paint, which makes the row look up its picture without waiting for the window
        // to be exposed.
        row->grab();
        QVERIFY(waitFinished(done, first));
        QCOMPARE(server.hits(QStringLiteral("row-first.png")), 1);
        // Checked once the first picture has finished.
        QCOMPARE(server.hits(QStringLiteral("row-second.png")), 0);
        delete row;
    }
};

KELORA_WIDGET_TEST_MAIN(TestNetImage)
#include "tst_netimage.moc"

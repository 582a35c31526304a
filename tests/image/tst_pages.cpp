// The crop page and the full-screen preview, driven as a person would.
#include "../ui/PictureServer.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "utils/ImageHost.h"
#include "core/UiSeams.h"
#include "deploy_config.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/image/FilePickers.h"
#include "ui/image/ImageCropPage.h"
#include "ui/image/ImagePreviewPage.h"
#include "ui/image/UploadImageTipsSheet.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"

#include <QBuffer>
#include <QCoroTask>
#include <QLabel>
#include <QTemporaryDir>
#include <QWheelEvent>

// Opens the crop page, the preview and the upload tips sheet on one shared phone-sized window and
// checks what they hand back through callbacks, toasts and view states. Test pictures are written
// to a temporary folder or come from a local picture server, while seams stand in for toasts, the
// browser and the save dialog. The window lives through the whole run and some tests leave their
// page open, so page counts are compared with a count taken just before the action, not with fixed
// numbers.
class TestPages : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Filled by the sink set in initTestCase and emptied before each test, so a test can compare
    // the whole list and thereby also rule out extra messages.
    QStringList toasts;
    PictureServer server;
    HomeWindow *win = nullptr;

    // Writes a PNG into the temporary folder and returns its full path. The same name overwrites
    // the earlier file, so pictures needed side by side must have different names.
    QString writePicture(int w, int h, const QString &name)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(0x37, 0x92, 0xFA));
        // a red left half, so crops can be told apart
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x)
                img.setPixel(x, y, qRgb(0xEB, 0x59, 0x5E));
        const QString path = dir.filePath(name);
        img.save(path, "PNG");
        return path;
    }

private slots:
    // Animations are turned off so that pages and sheets reach their end state without waiting for
    // a transition. The server has to run before the data functions that build addresses from it,
    // and the image cache is moved into the temporary folder so that the tests neither read nor
    // fill the usual one.
    void initTestCase()
    {
        kit_anim::setEnabledForTest(false);
        seams::setToastSink([this](const QString &m, bool) { toasts << m; });
        QVERIFY(server.start());
        NetImageLoader::instance()->setCacheDirForTest(dir.filePath(QStringLiteral("net")));
        win = shots::pageWindow(400, 800);
        HomeWindow::setMain(win);
    }
    void init() { toasts.clear(); }

    void cropFrameKeepsTheAspect_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("avatar") << 720 << 720;
        QTest::newRow("cover") << 1080 << 871;
    }
    // Checks the shape twice, on the frame on screen and on the file written by save. For the
    // cover row the expected ratio is 1080 / 871, about 1.24.
    void cropFrameKeepsTheAspect()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        std::optional<QString> result;
        // Kept apart from result because an empty result alone could mean either that the callback
        // came with nothing or that it never came.
        bool called = false;
        auto *page = ImageCropPage::open(win, writePicture(1600, 1200, QStringLiteral("c.png")), w, h,
                                         [&](std::optional<QString> r) {
                                             called = true;
                                             result = r;
                                         });
        // Lets queued events run, so that the frame is measured after the page has been laid out.
        QCoreApplication::processEvents();
        const QRectF f = page->cropView()->frameRect();
        QVERIFY(qAbs(f.width() / f.height() - double(w) / h) < 0.01);
        // Zoom stays between 1x and 2x.
        page->cropView()->setZoom(5);
        // The 5 asked for just above is cut down to the upper limit, not refused.
        QCOMPARE(page->cropView()->scale(), 2.0);
        page->cropView()->setZoom(1);
        page->save();
        // There is no waiting here: save must have called back by the time it returns.
        QVERIFY(called);
        QVERIFY(result);
        QImage out(*result);
        QVERIFY(!out.isNull());
        // The tolerance is wider than for the frame because the file has whole pixels, and
        // rounding one side shifts the ratio a little.
        QVERIFY(qAbs(double(out.width()) / out.height() - double(w) / h) < 0.02);
        // The size asked for is an upper bound; the extra pixel allows for rounding.
        QVERIFY(out.width() <= w + 1 && out.height() <= h + 1);
        QVERIFY(result->endsWith(QStringLiteral("_kltmp.jpg")));
        QVERIFY(toasts.isEmpty());
        // The file belongs to the receiver of the callback once the page is done, so the test
        // deletes it.
        QFile::remove(*result);
    }

    // Both pages stand on black once they are on the window, whatever its theme; the crop page's
    // white hint is read on that black.
    void pagesStandOnBlack_data()
    {
        QTest::addColumn<bool>("crop");
        QTest::newRow("crop") << true;
        QTest::newRow("preview") << false;
    }
    void pagesStandOnBlack()
    {
        QFETCH(bool, crop);
        // Both rows use the same picture, and the window's theme is left alone, so the black has
        // to come from the page.
        const QString picture = writePicture(200, 100, QStringLiteral("b.png"));
        QWidget *page = nullptr;
        if (crop)
            page = ImageCropPage::open(win, picture, 100, 100, [](std::optional<QString>) {});
        else
            page = ImagePreviewPage::open(win, {FileItem::local(picture)}, 0, false);
        QCoreApplication::processEvents();
        QCOMPARE(win->topPage(), page);
        // The palette shows which colour the page asks for; the grab further down shows what is
        // really painted behind the hint.
        QCOMPARE(page->palette().color(QPalette::Window), QColor(Qt::black));
        if (crop) {
            QLabel *hint = nullptr;
            for (QLabel *l : page->findChildren<QLabel *>())
                if (l->text() == S::crop_image_tips())
                    hint = l;
            QVERIFY(hint);
            // Beside the text, inside the hint's own row.
            const QPoint at = hint->mapTo(page, QPoint(2, hint->height() / 2));
            QCOMPARE(page->grab().toImage().pixelColor(at), QColor(Qt::black));
        }
        // Takes the page off again so that the next row starts from the same stack.
        QVERIFY(win->popPage());
    }

    // The area is given in fractions of the picture, not in pixels. Here 0.25 of 400 and 0.5 of
    // 200 give a cut of 100 x 100, which stays that size although 200 x 200 was asked for.
    void cropOfTheLeftSideIsRed()
    {
        const auto img = ImageCropPage::cropImage(writePicture(400, 200, QStringLiteral("l.png")),
                                                  QRectF(0, 0, 0.25, 0.5), 200, 200);
        QVERIFY(img);
        QCOMPARE(img->size(), QSize(100, 100));
        // The red half reaches to x = 199 in the source and the cut ends at x = 99, so its middle
        // must be red. A cut taken from the wrong side would be blue.
        QCOMPARE(QColor(img->pixel(50, 50)), QColor(0xEB, 0x59, 0x5E));
        // A file that is not there gives an empty optional, not an empty image.
        QVERIFY(
            !ImageCropPage::cropImage(dir.filePath(QStringLiteral("none.png")), QRectF(0, 0, 1, 1), 10, 10));
    }

    // Zoomed in, the chosen area is a smaller part of the picture: the cut still comes out at the
    // size asked for, from more of the picture's pixels.
    void zoomedInCropKeepsTheSizeAskedFor()
    {
        // Half of 4000 x 3000 is 2000 x 1500 source pixels, more than the 1080 x 810 asked for, so
        // the cut is scaled down. Both have the ratio 4:3, so nothing is distorted.
        const QString path = writePicture(4000, 3000, QStringLiteral("big.png"));
        const auto img = ImageCropPage::cropImage(path, QRectF(0.25, 0.25, 0.5, 0.5), 1080, 810);
        QVERIFY(img);
        // Two pixels of slack on each side cover rounding; the message prints the real size when
        // the check fails.
        QVERIFY2(qAbs(img->width() - 1080) <= 2 && qAbs(img->height() - 810) <= 2,
                 qPrintable(QStringLiteral("%1x%2").arg(img->width()).arg(img->height())));
        // A picture smaller than asked is cut as it is, never enlarged.
        const auto small = ImageCropPage::cropImage(writePicture(400, 300, QStringLiteral("s.png")),
                                                    QRectF(0, 0, 0.5, 0.5), 1080, 810);
        QVERIFY(small);
        // Half of 400 x 300 is 200 x 150, below the size asked for, so these pixels come out
        // unscaled.
        QCOMPARE(small->size(), QSize(200, 150));
    }

    // Cancelling still calls back, with an empty result, so that a caller waiting for an answer
    // gets one. It must do so before cancel returns, since the checks follow at once.
    void cancellingTheCropGivesNothingAndSaysNothing()
    {
        bool called = false;
        // Starts with a value so that the later check proves the callback emptied it.
        std::optional<QString> result = QStringLiteral("x");
        auto *page = ImageCropPage::open(win, writePicture(300, 300, QStringLiteral("k.png")), 720, 720,
                                         [&](std::optional<QString> r) {
                                             called = true;
                                             result = r;
                                         });
        // Counted with the crop page already open, so one less means that cancel closed this page
        // and no other.
        const int pages = win->pageCount();
        page->cancel();
        QVERIFY(called);
        QVERIFY(!result);
        QVERIFY(toasts.isEmpty());
        QCOMPARE(win->pageCount(), pages - 1);
    }

    // Opening a missing file does not fail by itself; the failure shows at save, which hands back
    // an empty result and tells the person. The result starts filled for the same reason as in the
    // cancel test.
    void aCropOfAnUnreadablePictureFails()
    {
        std::optional<QString> result = QStringLiteral("x");
        auto *page = ImageCropPage::open(win, dir.filePath(QStringLiteral("nothing.png")), 720, 720,
                                         [&](std::optional<QString> r) { result = r; });
        page->save();
        QVERIFY(!result);
        QCOMPARE(toasts, QStringList{QStringLiteral("图片裁剪失败，请重试")});
    }

    // Shows the sheet twice with the same counter: the cancel button must leave it at 0 and the
    // confirm button must raise it to 1.
    void uploadTipsRunTheStepOnlyOnConfirm()
    {
        int runs = 0;
        auto *sheet = UploadImageTipsSheet::show(win, [&runs] { ++runs; });
        QCOMPARE(win->overlayCount(), 1);
        QTest::mouseClick(sheet->findChild<KitButton *>(QStringLiteral("uploadTipsCancel")), Qt::LeftButton);
        // The overlay may take a few event loop turns to go. Waiting for it also keeps the first
        // sheet out of the way of the second.
        QTRY_COMPARE(win->overlayCount(), 0);
        QCOMPARE(runs, 0);
        sheet = UploadImageTipsSheet::show(win, [&runs] { ++runs; });
        QTest::mouseClick(sheet->findChild<KitButton *>(QStringLiteral("uploadTipsConfirm")), Qt::LeftButton);
        // Checked without waiting: the step has run by the time the click returns, whether or not
        // the sheet is gone yet.
        QCOMPARE(runs, 1);
        QTRY_COMPARE(win->overlayCount(), 0);
    }

    // Above the rules stands their picture; a tap anywhere on the rules (or Enter on them) opens
    // the policy page, not only its link.
    void uploadTipsOpenThePolicyFromTheWholeText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("tap at the start") << "start";
        QTest::newRow("tap in the middle") << "middle";
        QTest::newRow("enter") << "enter";
    }
    void uploadTipsOpenThePolicyFromTheWholeText()
    {
        QFETCH(QString, how);
        QStringList opened;
        // Catches the address instead of starting a browser. The lambda holds a reference to the
        // local list, which is why the opener is reset further down, before the list goes out of
        // scope.
        seams::setUrlOpener([&opened](const QString &u) { opened << u; });
        int runs = 0;
        auto *sheet = UploadImageTipsSheet::show(win, [&runs] { ++runs; });
        auto *picture = sheet->findChild<QLabel *>(QStringLiteral("uploadTipsPicture"));
        QVERIFY(picture);
        QVERIFY(!picture->pixmap().isNull());
        QCOMPARE(picture->height(), 120);
        auto *text = sheet->findChild<QLabel *>(QStringLiteral("uploadTipsText"));
        QVERIFY(text);
        QTRY_VERIFY(text->isVisible());
        // QRect::bottom() is the last row inside the rect, so the free space needs the extra minus
        // one. With the picture on rows 0 to 119 and the text starting at 144, the gap is 144 -
        // 119 - 1 = 24.
        QCOMPARE(text->geometry().top() - picture->geometry().bottom() - 1, 24);
        const QString dirShots = testenv::screenshotDir();
        // One row is enough for the screenshot, as the rows would write the same file name.
        if (!dirShots.isEmpty() && how == QLatin1String("start"))
            QVERIFY(shots::save(win, dirShots, QStringLiteral("image_upload_tips_400")));
        if (how == QLatin1String("enter")) {
            // A key press goes to the label itself, so it gets the focus first, as it would by
            // tabbing to it.
            text->setFocus();
            QTest::keyClick(text, Qt::Key_Return);
        } else {
            // One point lies near the top left corner and the other in the middle, so a label that
            // reacted only on its link would fail at least where there is no link text.
            QTest::mouseClick(text, Qt::LeftButton, {},
                              how == QLatin1String("start") ? QPoint(4, 8) : text->rect().center());
        }
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().startsWith(QString::fromUtf8(deploy::kImagePolicyUrl)));
        // Reading the policy is not consent: the upload step must not run, and the sheet still has
        // to be cancelled.
        QCOMPARE(runs, 0);
        seams::setUrlOpener({});
        sheet->cancel();
        QTRY_COMPARE(win->overlayCount(), 0);
    }

    // A remote picture is decoded once, not on every repaint of a pan or a zoom.
    void previewDecodesARemotePictureOnce()
    {
        // The picture is encoded in memory because the loader's cache takes the bytes of an image
        // file, not a decoded image.
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buf, "PNG"));
        FileItemPtr item = FileItem::remote(QStringLiteral("preview-once"));
        item->url = QStringLiteral("https://img.example.com/preview-once.png");
        // With the bytes stored under the item's address beforehand, the preview finds them in the
        // cache and the test needs no answer from that host.
        QVERIFY(NetImageLoader::instance()->cacheBytes(QUrl(*item->url), png));
        auto *page = ImagePreviewPage::open(win, {item}, 0, false);
        QCoreApplication::processEvents();
        PreviewView *v = page->view();
        QTRY_COMPARE(v->stateName(), QStringLiteral("picture"));
        const QImage first = v->currentImage();
        QCOMPARE(first.size(), QSize(64, 32));
        v->setZoom(2.0);
        // Paints at once instead of queueing an update, so the zoomed picture has been drawn
        // before the keys are compared.
        v->repaint();
        // Copies of a QImage that share their data have the same cache key, while a second decode
        // would make a new image with another key. Equal pixels would not show the difference.
        QCOMPARE(v->currentImage().cacheKey(), first.cacheKey());
    }

    // Walks through the ways of moving in the preview in one go: drag, arrow key, wheel and tap.
    // The start index 2 counts from zero, so the title begins at 3/5.
    void previewTitlesAndPaging()
    {
        QList<FileItemPtr> items;
        for (int i = 0; i < 5; ++i)
            items << FileItem::local(writePicture(200, 100, QStringLiteral("v%1.png").arg(i)));
        auto *page = ImagePreviewPage::open(win, items, 2, false);
        QCoreApplication::processEvents();
        QCOMPARE(page->titleText(), QStringLiteral("3/5"));
        // The last argument of open was false, and then the page has no save control at all, not a
        // disabled one.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("previewSave")));
        // A swipe to the left shows the next picture.
        PreviewView *v = page->view();
        const QPoint c = v->rect().center();
        QTest::mousePress(v, Qt::LeftButton, {}, c);
        // Built by hand so that the event says the left button is held, which makes it a drag. It
        // goes 120 pixels to the left of the press and carries the matching global position.
        QMouseEvent move(QEvent::MouseMove, QPointF(c - QPoint(120, 0)), v->mapToGlobal(QPointF(c - QPoint(120, 0))),
                         Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(v, &move);
        QTest::mouseRelease(v, Qt::LeftButton, {}, c - QPoint(120, 0));
        QCOMPARE(page->titleText(), QStringLiteral("4/5"));
        // The key goes to the page, not to the view, and steps one picture back.
        QTest::keyClick(page, Qt::Key_Left);
        QCOMPARE(page->titleText(), QStringLiteral("3/5"));
        QCOMPARE(v->stateName(), QStringLiteral("picture"));
        // The wheel zooms, up to 2.5x.
        for (int i = 0; i < 20; ++i) {
            // 120 is one notch of an ordinary mouse wheel. Twenty of them are meant to go well
            // past the limit, so the exact match below also shows that zoom stops there.
            QWheelEvent wheel(QPointF(c), v->mapToGlobal(QPointF(c)), {}, QPoint(0, 120), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(v, &wheel);
        }
        QCOMPARE(v->zoom(), PreviewView::kMaxZoom);
        const QString dirShots = testenv::screenshotDir();
        if (!dirShots.isEmpty())
            QVERIFY(shots::save(win, dirShots, QStringLiteral("image_preview_400")));
        // A tap closes the page.
        const int pages = win->pageCount();
        // Press and release at one point count as a tap even while zoomed in, unlike the drag
        // above.
        QTest::mouseClick(v, Qt::LeftButton, {}, c);
        QCOMPARE(win->pageCount(), pages - 1);
    }

    // An item with neither a file nor an address has nothing to load, so the state is there right
    // after opening and needs no waiting.
    void previewOfAnEmptyItemSaysNone()
    {
        auto *page = ImagePreviewPage::open(win, {std::make_shared<FileItem>()}, 0, false);
        QCOMPARE(page->view()->stateName(), QStringLiteral("none"));
        win->popPage();
    }

    // A picture that cannot be shown says so; only an HTTP error adds its message.
    void previewOfAFailedPictureSaysWhy_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("text");
        // The address is built while the rows are made, which works because initTestCase runs
        // before the data functions and has started the server.
        QTest::newRow("http error") << server.url(QStringLiteral("broken-preview.png")).toString()
                                    << QStringLiteral("加载失败 HTTP 500 Internal Server Error");
        QTest::newRow("not a picture")
            << server.url(QStringLiteral("text-preview.png")).toString() << QStringLiteral("加载失败 ");
        QTest::newRow("no answer") << QStringLiteral("http://127.0.0.1:1/preview.png")
                                   << QStringLiteral("加载失败 ");
        QTest::newRow("not http") << QStringLiteral("ftp://127.0.0.1/preview.png")
                                  << QStringLiteral("加载失败 ");
        // An empty address tells the test to use a local file that does not exist. The space at
        // the end of the expected text belongs to it: it separates the error message, which is
        // missing here.
        QTest::newRow("unreadable file") << QString() << QStringLiteral("加载失败 ");
    }
    void previewOfAFailedPictureSaysWhy()
    {
        QFETCH(QString, address);
        QFETCH(QString, text);
        // Only the unreadable file is a local item; the other rows start from a blank item and get
        // nothing but an address.
        auto item = address.isEmpty() ? FileItem::local(dir.filePath(QStringLiteral("gone.png")))
                                      : std::make_shared<FileItem>();
        if (!address.isEmpty())
            item->url = address;
        auto *page = ImagePreviewPage::open(win, {item}, 0, false);
        QTRY_COMPARE(page->view()->stateName(), QStringLiteral("failed"));
        QCOMPARE(page->view()->messageText(), text);
        const QString dirShots = testenv::screenshotDir();
        if (!dirShots.isEmpty() && QByteArray(QTest::currentDataTag()) == "http error")
            QVERIFY(shots::save(win, dirShots, QStringLiteral("image_preview_failed_400")));
        win->popPage();
    }

    // Saves the same loaded picture three times with a different answer from the save dialog:
    // none, a usable path and an unusable one. The toast must match what happened to the file.
    void savingThePictureToastsOnlyAfterAWrite()
    {
        auto item = std::make_shared<FileItem>();
        item->url = server.url(QStringLiteral("save.png")).toString();
        auto *page = ImagePreviewPage::open(win, {item}, 0, true);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("previewSave")));
        // Saving starts only after the picture has loaded, so that the results below depend on the
        // dialog and the write alone.
        QTRY_COMPARE(page->view()->stateName(), QStringLiteral("picture"));

        // Cancelled: nothing saved, nothing said.
        file_pickers::setSaveChooser([](QWidget *, const QString &) { return QString(); });
        // Runs the event loop until the coroutine has finished, so a missing toast really means
        // that none was shown.
        QCoro::waitFor(page->saveImage());
        QVERIFY(toasts.isEmpty());

        // Saved where the user said.
        QString suggested;
        const QString target = dir.filePath(QStringLiteral("saved.jpg"));
        file_pickers::setSaveChooser([&](QWidget *, const QString &s) {
            suggested = s;
            return target;
        });
        QCoro::waitFor(page->saveImage());
        QCOMPARE(toasts, QStringList{QStringLiteral("图片已保存！")});
        // The suggestion is a name made by the app with a jpg ending, although the address ends in
        // save.png.
        QVERIFY(QFileInfo(suggested).fileName().startsWith(QStringLiteral("KL")));
        QVERIFY(suggested.endsWith(QStringLiteral(".jpg")));
        // The toast alone would not prove a write, so the file is looked at as well.
        QVERIFY(QFile(target).size() > 0);

        // A write that fails says so.
        toasts.clear();
        // The folder in this path does not exist, so the file cannot be created there.
        file_pickers::setSaveChooser([&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("no/such/dir/x.jpg")); });
        QCoro::waitFor(page->saveImage());
        QCOMPARE(toasts, QStringList{QStringLiteral("图片保存失败")});
        file_pickers::setSaveChooser({});
        win->popPage();
    }

    // A picture that cannot be fetched is not saved, and the tap on Save gets its answer.
    void savingAPictureThatCannotLoadSaysSo()
    {
        auto item = std::make_shared<FileItem>();
        item->url = server.url(QStringLiteral("broken-save.png")).toString();
        auto *page = ImagePreviewPage::open(win, {item}, 0, true);
        QTRY_COMPARE(page->view()->stateName(), QStringLiteral("failed"));
        bool asked = false;
        // Would hand out a usable path, so if the page asked, the flag would show it.
        file_pickers::setSaveChooser([&](QWidget *, const QString &) {
            asked = true;
            return dir.filePath(QStringLiteral("never.jpg"));
        });
        // Cleared after loading has failed, so that the toast compared below can only come from
        // the save.
        toasts.clear();
        QCoro::waitFor(page->saveImage());
        QVERIFY(!asked);
        QCOMPARE(toasts, QStringList{QStringLiteral("图片保存失败")});
        file_pickers::setSaveChooser({});
        win->popPage();
    }
};

KELORA_WIDGET_TEST_MAIN(TestPages)
#include "tst_pages.moc"

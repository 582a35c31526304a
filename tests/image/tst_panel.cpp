// Pictures on bills: the panel over the editor's keypad, the upload through the fake object
// storage, the saved keys, edits, failures and the preview sheet.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "common/bill/SessionFixtures.h"
#include "common/image/PictureHost.h"
#include "utils/ImageHost.h"
#include "core/config/UserApiConfigs.h"
#include "core/network/ObjectUpload.h"
#include "database/BillDao.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/PictureHandlers.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/bill/BillChips.h"
#include "ui/bill/CalculatePanel.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/currency/CurrencyChooseWidget.h"
#include "ui/image/FilePickers.h"
#include "ui/image/FileUploadProcessor.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/image/ImagePreviewPage.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QBuffer>
#include <QScrollArea>
#include <QTemporaryDir>

using namespace editor_fixtures;

// Drives the bill editor's picture panel against a local server with fake picture storage. A test
// puts file paths into chosen, the replaced picker returns them, the panel uploads them, and the
// keys it then holds are compared with the images of the saved bill. The handlers can hold uploads
// or make them fail, which lets a test look at the panel half way. The window, user and server are
// shared, so init restores data and switches before each test, and cleanup takes down overlays and
// pages afterwards.
class TestPanel : public QObject {
    Q_OBJECT
    nettest::Env env;
    PictureHandlers *pics = nullptr;
    QTemporaryDir dir;
    // What the picker will return. It is read at the moment the panel asks, so a test has to set
    // it before startChooseImage.
    QStringList chosen;
    // Counts on through the whole run, so each picture gets a file name of its own (pick1.png,
    // pick2.png) and a later test cannot overwrite one that is still in use.
    int fileNo = 0;

    QString writePicture(QColor c = QColor(0x37, 0x92, 0xFA), int w = 800, int h = 600)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        const QString path = dir.filePath(QStringLiteral("pick%1.png").arg(++fileNo));
        img.save(path, "PNG");
        return path;
    }
    QStringList writePictures(int n)
    {
        // Different colours make the tiles easy to tell apart on screenshots. With more than six
        // pictures they start over: index 6 uses 6 % 6 = 0, the first colour.
        static const QList<QColor> colors{QColor(0xEB, 0x59, 0x5E), QColor(0x25, 0xB8, 0x7A), QColor(0x37, 0x92, 0xFA),
                                          QColor(0xF5, 0xA6, 0x23), QColor(0x8E, 0x6C, 0xEF), QColor(0x33, 0x33, 0x33)};
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << writePicture(colors[i % colors.size()]);
        return out;
    }
    // Accepts a null panel and answers false, so it can be polled while waiting.
    static bool prepared(ImagePanelWidget *p) { return p && p->isImagePrepared(); }
    // _switchImage is a toggle. On a fresh editor the first call opens the panel, so a test that
    // calls it again closes the panel.
    SubmitBillPage *editorWithPanel(SubmitBillArgs args = {})
    {
        SubmitBillPage *page = openEditor(std::move(args));
        page->_switchImage();
        return page;
    }

    // A stored spend of 30 with those pictures, opened in the editor.
    SubmitBillPage *editStoredSpend(qint64 id, const QStringList &images)
    {
        Bill b = spendBill(id, 30);
        b.images = images;
        // Stored before the editor opens, so that saving changes an existing bill, which the tests
        // then read back by its id.
        BillDao().saveAll(QList<Bill>{b});
        SubmitBillArgs args;
        args.editBill = b;
        return openEditor(args);
    }

private slots:
    void initTestCase()
    {
        // The user has to exist before the settings are stored and the editor is used.
        QVERIFY(setUpTestUser(env));
        nlohmann::ordered_json cfg;
        cfg["billimageon"] = 1;
        cfg["baoxiaoon"] = 1;
        UserApiConfigs::saveConfigs(cfg);
        pics = new PictureHandlers(env.server);
        QVERIFY(picture_host::start(*pics, dir.filePath(QStringLiteral("netcache"))));
        // The lambda looks at the member on each call, so tests change the answer by assigning
        // chosen and need not install a picker again.
        file_pickers::setImagesChooser([this](QWidget *) { return std::optional<QStringList>(chosen); });
    }
    // A test that stops at a failed check may leave uploads held or the failure counter set.
    // Resetting them here, together with the upload processor, keeps that from spreading to the
    // next test.
    void init()
    {
        seedData();
        recorder().clear();
        FileUploadProcessor::instance().resetForTest();
        pics->holdUploads = false;
        pics->failNextUploads = 0;
        chosen.clear();
        resizeWindow(400, 800);
    }
    // Overlays go first, as they lie over the pages. The loop has no body: popPage returns false
    // when there is nothing left to pop, and that ends it.
    void cleanup() { closeOverlays(); while (window()->popPage()) {} }

    void cellsAreLaidOutByCount_data()
    {
        // In the expected text a comma separates cells and a bar separates rows. A row takes three
        // cells, and the gallery cell follows the pictures until there are six.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("hint");
        // A desktop system: no camera; the gallery cell adds.
        QTest::newRow("none") << 0 << "gallery" << false;
        QTest::newRow("one") << 1 << "image,gallery" << false;
        // Three pictures fill the first row, so the gallery cell moves to a second one, where it
        // stands alone without filler cells.
        QTest::newRow("three") << 3 << "image,image,image|gallery" << true;
        // Four pictures and the gallery cell leave one place free in the second row, and an empty
        // cell fills it.
        QTest::newRow("four") << 4 << "image,image,image|image,gallery,empty" << true;
        QTest::newRow("five") << 5 << "image,image,image|image,image,gallery" << true;
        // At the limit of six the gallery cell is gone, so no more pictures can be picked.
        QTest::newRow("six") << 6 << "image,image,image|image,image,image" << true;
    }
    void cellsAreLaidOutByCount()
    {
        QFETCH(int, count);
        QFETCH(QString, rows);
        QFETCH(bool, hint);
        QList<FileItemPtr> items;
        // Items made from a key count as already uploaded, which is why the panel is prepared at
        // once in each row.
        for (int i = 0; i < count; ++i)
            items << FileItem::remote(QStringLiteral("k%1").arg(i));
        ImagePanelWidget panel(items);
        QStringList got;
        for (const QStringList &r : panel.cellRows())
            got << r.join(QLatin1Char(','));
        QCOMPARE(got.join(QLatin1Char('|')), rows);
        panel.show();
        QCOMPARE(panel.showsMaxHint(), hint);
        // Without pictures the result is an empty optional, not an empty list.
        QCOMPARE(panel.getImageKeys().has_value(), count > 0);
        QVERIFY(panel.isImagePrepared());
    }

    // A tap on the amount closes the picture panel.
    void tappingTheAmountClosesThePanel()
    {
        SubmitBillPage *page = editorWithPanel();
        // Makes sure that the panel was open, otherwise the check after the tap would prove
        // nothing.
        QVERIFY(page->state().imageCheck.value());
        QTest::mouseClick(page->moneyLabel(), Qt::LeftButton);
        QVERIFY(!page->state().imageCheck.value());
    }

    // The other taps of the entry close it too and bring the keypad back.
    void otherTapsCloseThePanel_data()
    {
        QTest::addColumn<int>("initType");
        QTest::addColumn<QString>("tap");
        QTest::newRow("category") << 0 << "category";
        QTest::newRow("account chip") << 0 << "account";
        QTest::newRow("book chip") << 0 << "book";
        QTest::newRow("date chip") << 0 << "date";
        QTest::newRow("coupon switch") << 0 << "coupon";
        // The fee switch is tested with type 2 while the other rows use type 0; the visibility
        // check before the tap would stop a row whose control is not on show.
        QTest::newRow("fee switch") << 2 << "fee";
        QTest::newRow("currency chip") << 0 << "currency";
        QTest::newRow("chips row outside the chips") << 0 << "row";
    }
    void otherTapsCloseThePanel()
    {
        QFETCH(int, initType);
        QFETCH(QString, tap);
        SubmitBillArgs args;
        args.initType = initType;
        SubmitBillPage *page = editorWithPanel(args);
        // The panel and the keypad take turns: one is visible while the other is not. The checks
        // after the tap expect the reverse.
        QVERIFY(page->imagePanel()->isVisible());
        QVERIFY(!page->keypad()->isVisible());
        QWidget *target = nullptr;
        QPoint at;
        if (tap == "category")
            target = findCategory(page, 0, QStringLiteral("交通"));
        else if (tap == "account")
            target = page->assetChip();
        else if (tap == "book")
            target = page->bookChip();
        else if (tap == "date")
            target = page->dateChip();
        else if (tap == "coupon")
            target = page->couponChip();
        else if (tap == "fee")
            target = page->feeChip();
        else if (tap == "currency")
            target = page->currencyChip();
        else if (tap == "row") {
            // The target is the widget inside the scrolling row. The point lies 2 pixels from its
            // right edge at half height, and the next check confirms that no chip is under it.
            target = page->chipsRow()->widget();
            at = QPoint(target->width() - 2, target->height() / 2);
            QVERIFY(!target->childAt(at));
        }
        // Also catches a category that was not found or a tap name without a branch above, since
        // both leave the pointer null.
        QVERIFY(target && target->isVisible());
        // A null point means that no special place was chosen, so the click goes to the middle.
        QTest::mouseClick(target, Qt::LeftButton, {}, at.isNull() ? target->rect().center() : at);
        QVERIFY(!page->state().imageCheck.value());
        QVERIFY(!page->imagePanel()->isVisible());
        QVERIFY(page->keypad()->isVisible());
    }

    // Follows two pictures the whole way: picked, uploaded, panel closed, amount typed, bill
    // saved. The keys must be the same in the panel, in the storage and in the database.
    void attachUploadAndSave()
    {
        SubmitBillPage *page = editorWithPanel();
        ImagePanelWidget *panel = page->imagePanel();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(!page->keypad()->isVisible()); // the panel lies over the keypad
        QVERIFY(page->imageChip()->hasTrailingTick());
        chosen = writePictures(2);
        panel->startChooseImage();
        // The tiles are there as soon as the choice is made; the uploads may still be running, so
        // the keys are read only after the wait below.
        QCOMPARE(panel->images().size(), 2);
        // The intake's loading spinner does not outlive it.
        QTRY_VERIFY([&] {
            for (Overlay *o : page->window()->findChildren<Overlay *>())
                if (o->isVisible())
                    return false;
            return true;
        }());
        QCOMPARE(page->imageChip()->label(), QStringLiteral("图片(2)"));
        QTRY_VERIFY(prepared(panel));
        const QStringList keys = panel->getImageKeys().value_or(QStringList());
        QCOMPARE(keys.size(), 2);
        // A key in the panel is not enough: the storage must really have received a picture under
        // it.
        for (const QString &k : keys)
            QVERIFY(pics->has(k));
        // The second toggle closes the panel, which is accepted now that the uploads are done, and
        // uncovers the keypad needed for the amount.
        page->_switchImage();
        QVERIFY(page->keypad()->isVisible());
        pressKeys(page, QStringLiteral("25S"));
        QTRY_COMPARE(billCount(), 1);
        const Bill saved = BillDao().listAll().first();
        QVERIFY(saved.images);
        QCOMPARE(*saved.images, *panel->getImageKeys());
    }

    // Four pictures are there and four more are picked, eight in all for six places. The first two
    // picks land at indexes 4 and 5, and the other two are dropped.
    void choosingMoreThanSixTakesTheFirstOnes()
    {
        QList<FileItemPtr> four;
        for (int i = 0; i < 4; ++i)
            four << FileItem::remote(QStringLiteral("k%1").arg(i));
        ImagePanelWidget panel(four);
        chosen = writePictures(4);
        panel.startChooseImage();
        QCOMPARE(panel.images().size(), 6);
        QCOMPARE(*panel.images()[4]->path, chosen[0]);
        QCOMPARE(*panel.images()[5]->path, chosen[1]);
        // Waits for the two uploads to finish before the panel, a local object, is destroyed.
        QTRY_VERIFY(panel.isImagePrepared());
    }

    // Holds an upload open on the server and tries both ways out of the panel; each is refused
    // with a toast. After the release the same save goes through.
    void savingWhileUploadingIsRefused()
    {
        pics->holdUploads = true;
        SubmitBillPage *page = editorWithPanel();
        // Sets the amount directly, so that the unfinished upload is the only thing standing in
        // the way of a save.
        page->state().money.setValue(QStringLiteral("25"));
        chosen = writePictures(1);
        page->imagePanel()->startChooseImage();
        // Waits until the request has reached the server and is held there, so the upload is
        // surely under way during the checks.
        QTRY_COMPARE(pics->heldCount(), 1);
        // Closing the panel is refused, and so is a save with the panel open.
        page->_switchImage();
        QVERIFY(page->imagePanel()->isVisible());
        QVERIFY(recorder().toasts.contains(QStringLiteral("图片还在上传中")));
        // Without this the toast from the first refusal would also satisfy the check for the
        // second.
        recorder().clear();
        QVERIFY(!page->state().onSave(false));
        QVERIFY(recorder().toasts.contains(QStringLiteral("图片还在上传中")));
        QCOMPARE(billCount(), 0);
        pics->release();
        QTRY_VERIFY(prepared(page->imagePanel()));
        QVERIFY(page->state().onSave(false));
        QTRY_COMPARE(billCount(), 1);
    }

    // A failed picture stays failed: a tap opens the preview like any tile (there is no picture
    // left to show), and the remove control takes it away.
    void aFailedPictureOpensThePreviewOnTap_data()
    {
        QTest::addColumn<bool>("pickedFileKept");
        QTest::newRow("picked file kept") << true;
        QTest::newRow("picked file gone") << false;
    }
    void aFailedPictureOpensThePreviewOnTap()
    {
        QFETCH(bool, pickedFileKept);
        // Has to be set before the picture is chosen, because the upload starts with the choice.
        // Only one upload fails.
        pics->failNextUploads = 1;
        SubmitBillPage *page = editorWithPanel();
        chosen = writePictures(1);
        page->imagePanel()->startChooseImage();
        // The shared pointer keeps the item alive, so its status can be watched without asking the
        // panel again.
        const FileItemPtr item = page->imagePanel()->images().first();
        QTRY_COMPARE(item->status, FileItem::STATUS_FAILED);
        // The status can change before the task is gone. Waiting for zero here gives the later
        // check for zero its meaning: no new task was started.
        QTRY_COMPARE(FileUploadProcessor::instance().taskCount(), 0);
        if (!pickedFileKept)
            QVERIFY(QFile::remove(chosen.first()));
        QVERIFY(!page->imagePanel()->isImagePrepared());
        ImageItemWidget *tile = page->imagePanel()->tiles().first();
        QVERIFY(!tile->isSpinning());
        const QString dirShots = testenv::screenshotDir();
        if (!dirShots.isEmpty())
            QVERIFY(shots::save(window(), dirShots, QStringLiteral("image_panel_failed_400")));
        // Remembers how many uploads the server has seen, so that a silent second try would show
        // as a difference.
        const int uploads = pics->uploads;
        recorder().clear();
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        auto *preview = qobject_cast<ImagePreviewPage *>(window()->topPage());
        QVERIFY(preview);
        QCOMPARE(preview->titleText(), QStringLiteral("1/1"));
        QVERIFY(!preview->findChild<QWidget *>(QStringLiteral("previewSave")));
        // The text is the same in both rows, so the preview does not fall back on the picked file
        // even when it is still there.
        QCOMPARE(preview->view()->messageText(), QStringLiteral("NONE"));
        // Gives the event loop time to start an upload, in case the tap had set one off, before
        // the unchanged state is checked.
        QTest::qWait(50);
        QCOMPARE(item->status, FileItem::STATUS_FAILED);
        QCOMPARE(FileUploadProcessor::instance().taskCount(), 0);
        QCOMPARE(pics->uploads, uploads);
        QVERIFY(recorder().toasts.isEmpty());
        QVERIFY(window()->popPage());
        QCOMPARE(window()->topPage(), page);
        // Removing it is what lets the editor save again.
        tile = page->imagePanel()->tiles().first();
        // The remove control is a part of the tile, so the place of the click decides between
        // removing and opening the preview.
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->removeRect().center());
        QVERIFY(page->imagePanel()->images().isEmpty());
        QVERIFY(page->imagePanel()->isImagePrepared());
    }

    // Starts with old1 and old2, removes the first and adds one. The saved list must keep the
    // order: the remaining old key, then the new one.
    void anEditAddsAndRemovesPictures()
    {
        SubmitBillPage *page = editStoredSpend(900002, {QStringLiteral("old1"), QStringLiteral("old2")});
        // The count comes from the stored bill, before the panel has been opened.
        QCOMPARE(page->imageChip()->label(), QStringLiteral("图片(2)"));
        page->_switchImage();
        ImagePanelWidget *panel = page->imagePanel();
        QCOMPARE(panel->images().size(), 2);
        panel->removeImage(panel->images().first());
        chosen = writePictures(1);
        panel->startChooseImage();
        QTRY_VERIFY(prepared(panel));
        // The key is there only once the upload is done, so it is read after the wait.
        const QString added = *panel->images().last()->fileKey;
        page->_switchImage();
        QVERIFY(page->state().onSave(false));
        const Bill saved = *BillDao().findById(900002);
        QCOMPARE(*saved.images, (QStringList{QStringLiteral("old2"), added}));
    }

    // The panel is never opened here, so the save has to carry over the pictures of the stored
    // bill instead of writing an empty list.
    void anEditWithoutOpeningThePanelKeepsThePictures()
    {
        SubmitBillPage *page = editStoredSpend(900003, {QStringLiteral("keep1")});
        QVERIFY(page->state().onSave(false));
        QCOMPARE(*BillDao().findById(900003)->images, QStringList{QStringLiteral("keep1")});
    }

    void previewSheetShowsThumbnailsAndOpensThePreview()
    {
        const QStringList keys{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4")};
        for (const QString &k : keys) {
            QImage img(64, 64, QImage::Format_RGB32);
            img.fill(Qt::darkCyan);
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
            // Stored under the bare key, although the pages ask for it with a size suffix after an
            // exclamation mark.
            pics->put(k, bytes);
        }
        Bill b = spendBill(900004, 12);
        b.cateid.reset();  // a bill without a category
        b.images = keys;
        // The row's thumbnail asks the image host for the small form.
        QCOMPARE(bill_item::thumbnailUrl(keys.first()).toString(), pics->imageHost() + QStringLiteral("p1!webpsmall240"));
        auto *sheet = new BillPreviewSheet(b);
        Overlay *overlay = base::showSheet(window(), sheet);
        // The names count from zero, so previewImage2 is the third picture and the preview must
        // open at 3/4.
        QWidget *third = sheet->findChild<QWidget *>(QStringLiteral("previewImage2"));
        QVERIFY(third);
        // A click needs a real size, so the test waits until the sheet has been laid out.
        QTRY_VERIFY(third->isVisible() && third->width() > 0);
        // The tappable square sits inside the item (with its margin).
        QWidget *square = third->findChildren<QWidget *>().value(0, third);
        // Goes to the first child widget, or to the item itself if it has none, because a click on
        // the margin might miss the part that reacts.
        QTest::mouseClick(square, Qt::LeftButton, {}, square->rect().center());
        auto *preview = qobject_cast<ImagePreviewPage *>(window()->topPage());
        QVERIFY(preview);
        QCOMPARE(preview->titleText(), QStringLiteral("3/4"));
        QVERIFY(preview->findChild<QWidget *>(QStringLiteral("previewSave")));
        QTRY_COMPARE(preview->view()->stateName(), QStringLiteral("picture"));
        // The large view asks for another form than the thumbnail: same host and key, but the
        // suffix webporigin.
        QCOMPARE(preview->currentUrl().toString(), pics->imageHost() + QStringLiteral("p3!webporigin"));
        // The preview went over the sheet, which is back when the preview closes.
        QVERIFY(!overlay->isVisible());
        // Hidden is not closed: a sheet that was closing could not come back when the preview is
        // popped.
        QVERIFY(!overlay->isClosing());
        QVERIFY(window()->popPage());
        QVERIFY(overlay->isVisible());
        QCOMPARE(window()->topOverlay(), overlay);
        overlay->dismiss();
    }

    void panelScreenshots_data() { shots::addWidthThemeRows(); }
    void panelScreenshots()
    {
        // Provides dirShots, width and dark for the lines below from the current row.
        SHOTS_FETCH_ROW(dirShots);
        showThemed(width, shots::deviceHeight(width), dark);
        // Uploads are held so that the screenshot shows the four tiles while they are uploading,
        // instead of at some chance moment.
        pics->holdUploads = true;
        SubmitBillPage *page = editorWithPanel();
        chosen = writePictures(4);
        page->imagePanel()->startChooseImage();
        QTRY_COMPARE(pics->heldCount(), 4);
        QVERIFY(shots::save(window(), dirShots, QStringLiteral("image_panel") + shots::suffix(width, dark)));
        pics->release();
        // Lets the uploads finish before the test ends, so that none runs on into the next row.
        QTRY_VERIFY(prepared(page->imagePanel()));
        // The theme is shared by the whole process; a dark row would otherwise colour whatever
        // runs after it.
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }

    // The picker lambda points to this object, so it is removed before the object goes away.
    void cleanupTestCase()
    {
        file_pickers::setImagesChooser({});
        picture_host::forget();
    }
};

KELORA_WIDGET_TEST_MAIN(TestPanel)
#include "tst_panel.moc"

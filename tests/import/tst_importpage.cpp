// The import run against the fake server and its object storage: upload, preview, confirm,
// the repeat answer, and the import records.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "core/sync/DataSyncer.h"
#include "core/eventbus/EventBus.h"
#include "core/network/ObjectUpload.h"
#include "database/AssetDao.h"
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/PictureHandlers.h"
#include "import/ImportExportFixture.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/import/ImportPage.h"
#include "ui/import/ImportPreviewPage.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>

using json = nlohmann::ordered_json;

// Runs an import from the picked file to the booked bills against a fake server and a fake object
// storage. ImportPage takes a file from a test hook and a source, uploads the file, submits its
// storage key and opens ImportPreviewPage with the pack in the answer; the preview then sends the
// user's decision. Some tests hold, fail or reshape one of these steps, and others build the
// preview straight from a pack. Before each test the storage switches, the next pack, the request
// log and the toasts are reset, so a test sets only what differs from a plain run.
class TestImportPage : public QObject, public ImportExportFixture {
    Q_OBJECT
    PictureHandlers *storage = nullptr;
    // Holds the file to import and removes it from disk when the test object goes.
    QTemporaryDir files;
    // What the file picker hook returns unless a test installs another hook.
    QString path;

    // The pack the server answers with. It counts five bills (3 spending and 2 income) but lists
    // only two, so the preview has to tell the number found from the number shown. The zero
    // transfer count and the empty income categories are there to show that such entries get no
    // header row.
    json pack()
    {
        json p = json::object();
        p["id"] = 321;
        p["name"] = "支付宝导入";
        p["count"] = 5;
        p["spend_count"] = 3;
        p["income_count"] = 2;
        p["transfer_count"] = 0;
        p["new_accounts"] = json::array({"花呗"});
        p["new_spend_cates"] = json::array({"零食", "水果"});
        p["new_income_cates"] = json::array();
        // Both bill times fall in December 2025 (1765700000 is the 14th, 1765600000 the 13th), the
        // month the confirm test later opens in the home list.
        json b1 = ImportExportHandlers::bill(11, 0, 12.5, 1765700000, "奶茶");
        b1["catename"] = "零食";
        json b2 = ImportExportHandlers::bill(12, 1, 300, 1765600000, "红包");
        b2["catename"] = "其它收入";
        p["billlist"] = json::array({b1, b2});
        return p;
    }
    // Leaves the page ready but not started, so a test can still change the storage or the account
    // before the run. The source id 66 is what the submit request must carry as "pt".
    ImportPage *openWithFile()
    {
        auto *page = new ImportPage;
        base::gotoPage(win, page);
        page->_chooseFile();
        ImportPlatform alipay;
        alipay.id = 66;
        alipay.name = QStringLiteral("支付宝");
        page->choosePlatform(alipay);
        return page;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpFixture());
        storage = new PictureHandlers(env.server);
        QVERIFY(storage->start());
        storage->attach();
        // Points the upload code at the fake storage, where the tests can hold, fail and inspect
        // uploads.
        object_upload::setUploadUrl(storage->uploadUrl());
        path = files.filePath(QStringLiteral("alipay_2026.csv"));
        QFile f(path);
        // Opened without the text flag, so "\r\n" reaches the disk unchanged on every platform.
        // The upload test compares the stored object with these exact bytes.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("时间,金额\r\n2026-12-14,12.5");
        // Closing writes the buffered bytes out before any test uploads the file.
        f.close();
        // Stands in for the file dialog. The lambda reads path when it is called and not when it
        // is installed.
        ImportPage::setFilePickerForTest([this](QWidget *) { return std::optional<QString>(path); });
    }
    void cleanupTestCase()
    {
        // Pages and window go first, so no page is left that could use the storage when it is
        // deleted.
        tearDownFixture();
        delete storage;
    }
    // Clearing the request log is what lets tests expect exact numbers, such as one submit.
    // Clearing the toasts keeps a message of an earlier test from satisfying a check.
    void init()
    {
        handlers->nextPack = pack();
        handlers->repeatNext = false;
        storage->failTokens = false;
        storage->failNextUploads = 0;
        storage->holdUploads = false;
        env.server.clearRequests();
        env.toasts.clear();
    }
    void cleanup()
    {
        // Pages are closed before the wait, so requests they leave behind are finished before the
        // next test clears the log.
        closeAll();
        QVERIFY(env.waitForOpenRequests());
    }

    // A file alone does not start a run. Both checks follow the call without waiting, so the
    // refusal has to happen inside startImport itself.
    void needsASource()
    {
        auto *page = new ImportPage;
        base::gotoPage(win, page);
        page->_chooseFile();
        page->startImport();
        QVERIFY(env.toasts.contains(QStringLiteral("请选择导入来源")));
        QVERIFY(!page->isBusy());
    }

    // An accepted file without a pack in the answer opens the preview, which says "导入错误".
    void answerWithoutAPackShowsTheImportError()
    {
        // Replaces the handler's answer with a success code and an empty data object, so the
        // request itself succeeds and only the pack is absent.
        FakeServer::CannedReply noPack;
        noPack.body = R"({"ec":200,"em":"","data":{}})";
        env.server.setCannedReply(QStringLiteral("import/submitfile"), noPack);
        ImportPage *page = openWithFile();
        page->startImport();
        QTRY_VERIFY(qobject_cast<ImportPreviewPage *>(win->topPage()));
        bool said = false;
        for (QLabel *l : win->topPage()->findChildren<QLabel *>())
            said = said || l->text() == QStringLiteral("导入错误");
        QVERIFY(said);
        QVERIFY(!page->isBusy());
    }

    // Follows one import all the way: upload, submit, preview, confirmation, the refresh of bills
    // and accounts, and the bills in the home list.
    void uploadPreviewConfirm()
    {
        ImportPage *page = openWithFile();
        page->startImport();
        // The page must be busy as soon as startImport returns, since that state is what turns the
        // second call below away.
        QVERIFY(page->isBusy());
        QVERIFY(page->findChild<ProcessButton *>(QStringLiteral("importStart"))->button()->isLoading());
        page->startImport(); // a second start while one runs does nothing
        QTRY_VERIFY(qobject_cast<ImportPreviewPage *>(win->topPage()));
        QCOMPARE(env.server.requestsTo("common", "uploadtoken").first().field(QStringLiteral("dt")), QStringLiteral("3"));
        const auto submit = env.server.requestsTo("import", "submitfile");
        // One submit for two calls of startImport shows that the second was dropped and not
        // queued.
        QCOMPARE(submit.size(), 1);
        QCOMPARE(submit.first().field(QStringLiteral("filename")), QStringLiteral("alipay_2026.csv"));
        QCOMPARE(submit.first().field(QStringLiteral("pt")), QStringLiteral("66"));
        // With no book chosen the field is sent as -1, while an account that was not linked leaves
        // its field out altogether.
        QCOMPARE(submit.first().field(QStringLiteral("bookid")), QStringLiteral("-1"));
        QVERIFY(!submit.first().hasField(QStringLiteral("assetid")));
        // The submit carries the storage key and not the file. The object under that key must hold
        // the same bytes that were written to disk.
        const QString key = submit.first().field(QStringLiteral("v"));
        QVERIFY(key.startsWith(QStringLiteral("importfile/u1_")));
        QCOMPARE(storage->object(key), QByteArray("时间,金额\r\n2026-12-14,12.5"));
        QVERIFY(!page->isBusy());
        // A successful run lets go of its file, unlike a failed one, which keeps it for another
        // try.
        QVERIFY(!page->chosenFile());
        // The upload's progress: one toast once every byte is out, the button spinning until the answer.
        QCOMPARE(env.toasts.count(QStringLiteral("上传成功，正在处理中...")), 1);

        auto *preview = qobject_cast<ImportPreviewPage *>(win->topPage());
        // Each header row is flattened to "title=value", so one comparison covers the rows, their
        // texts and their order. The summary row has no value and becomes "汇总=".
        QStringList rows;
        for (const auto &h : preview->headerItems())
            rows << h.title + QLatin1Char('=') + h.value;
        QCOMPARE(rows, (QStringList{"汇总=", "新增账户=1条", "新增支出分类=2条", "支出账单=3条", "收入账单=2条",
                                    "账单列表=共发现5条账单，此处仅展示了2条"}));
        QCOMPARE(preview->findChildren<QWidget *>(QStringLiteral("importBill")).size(), 2);

        // The listeners are in place before the confirmation, so no event is missed. Both write to
        // one list, which also fixes the order: bills first, then accounts.
        QStringList events;
        EventBus::instance().addListener(QStringLiteral("bill.main_refresh_force"), [&](const QVariant &) { events << "bill"; }, this);
        // The accounts follow the server's list once it booked the bills, whatever page is open.
        EventBus::instance().addListener(QStringLiteral("asset.refresh_local"), [&](const QVariant &) { events << "asset"; }, this);
        const qsizetype listsBefore = env.server.requestsTo("asset", "list").size();
        // The program's session, whose synchroniser follows the server.
        QVERIFY(env.sessionLogin(env.uid));
        preview->confirmResult(true);
        preview->confirmResult(false); // one answer at a time
        // The preview leaves by itself once the answer is in, which brings the import page back to
        // the top.
        QTRY_VERIFY(qobject_cast<ImportPage *>(win->topPage()));
        const auto answers = env.server.requestsTo("import", "confirmresult");
        QCOMPARE(answers.size(), 1);
        // The first call passed true, so "1" shows that the later false neither replaced it nor
        // went out after it.
        QCOMPARE(answers.first().field(QStringLiteral("v")), QStringLiteral("1"));
        QCOMPARE(answers.first().field(QStringLiteral("did")), QStringLiteral("321"));
        QTRY_COMPARE(events, (QStringList{"bill", "asset"}));
        QVERIFY(env.server.requestsTo("asset", "list").size() > listsBefore);
        // The list below is opened only after the synchroniser has come to rest.
        QTRY_VERIFY(!DataSyncer::instance().isRunning());
        // Both listeners hold a reference to the local events list and must not outlive this
        // function.
        EventBus::instance().removeOwner(this);

        // The booked bills come to the home's month list with the server's month.
        home_page::homeTimeProvider()->setMonthFilter(2025, 12);
        // A fresh list page reads the month set above, which is the month of both bills in the
        // pack.
        auto *list = new MainBillListForMobile;
        base::gotoPage(win, list);
        QTRY_VERIFY(list->isLoaded());
        QTRY_COMPARE(list->monthList().dayList.billList.size(), 2);
        QStringList remarks;
        for (const BillPtr &b : list->monthList().dayList.billList)
            remarks << b->remark.value_or(QString());
        // The order in the list is not under test. Sorting by code unit puts 奶茶 before 红包, as the
        // expected list has them.
        remarks.sort();
        QCOMPARE(remarks, (QStringList{"奶茶", "红包"}));
        QVERIFY(env.server.requestsTo("bill", "list").size() >= 1);
    }

    // The account row of a payment service offers the user's accounts of its kind, each drawn as
    // the asset list draws it; the one tapped is linked and sent with the run.
    void linkedAccountIsChosenFromAccountRows()
    {
        // Accounts 71 and 72 share the kind 13 and account 73 has 14. With source 66 chosen, the
        // sheet must offer the first two and leave the third out.
        QVERIFY(
            AssetDao().insert(*Asset::fromJson(AssetHandlers::asset(71, "支付宝余额", 88.5, "u1", 1, 13))));
        QVERIFY(AssetDao().insert(*Asset::fromJson(AssetHandlers::asset(72, "余额宝", 1200, "u1", 1, 13))));
        QVERIFY(AssetDao().insert(*Asset::fromJson(AssetHandlers::asset(73, "零钱", 5, "u1", 1, 14))));
        // A failing check returns from the test at once. The guard still removes the three
        // accounts then, so later tests do not find them.
        auto cleanAssets = qScopeGuard([] {
            for (qint64 id : {71, 72, 73})
                AssetDao().deleteById(id);
        });
        ImportPage *page = openWithFile();
        auto *row = page->findChild<OptionItem *>(QStringLiteral("importAccount"));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
        QTRY_VERIFY(win->topOverlay());
        Overlay *sheet = win->topOverlay();
        // The rows are awaited, since the sheet can be on top before they are in it.
        QTRY_COMPARE(sheet->findChildren<AssetItemWidget *>().size(), 2);
        QStringList names;
        for (AssetItemWidget *w : sheet->findChildren<AssetItemWidget *>())
            names << w->asset().name.value_or(QString());
        QCOMPARE(names, (QStringList{"支付宝余额", "余额宝"}));
        // The click is sent only once the row is visible, as a sheet may still be opening when its
        // rows exist.
        QTRY_VERIFY(sheet->findChildren<AssetItemWidget *>().last()->isVisible());
        AssetItemWidget *second = sheet->findChildren<AssetItemWidget *>().last();
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() / 2, second->height() / 2));
        // A tap on a row both chooses the account and closes the sheet, with no confirm button
        // between.
        QTRY_VERIFY(!win->topOverlay());
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("importAccountValue"))->text(),
                 QStringLiteral("余额宝"));
        page->startImport();
        QTRY_VERIFY(qobject_cast<ImportPreviewPage *>(win->topPage()));
        const auto submit = env.server.requestsTo("import", "submitfile");
        QCOMPARE(submit.size(), 1);
        // The second row, 余额宝, was stored with id 72, so that id has to reach the server.
        QCOMPARE(submit.first().field(QStringLiteral("assetid")), QStringLiteral("72"));
    }

    // Choices made while a run is out belong to the next run: the run submits the file and the
    // source it started with, and a file picked meanwhile is still chosen when the preview opens.
    void runKeepsItsChoices_data()
    {
        QTest::addColumn<bool>("pickAnotherFile");
        QTest::newRow("another file") << true;
        QTest::newRow("another source") << false;
    }
    void runKeepsItsChoices()
    {
        QFETCH(bool, pickAnotherFile);
        // The storage keeps the upload open until release is called, which gives the test a fixed
        // point in the middle of a run.
        storage->holdUploads = true;
        ImportPage *page = openWithFile();
        page->startImport();
        // One held upload means that the run has read its choices and reached the storage, so
        // changes from here on come too late for it.
        QTRY_COMPARE(storage->heldCount(), 1);
        // Only a path: the file is never created, as this test picks it without uploading it.
        const QString other = files.filePath(QStringLiteral("wechat_2026.xlsx"));
        // The picker hook is shared by the whole class, so it is put back even when a check fails
        // midway.
        auto restorePicker = qScopeGuard([this] {
            ImportPage::setFilePickerForTest([this](QWidget *) { return std::optional<QString>(path); });
        });
        if (pickAnotherFile) {
            ImportPage::setFilePickerForTest([other](QWidget *) { return std::optional<QString>(other); });
            page->_chooseFile();
        } else {
            ImportPlatform wechat;
            wechat.id = 102;
            wechat.name = QStringLiteral("微信");
            page->choosePlatform(wechat);
        }
        storage->release();
        QTRY_VERIFY(qobject_cast<ImportPreviewPage *>(win->topPage()));
        const auto submit = env.server.requestsTo("import", "submitfile");
        QCOMPARE(submit.size(), 1);
        // Both rows expect the first source and the first file: neither 102 nor the second file
        // name may show up in the request.
        QCOMPARE(submit.first().field(QStringLiteral("pt")), QStringLiteral("66"));
        QCOMPARE(submit.first().field(QStringLiteral("filename")), QStringLiteral("alipay_2026.csv"));
        QVERIFY(!page->isBusy());
        // The end of the run drops only the file it imported. A file picked meanwhile stays, with
        // its source still to be chosen; when just the source changed, the imported file is gone
        // as after any successful run.
        if (pickAnotherFile) {
            QCOMPARE(page->chosenFile(), std::optional<QString>(other));
            QVERIFY(!page->chosenPlatform());
        } else {
            QVERIFY(!page->chosenFile());
        }
    }

    // Each preview bill: the file's category name, the plain amount in the type's colour, the
    // date and remark, the description; nothing of a stored bill's title, sign or marks.
    void previewBillRows_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("catename"); // empty: absent
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("baoxiaoed");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subLine");
        QTest::addColumn<int>("height");
        // With a remark the second line is the date, a space and the remark. The amount 12.5 is
        // checked as "12.50" in the test body.
        QTest::newRow("spend") << qint64(0) << "零食"
                               << "奶茶"
                               << "" << qint64(1) << false << false << "零食"
                               << "2025-12-14 奶茶" << 58;
        // Without a remark the second line is the bare date, with no trailing space.
        QTest::newRow("reimbursable") << qint64(5) << "餐饮"
                                      << ""
                                      << "" << qint64(1) << false << false << "餐饮"
                                      << "2025-12-14" << 66;
        // Differs from the row above only in the reimbursed mark, which must strike the row and
        // change nothing else.
        QTest::newRow("reimbursed") << qint64(5) << "餐饮"
                                    << ""
                                    << "" << qint64(1) << true << false << "餐饮"
                                    << "2025-12-14" << 66;
        QTest::newRow("refund") << qint64(20) << "服饰"
                                << ""
                                << "" << qint64(1) << false << false << "服饰"
                                << "2025-12-14" << 66;
        // The description is expected in a field of its own, so the second line still holds only
        // the date.
        QTest::newRow("transfer") << qint64(2) << "信用卡还款"
                                  << ""
                                  << "招商银行→支付宝" << qint64(1) << false << false << "信用卡还款"
                                  << "2025-12-14" << 58;
        // An absent category name falls back to the word for the bill's type, here 支出 for type 0.
        QTest::newRow("no category name") << qint64(0) << ""
                                          << ""
                                          << "" << qint64(1) << false << false << "支出"
                                          << "2025-12-14" << 66;
        // Status 2 must leave title, second line and height as they are for a bill with status 1
        // in the same category.
        QTest::newRow("not synchronised") << qint64(0) << "零食"
                                          << ""
                                          << "" << qint64(2) << false << false << "零食"
                                          << "2025-12-14" << 58;
        QTest::newRow("picture") << qint64(1) << "红包"
                                 << ""
                                 << "" << qint64(1) << false << true << "红包"
                                 << "2025-12-14" << 70;
    }
    // Opens the preview with a single bill and checks the values the row is drawn from, which pins
    // texts and colours without comparing pixels.
    void previewBillRows()
    {
        QFETCH(qint64, type);
        QFETCH(QString, catename);
        QFETCH(QString, remark);
        QFETCH(QString, desc);
        QFETCH(qint64, status);
        QFETCH(bool, baoxiaoed);
        QFETCH(bool, picture);
        ImportBill b;
        b.id = 11;
        b.type = type;
        b.money = 12.5;
        b.time = 1765700000;
        b.status = status; // a preview bill carries no user id
        // An empty column means that the field is absent, not that it holds an empty text. The
        // fallback title depends on the category name being unset.
        if (!catename.isEmpty())
            b.catename = catename;
        if (!remark.isEmpty())
            b.remark = remark;
        if (!desc.isEmpty())
            b.descinfo = desc;
        if (baoxiaoed) {
            BillExtra extra;
            extra.baoxiaoed = 1;
            b.extra = extra;
        }
        if (picture)
            b.images = QList<QString>{QStringLiteral("bill/p1.jpg")};
        // The new variable already hides the member function of the same name here, so the call
        // needs "this".
        ImportPack pack = ImportPack::fromJson(this->pack());
        // Keeps the pack's counts and names but swaps its two bills for the one under test, so
        // exactly one row is expected.
        pack.billList = {b};
        auto *preview = new ImportPreviewPage(pack);
        base::gotoPage(win, preview);
        const auto rows = preview->findChildren<ImportBillItemWidget *>();
        QCOMPARE(rows.size(), 1);
        // The preview must use its own row widget. The widget for stored bills would bring their
        // title, sign and marks along.
        QVERIFY(preview->findChildren<BillItemWidget *>().isEmpty());
        const bill_item::ImportRow row = bill_item::importRowOf(rows.first()->bill());
        QTEST(row.title, "title");
        QCOMPARE(row.struck, baoxiaoed);
        QTEST(row.subLine, "subLine");
        QCOMPARE(row.image, picture ? QStringLiteral("bill/p1.jpg") : QString());
        // The same text is expected for spending, income, refund and transfer: two decimals and no
        // sign. Only the colour tells the types apart.
        QCOMPARE(row.amount, QStringLiteral("12.50"));
        QCOMPARE(row.color, base::getBillColor(int(type)));
        QCOMPARE(row.desc, desc);
        QTEST(rows.first()->sizeHint().height(), "height");
    }

    // A file the server already knows ends the run with a sheet in place of the preview. The run
    // counts as finished, so the file is let go, and the server's message must not appear as a
    // toast as well.
    void repeatAnswerShowsTips()
    {
        handlers->repeatNext = true;
        ImportPage *page = openWithFile();
        page->startImport();
        QTRY_VERIFY(win->topOverlay());
        QCOMPARE(win->topOverlay()->content()->objectName(), QStringLiteral("importRepeatTips"));
        QVERIFY(!page->isBusy());
        QVERIFY(!page->chosenFile());
        QVERIFY(!env.toasts.contains(QStringLiteral("重复导入")));
    }

    // The inner code of an 8888 answer is read within the nesting bound of every outside text:
    // a message nested past it is no repeat answer but a reply of the wrong shape.
    void repeatAnswerIsReadWithinTheBound_data()
    {
        // The number of arrays nested inside the message. The two rows lie on either side of the
        // bound without fixing its exact value.
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("repeat");
        QTest::newRow("200 levels") << 200 << true;
        QTest::newRow("300 levels") << 300 << false;
    }
    void repeatAnswerIsReadWithinTheBound()
    {
        QFETCH(int, depth);
        QFETCH(bool, repeat);
        // Brackets are opened and closed in equal number, so the text is valid JSON at both depths
        // and only the nesting can make the difference. With the outer object, 200 arrays make 201
        // levels.
        const std::string inner = R"({"code":8001,"msg":"重复导入","x":)" + std::string(size_t(depth), '[')
            + std::string(size_t(depth), ']') + "}";
        FakeServer::CannedReply nested;
        // The inner text travels as a string in "em", so the outer reply stays shallow. The depth
        // only matters when that string is parsed by itself.
        nested.body = QByteArray::fromStdString(json({{"ec", 8888}, {"em", inner}}).dump());
        env.server.setCannedReply(QStringLiteral("import/submitfile"), nested);
        ImportPage *page = openWithFile();
        page->startImport();
        QVERIFY(page->isBusy());
        QTRY_VERIFY(!page->isBusy());
        QTRY_VERIFY(env.server.requestsTo("import", "submitfile").size() == 1);
        // Exactly one of the two outcomes may appear: the tips sheet for a message within the
        // bound, or the general failure toast for one past it.
        const bool tips = win->topOverlay() && win->topOverlay()->content()->objectName() == QStringLiteral("importRepeatTips");
        QCOMPARE(tips, repeat);
        QCOMPARE(env.toasts.contains(QStringLiteral("请求失败，请稍后重试")), !repeat);
        // Neither outcome carries a pack, so no preview may open.
        QVERIFY(!qobject_cast<ImportPreviewPage *>(win->topPage()));
    }

    // A failed token or upload ends the run idle with the file and the source kept.
    void failedRunKeepsTheFile_data()
    {
        QTest::addColumn<bool>("tokenFails");
        QTest::newRow("token") << true;
        QTest::newRow("upload") << false;
    }
    void failedRunKeepsTheFile()
    {
        QFETCH(bool, tokenFails);
        // Each row breaks one step: either the token is refused, or the token is given and the one
        // upload that follows fails.
        storage->failTokens = tokenFails;
        storage->failNextUploads = tokenFails ? 0 : 1;
        ImportPage *page = openWithFile();
        page->startImport();
        QVERIFY(page->isBusy());
        QTRY_VERIFY(!page->isBusy());
        // Both failures give the user the same message, whichever step broke.
        QVERIFY(env.toasts.contains(QStringLiteral("上传失败，请退出页面重试")));
        // File and source stay chosen, so the user could start again without picking them anew.
        QVERIFY(page->chosenFile());
        QVERIFY(page->chosenPlatform());
        // The submit needs the key of a stored file, so a run that fails before that must not send
        // one.
        QVERIFY(env.server.requestsTo("import", "submitfile").isEmpty());
        auto *button = page->findChild<ProcessButton *>(QStringLiteral("importStart"));
        QVERIFY(button && !button->button()->isLoading());
    }

    // The upload still out while the page is closed: the run ends without touching the page,
    // sends nothing more and pushes no preview. The page opened again starts idle and imports.
    void pageClosedMidUpload()
    {
        storage->holdUploads = true;
        ImportPage *page = openWithFile();
        // Turns null when the page is deleted, which lets the test watch for that without touching
        // the raw pointer.
        QPointer<ImportPage> gone(page);
        page->startImport();
        QTRY_COMPARE(storage->heldCount(), 1);
        QVERIFY(page->isBusy());
        win->popPage();
        // The upload is released only after the page is really gone. Otherwise its end could still
        // meet a living page and the test would prove nothing.
        QTRY_VERIFY(!gone);
        storage->release();
        // Something that must not happen cannot be awaited, so a fixed time is given for a stray
        // submit or preview to show up.
        QTest::qWait(300);
        QVERIFY(env.server.requestsTo("import", "submitfile").isEmpty());
        QVERIFY(!qobject_cast<ImportPreviewPage *>(win->topPage()));

        // A new page must not inherit the busy state of the run that was cut off.
        ImportPage *again = openWithFile();
        QVERIFY(!again->isBusy());
        again->startImport();
        QTRY_VERIFY(qobject_cast<ImportPreviewPage *>(win->topPage()));
        QVERIFY(!again->isBusy());
    }

    // The preview closed while its answer is out: nothing touches it afterwards.
    void previewClosedMidAnswer()
    {
        // The preview is built straight from a pack, as the upload plays no part here.
        auto *preview = new ImportPreviewPage(ImportPack::fromJson(pack()));
        base::gotoPage(win, preview);
        QPointer<ImportPreviewPage> gone(preview);
        preview->confirmResult(false);
        // Popped right after the send, with no wait between, so the answer is still out when the
        // page goes.
        win->popPage();
        QTRY_VERIFY(!gone);
        QTRY_COMPARE(env.server.requestsTo("import", "confirmresult").size(), 1);
        // Gives the answer time to arrive after the page is deleted. No check follows: getting
        // through this wait without a crash is the result.
        QTest::qWait(200);
    }

    void previewScreenshots_data() { shots::addWidthThemeRows(); }
    void previewScreenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Each width and theme gets a window of its own, while the shared one waits unchanged.
        HomeWindow *w = shots::window(width, 800, dark);
        HomeWindow::setMain(w);
        w->pushPage(new QWidget);
        json p = pack();
        json transfer = ImportExportHandlers::bill(13, 2, 2000, 1765500000, "");
        // Removes the key, so the bill has no remark at all rather than an empty one.
        transfer.erase("remark");
        transfer["catename"] = "信用卡还款";
        transfer["descinfo"] = "招商银行→支付宝";
        json unsynced = ImportExportHandlers::bill(14, 5, 88, 1765400000, "");
        unsynced.erase("remark");
        unsynced["catename"] = "餐饮";
        unsynced["status"] = 2;
        // The picture then shows four bills: spending, income, a transfer with a description and
        // one with status 2. The pack's counts stay as they were, with five bills found.
        p["billlist"].push_back(transfer);
        p["billlist"].push_back(unsynced);
        base::gotoPage(w, new ImportPreviewPage(ImportPack::fromJson(p)));
        QTest::qWait(50);
        QVERIFY(shots::save(w, testenv::screenshotDir(), QStringLiteral("import_preview") + shots::suffix(width, dark)));
        delete w;
        // The cleanup and the next tests work on the shared window, so the main-window role
        // returns to it once the other is deleted.
        HomeWindow::setMain(win);
    }
};

KELORA_WIDGET_TEST_MAIN(TestImportPage)
#include "tst_importpage.moc"

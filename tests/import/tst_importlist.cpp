// The import records against the fake server: the packs listed, one deleted through its two
// questions (on the server and its bills on the device), the others and their bills kept.
#include "bean/Bill.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "core/eventbus/EventBus.h"
#include "database/BillDao.h"
#include "fakeserver/NetTestEnv.h"
#include "import/ImportExportFixture.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/import/ImportList.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/dialog/KLTextArea.h"

#include <QScrollArea>

using json = nlohmann::ordered_json;

// Drives the import records page with real mouse clicks and a pull gesture, answered by a fake
// server whose pack list each test sets before it opens the page. The delete test also fills the
// local bill table, passes both dialogs, and then checks the request sent, the packs left, the
// event raised and the bills kept. The window, the server and its handlers are set up once and
// shared by the tests. The screenshot rows bring their own window and hand the main-window role
// back afterwards.
class TestImportList : public QObject, public ImportExportFixture {
    Q_OBJECT

    static json pack(qint64 id, const char *name, qint64 count)
    {
        json p = json::object();
        p["id"] = id;
        p["name"] = name;
        p["count"] = count;
        p["time"] = qint64(1765700000);
        p["info"] = json::object({{"name", std::string(name) + ".csv"}});
        return p;
    }
    // Goes through the server's JSON form, so the bill gets its pack from the "packid" key as an
    // imported one would. A packId of -1 serves here for a bill of neither pack.
    static Bill localBill(qint64 id, qint64 packId)
    {
        json b = ImportExportHandlers::bill(id, 0, 5, 1765700000, "imported");
        b["packid"] = packId;
        return *Bill::fromJson(b);
    }
    // Polls for up to three seconds and returns null when nothing turned up, so callers check the
    // result.
    template<typename T>
    T *overlayChild(const QString &name)
    {
        T *found = nullptr;
        (void)QTest::qWaitFor([&] {
            // The top overlay is looked up anew on each poll, because one dialog may give way to
            // the next while waiting.
            Overlay *o = win->topOverlay();
            found = o ? o->findChild<T *>(name) : nullptr;
            return found != nullptr;
        }, 3000);
        return found;
    }
    void clickOverlayConfirm()
    {
        auto *ok = overlayChild<KitButton>(QStringLiteral("dialogConfirm"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton, {}, QPoint(ok->width() / 2, ok->height() / 2));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpFixture());
        // A fixed code lets the delete test type the right answer, 4321, into the second dialog.
        base::setConfirmCodeSourceForTest([] { return 4321; });
    }
    void cleanupTestCase()
    {
        tearDownFixture();
    }
    // Waits out requests still open, so a late answer does not land in the next test.
    void cleanup() { QVERIFY(env.waitForOpenRequests()); }

    void deletePackAndItsLocalBills()
    {
        handlers->packs = json::array({pack(77, "支付宝导入", 2), pack(88, "微信导入", 1)});
        // Deleting pack 77 has to take 501 and 502 and leave 503 (pack 88) and 504 (neither pack).
        BillDao().saveAll(QList<Bill>{localBill(501, 77), localBill(502, 77), localBill(503, 88), localBill(504, -1)});
        QStringList events;
        EventBus::instance().addListener(QStringLiteral("bill.main_refresh_local"), [&](const QVariant &) { events << "local"; }, this);

        auto *page = new ImportList;
        base::gotoPage(win, page);
        QTRY_COMPARE(page->packs().size(), 2);
        QTRY_COMPARE(page->findChildren<ImportPackItemWidget *>().size(), 2);
        ImportPackItemWidget *first = page->findChildren<ImportPackItemWidget *>().first();
        auto *del = first->findChild<KitButton *>(QStringLiteral("packDelete"));
        QVERIFY(del);
        QTest::mouseClick(del, Qt::LeftButton, {}, QPoint(del->width() / 2, del->height() / 2));
        clickOverlayConfirm(); // the question
        // Both dialogs name their button "dialogConfirm". Waiting for the field first makes sure
        // the second click meets the second dialog.
        auto *field = overlayChild<KLTextArea>(QStringLiteral("dialogField"));
        QVERIFY(field);
        field->setText(QStringLiteral("4321")); // the code typed back
        clickOverlayConfirm();

        QTRY_COMPARE(env.server.requestsTo("import", "deletepack").size(), 1);
        QCOMPARE(env.server.requestsTo("import", "deletepack").first().field(QStringLiteral("did")), QStringLiteral("77"));
        QTRY_COMPARE(page->packs().size(), 1);
        QCOMPARE(page->packs().first().id.value_or(0), 88);
        // The table is read only after this event, so the lookups below need no retry.
        QTRY_COMPARE(events, QStringList{"local"});
        QVERIFY(!BillDao().findById(qint64(501)));
        QVERIFY(!BillDao().findById(qint64(502)));
        QVERIFY(BillDao().findById(qint64(503)));
        QVERIFY(BillDao().findById(qint64(504)));
        // The listener holds a reference to the local list, so it must go before the function
        // returns.
        EventBus::instance().removeOwner(this);
    }

    // Pulling the records down asks the server again and lists what it answers.
    void pullingTheListDownLoadsItAgain()
    {
        handlers->packs = json::array({pack(77, "支付宝导入", 2)});
        auto *page = new ImportList;
        base::gotoPage(win, page);
        QTRY_COMPARE(page->findChildren<ImportPackItemWidget *>().size(), 1);
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        // The request log still holds earlier tests' requests, so the check below compares with
        // this count plus one.
        const qsizetype asked = env.server.requestsTo("import", "packs").size();
        handlers->packs = json::array({pack(77, "支付宝导入", 2), pack(88, "微信导入", 1)});
        testui::pullDown(page->findChild<QScrollArea *>());
        QVERIFY(page->refreshIndicator()->isRefreshing());
        QTRY_COMPARE(page->findChildren<ImportPackItemWidget *>().size(), 2);
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        QCOMPARE(env.server.requestsTo("import", "packs").size(), asked + 1);
        base::popPage(page);
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        handlers->packs = json::array({pack(77, "支付宝导入", 2), pack(88, "微信导入", 1)});
        HomeWindow *w = shots::window(width, 800, dark);
        HomeWindow::setMain(w);
        w->pushPage(new QWidget);
        auto *page = new ImportList;
        base::gotoPage(w, page);
        QTRY_COMPARE(page->findChildren<ImportPackItemWidget *>().size(), 2);
        QTest::qWait(50);
        QVERIFY(shots::save(w, testenv::screenshotDir(), QStringLiteral("import_list") + shots::suffix(width, dark)));
        delete w;
        // Later rows and the tear-down use the shared window, so it becomes the main one again.
        HomeWindow::setMain(win);
    }
};

KELORA_WIDGET_TEST_MAIN(TestImportList)
#include "tst_importlist.moc"

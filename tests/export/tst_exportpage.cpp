// The export page against the fake server: pages fetched in order, filters sent, the file
// written to the downloads folder and read back, failures and a server that never ends.
#include "common/Screenshots.h"
#include "common/TestMain.h"

#include "bean/filter/DateFilter.h"
#include "utils/Clock.h"
#include "core/kv/KV.h"
#include "import/ImportExportFixture.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/export/ExportPage.h"
#include "ui/stat/FilterPanels.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>

using json = nlohmann::ordered_json;

// Each test opens a real ExportPage in the fixture's window and drives it through setters and
// mouse clicks. The outcome is then checked from outside: the requests the fake server recorded,
// the texts of the rows, the toasts and the file on disk. The handlers, the request log, the
// toasts and the list of opened paths are shared by all tests, so init() puts them back to a known
// state first and a test may change them freely.
class TestExportPage : public QObject, public ImportExportFixture {
    Q_OBJECT
    QString downloads;
    // Paths the page asked to open, collected by the opener set in initTestCase() and emptied
    // before each test.
    QStringList opened;

    ExportPage *openPage()
    {
        auto *page = new ExportPage;
        base::gotoPage(win, page);
        // QTRY_VERIFY returns without a value when it fails, which does not compile in a function
        // that returns a pointer, hence the void lambda. A timeout is recorded as a failure, but
        // the page is still returned.
        [&] { QTRY_VERIFY(page->isLoaded()); }();
        return page;
    }
    // Page numbers in the order the server recorded the requests, so comparing the list checks the
    // sequence as well as the count.
    QList<qint64> pagesAsked()
    {
        QList<qint64> pages;
        for (const auto &r : env.server.requestsTo("export", "fetchlist"))
            pages << r.field(QStringLiteral("page")).toLongLong();
        return pages;
    }
    // The ProcessButton only wraps the clickable button, so the click goes to the inner one. A
    // failed QVERIFY leaves this helper, not the test that called it.
    void start(ExportPage *page)
    {
        auto *button = page->findChild<ProcessButton *>(QStringLiteral("exportStart"));
        QVERIFY(button);
        QTest::mouseClick(button->button(), Qt::LeftButton);
    }
    // The written file's lines (the last one has no line end).
    static QList<QByteArray> fileRows(const QString &path)
    {
        QFile f(path);
        // Seven bills under a heading line, with no line end after the last, split into 8 entries.
        // A file that cannot be opened gives an empty list, which the callers' size checks catch
        // before they index into it.
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
    }
    // The year and the bill types of the page's advanced choices.
    static void chooseYearAndTypes(ExportPage *page, int year, const QList<qint64> &typeList)
    {
        DateFilter date;
        date.setYearFilter(year, false);
        page->setDateFilter(&date);
        TypesFilter types;
        for (qint64 t : typeList)
            types.add(t);
        page->setTypesFilter(types);
    }
    // The page over a first one in a window of the given width, made the main window; the
    // caller deletes the window and gives the main role back to the fixture's.
    static ExportPage *openInWindow(int width, bool dark, HomeWindow *&w)
    {
        // The window is handed out through the reference because the caller needs it for overlays
        // and screenshots and must delete it. Unlike openPage(), this does not wait for loading;
        // callers wait for isLoaded() themselves.
        w = shots::window(width, 800, dark);
        HomeWindow::setMain(w);
        w->pushPage(new QWidget);
        auto *page = new ExportPage;
        base::gotoPage(w, page);
        return page;
    }
    QString rowValue(ExportPage *page, const char *name)
    {
        auto *l = page->findChild<QLabel *>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpFixture());
        // The same folder is written twice, here through QDir::home() and below as $HOME/Dl in the
        // user-dirs file, from which Qt takes the downloads location on Linux. Both must name one
        // folder, or the path checks fail.
        downloads = QDir::home().filePath(QStringLiteral("Dl"));
        QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
        // QFile does not create directories, so the config directory has to exist by now;
        // setUpFixture() therefore runs first.
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n");
        dirs.close();
        // Clicking the result row then only records the path, and no external program is started.
        ExportPage::setFileOpenerForTest([this](const QString &p) { opened << p; });
    }
    void cleanupTestCase()
    {
        tearDownFixture();
    }
    void init()
    {
        // Seven bills with types alternating between 0 and 1. Bill 3 carries a comma in its note,
        // so the file has one value that needs quoting. For i = 3 the id ends in 003, the type is
        // 1 and the amount is 13.5.
        handlers->exportBills = json::array();
        for (int i = 0; i < 7; ++i)
            handlers->exportBills.push_back(ImportExportHandlers::bill(170000000000000000 + i, i % 2, 10.5 + i, 1700000000 + i, i == 3 ? "a,b" : "note"));
        // Two bills a page spread the seven over four pages: 2 + 2 + 2 + 1.
        handlers->pageSize = 2;
        handlers->failPage.reset();
        handlers->endless = false;
        // The downloads folder is gone when a test begins, so any file found there later comes
        // from that test, and an export has to work without the folder being there.
        QDir(downloads).removeRecursively();
        env.server.clearRequests();
        env.toasts.clear();
        opened.clear();
    }
    // The pages are closed before the wait for open requests, so that a late request of this test
    // does not land in the log of the next one.
    void cleanup()
    {
        closeAll();
        QVERIFY(env.waitForOpenRequests());
    }

    void pagesInOrderIntoOneFile()
    {
        ExportPage *page = openPage();
        QCOMPARE(rowValue(page, "exportDateValue"), QStringLiteral("Please select"));
        QCOMPARE(rowValue(page, "exportTypesValue"), QStringLiteral("Please select"));
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("exportBook"))); // one book: no book row
        start(page);
        QTRY_VERIFY(page->filePath().has_value());
        // Pages 0 to 2 are full and page 3 holds the last bill; no fifth request may follow.
        QCOMPARE(pagesAsked(), (QList<qint64>{0, 1, 2, 3}));
        // With nothing chosen the field is left out altogether, not sent empty.
        for (const auto &r : env.server.requestsTo("export", "fetchlist"))
            QVERIFY(!r.hasField(QStringLiteral("flts")));
        QCOMPARE(page->exportedCount(), 7);
        QVERIFY(env.toasts.contains(QStringLiteral("导出完成！")));
        QVERIFY(page->filePath()->startsWith(downloads + QStringLiteral("/Kelora_")));
        const QList<QByteArray> rows = fileRows(*page->filePath());
        // One heading line and seven bills. Row n therefore holds bill n - 1, and the quoted note
        // of bill 3 is looked for in row 4.
        QCOMPARE(rows.size(), 8);
        QVERIFY(rows.at(1).startsWith("kl170000000000000000,"));
        QVERIFY(rows.at(4).contains("\"a,b\""));
        QVERIFY(rows.at(7).startsWith("kl170000000000000006,"));
        // The result row opens the file.
        auto *result = page->findChild<OptionItem *>(QStringLiteral("exportResult"));
        QVERIFY(result);
        // Once the file is written, the result row is shown and the start button is gone.
        QVERIFY(!page->findChild<ProcessButton *>(QStringLiteral("exportStart")));
        QTest::mouseClick(result, Qt::LeftButton);
        // Comparing the whole list also proves that one click opens the file exactly once.
        QCOMPARE(opened, QStringList{*page->filePath()});
    }

    void filtersAreSent()
    {
        ExportPage *page = openPage();
        chooseYearAndTypes(page, 2026, {0, 1});
        Asset a;
        a.assetId = 5;
        a.name = QStringLiteral("招商银行");
        page->setAccount(a);
        QCOMPARE(rowValue(page, "exportTypesValue"), QStringLiteral("支出,收入"));
        QCOMPARE(rowValue(page, "exportAccountValue"), QStringLiteral("招商银行"));
        start(page);
        QTRY_VERIFY(page->filePath().has_value());
        const auto reqs = env.server.requestsTo("export", "fetchlist");
        QVERIFY(!reqs.isEmpty());
        // Only the first four fields are compared, in the order they were sent; whatever follows
        // them is ignored here.
        QCOMPARE(reqs.first().fieldNames().mid(0, 4), (QStringList{"uid", "page", "bookid", "flts"}));
        const json flts = json::parse(reqs.first().field(QStringLiteral("flts")).toStdString());
        QStringList keys;
        // ordered_json keeps the keys as they stood in the text, so this list checks the order of
        // the filters and not just their presence.
        for (auto it = flts.begin(); it != flts.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"year", "types", "assets"}));
        // The account goes out as a string holding its id, "5", not as a number or by name.
        QCOMPARE(flts["assets"].get<std::string>(), std::string("5"));
    }

    // Choices changed while a run fetches its pages are for the next export: every page of this
    // run is asked with the choices it started with.
    void choicesChangedDuringARunKeepItsPages()
    {
        ExportPage *page = openPage();
        chooseYearAndTypes(page, 2026, {0});
        start(page);
        // The run has already begun when the click returns, so the change on the next line falls
        // inside it.
        QVERIFY(page->isBusy());
        chooseYearAndTypes(page, 2025, {1});
        QTRY_VERIFY(page->filePath().has_value());
        const auto reqs = env.server.requestsTo("export", "fetchlist");
        // The first request was made before the choices changed and proves nothing by itself; at
        // least one later page is needed.
        QVERIFY(reqs.size() >= 2);
        for (const auto &r : reqs) {
            const json flts = json::parse(r.field(QStringLiteral("flts")).toStdString());
            // dump() keeps the JSON quotes, so this also checks that the year is sent as a string
            // and not as a number.
            QCOMPARE(flts["year"].dump(), std::string("\"2026\""));
            QCOMPARE(flts["types"].dump(), std::string("\"0\""));
        }
    }

    // A range picked in the shared date panel and one type from the type sheet: the request
    // carries both and only those bills reach the file.
    void filteredRangeThroughThePanels()
    {
        // One bill at noon on each day from 1 to 7 March 2026. The type is d % 2, so the even days
        // have type 0.
        handlers->exportBills = json::array();
        for (int d = 1; d <= 7; ++d)
            handlers->exportBills.push_back(ImportExportHandlers::bill(
                180000000000000000 + d, d % 2, d, QDateTime(QDate(2026, 3, d), QTime(12, 0)).toSecsSinceEpoch(), "x"));
        ExportPage *page = openPage();
        QTest::mouseClick(page->findChild<OptionItem *>(QStringLiteral("exportDate")), Qt::LeftButton);
        QVERIFY(win->topOverlay());
        auto *panel = qobject_cast<DateFilterPanel *>(win->topOverlay()->content());
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        // The confirm button does not exist until dates have been picked, which is why it is
        // looked up again below.
        QVERIFY(!panel->findChild<QAbstractButton *>(QStringLiteral("customConfirm")));
        panel->pickDate(true, QDateTime(QDate(2026, 3, 2), QTime()));
        panel->pickDate(false, QDateTime(QDate(2026, 3, 5), QTime()));
        QCOMPARE(rowValue(page, "exportDateValue"), QStringLiteral("Please select")); // nothing before "确定"
        QAbstractButton *ok = nullptr;
        // The assignment sits inside the retried condition, so the lookup is repeated until the
        // button appears and ok then points to it.
        QTRY_VERIFY((ok = panel->findChild<QAbstractButton *>(QStringLiteral("customConfirm"))));
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!win->topOverlay());
        QCOMPARE(rowValue(page, "exportDateValue"), QStringLiteral("2026-03-02 ~ 2026-03-05"));

        QTest::mouseClick(page->findChild<OptionItem *>(QStringLiteral("exportTypes")), Qt::LeftButton);
        auto *sheet = qobject_cast<ExportBillTypeSheet *>(win->topOverlay()->content());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("type_0")));
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("type_0")), Qt::LeftButton);
        // A tap on a single type only marks it; the choice reaches the page when the sheet is
        // confirmed, done here by calling its callback directly.
        sheet->_onCallback();
        QTRY_VERIFY(!win->topOverlay());
        QCOMPARE(rowValue(page, "exportTypesValue"), QStringLiteral("支出"));

        start(page);
        QTRY_VERIFY(page->filePath().has_value());
        const auto reqs = env.server.requestsTo("export", "fetchlist");
        QVERIFY(!reqs.isEmpty());
        const json flts = json::parse(reqs.first().field(QStringLiteral("flts")).toStdString());
        const qint64 from = QDateTime(QDate(2026, 3, 2), QTime(0, 0)).toSecsSinceEpoch();
        // The range covers whole days: it ends one second before midnight of 6 March, so all of 5
        // March is included. Both ends are built in local time, like the bills, which keeps the
        // test independent of the time zone.
        const qint64 to = QDateTime(QDate(2026, 3, 6), QTime(0, 0)).toSecsSinceEpoch() - 1;
        QCOMPARE(QString::fromStdString(flts["date"].get<std::string>()), QStringLiteral("%1,%2").arg(from).arg(to));
        QCOMPARE(flts["types"].get<std::string>(), std::string("0"));
        // Days 2 to 5 hold four bills; type 0 leaves those of days 2 and 4, which are also the two
        // rows checked below.
        QCOMPARE(page->exportedCount(), 2);
        const QList<QByteArray> rows = fileRows(*page->filePath());
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.at(1).startsWith("kl180000000000000002,"));
        QVERIFY(rows.at(2).startsWith("kl180000000000000004,"));
    }

    // A period chip of the panel hands its range over at once and closes the sheet.
    void periodChipClosesTheSheet()
    {
        ExportPage *page = openPage();
        QTest::mouseClick(page->findChild<OptionItem *>(QStringLiteral("exportDate")), Qt::LeftButton);
        auto *panel = qobject_cast<DateFilterPanel *>(win->topOverlay()->content());
        QVERIFY(panel);
        QAbstractButton *chip = nullptr;
        // The chip is found by its visible text, so a change of that label has to be made here as
        // well.
        for (auto *b : panel->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("今年"))
                chip = b;
        QVERIFY(chip);
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_VERIFY(!win->topOverlay());
        QCOMPARE(rowValue(page, "exportDateValue"), QStringLiteral("今年"));
        // Opened again, the panel starts from the page's range.
        QTest::mouseClick(page->findChild<OptionItem *>(QStringLiteral("exportDate")), Qt::LeftButton);
        panel = qobject_cast<DateFilterPanel *>(win->topOverlay()->content());
        // The range comes back as "this year" and not merely as two dates, so the panel can show
        // the same period again.
        QVERIFY(panel && panel->filter().isThisYear());
    }

    void failedPageAbortsWithoutFile()
    {
        // Pages count from 0, so the second one fails, when the first has already delivered bills.
        // Those must not end up in a partial file.
        handlers->failPage = 1;
        ExportPage *page = openPage();
        start(page);
        // filePath() stays empty after a failure, so the end of the run is seen from isBusy().
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(env.toasts.contains(QStringLiteral("导出失败！")));
        QVERIFY(!page->filePath());
        // A folder that does not exist also lists no files, so this holds whether or not the run
        // got as far as creating it.
        QVERIFY(QDir(downloads).entryList(QDir::Files).isEmpty());
        // The start button is still there, so the user can try again.
        QVERIFY(page->findChild<ProcessButton *>(QStringLiteral("exportStart")));
    }

    void endlessServerStopsOnEmptyPage()
    {
        handlers->endless = true;
        handlers->exportBills = json::array({ImportExportHandlers::bill(1, 0, 1, 1700000000, "x"),
                                             ImportExportHandlers::bill(2, 0, 2, 1700000000, "y"),
                                             ImportExportHandlers::bill(3, 0, 3, 1700000000, "z")});
        ExportPage *page = openPage();
        start(page);
        QTRY_VERIFY(!page->isBusy());
        // Three bills at two a page: page 0 has two, page 1 has one, page 2 is empty and ends the
        // run. The short page 1 alone does not stop it.
        QCOMPARE(pagesAsked(), (QList<qint64>{0, 1, 2}));
        QCOMPARE(page->exportedCount(), 3);
        QVERIFY(page->filePath());
    }

    void noBills()
    {
        handlers->exportBills = json::array();
        ExportPage *page = openPage();
        start(page);
        // No bills at all is reported with a message of its own, apart from the one for a failed
        // export, and leaves no file.
        QTRY_VERIFY(env.toasts.contains(QStringLiteral("没有数据")));
        QVERIFY(!page->filePath());
    }

    void typeSheet()
    {
        ExportPage *page = openPage();
        QTest::mouseClick(page->findChild<OptionItem *>(QStringLiteral("exportTypes")), Qt::LeftButton);
        auto *sheet = qobject_cast<ExportBillTypeSheet *>(win->topOverlay()->content());
        QVERIFY(sheet);
        // The sheet loads its types after opening; confirming earlier would not test a ready sheet
        // without a choice.
        QTRY_VERIFY(!sheet->isLoading());
        // Confirm without a tap: still unset.
        sheet->_onCallback();
        QTRY_VERIFY(!win->topOverlay());
        QCOMPARE(rowValue(page, "exportTypesValue"), QStringLiteral("Please select"));
        QTest::mouseClick(page->findChild<OptionItem *>(QStringLiteral("exportTypes")), Qt::LeftButton);
        sheet = qobject_cast<ExportBillTypeSheet *>(win->topOverlay()->content());
        QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("type_-1")));
        // The entry -1 stands for all types. Unlike a single type it needs no confirmation: the
        // tap closes the sheet and sets the row.
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("type_-1")), Qt::LeftButton);
        QTRY_VERIFY(!win->topOverlay());
        QCOMPARE(rowValue(page, "exportTypesValue"), QStringLiteral("全部"));
    }

    // Six chosen types fit beside the row's title at every width: the value does not break a
    // word onto a second line while the row has room.
    void typesValueStaysOnOneLine_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << 400;
        QTest::newRow("tablet") << 800;
        QTest::newRow("desktop") << 1280;
    }
    void typesValueStaysOnOneLine()
    {
        QFETCH(int, width);
        HomeWindow *w = nullptr;
        ExportPage *page = openInWindow(width, false, w);
        QTRY_VERIFY(page->isLoaded());
        chooseYearAndTypes(page, 2026, {0, 1, 5, 2, 3, 20});
        auto *value = page->findChild<QLabel *>(QStringLiteral("exportTypesValue"));
        QVERIFY(value);
        // The height means nothing before the layout has run, so the label must first be visible
        // and have a width.
        QTRY_VERIFY(value->isVisible() && value->width() > 0);
        // Five commas separate six names, which shows that the full text is set and the height
        // below is not that of a shortened one.
        QCOMPARE(value->text().count(QLatin1Char(',')), 5);
        // Anything under two font heights is a single line; the label's width is printed on
        // failure to show how much room it had.
        QVERIFY2(value->height() < 2 * value->fontMetrics().height(),
                 qPrintable(QString::number(value->width())));
        // The page goes with its window. The main role returns to the fixture's window, since the
        // pointer to this one is no longer valid.
        delete w;
        HomeWindow::setMain(win);
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        HomeWindow *w = nullptr;
        ExportPage *page = openInWindow(width, dark, w);
        QTRY_VERIFY(page->isLoaded());
        QVERIFY(shots::save(w, testenv::screenshotDir(), QStringLiteral("export_page") + shots::suffix(width, dark)));
        // The date panel and the type sheet, open over the page.
        QTest::mouseClick(page->findChild<OptionItem *>(QStringLiteral("exportDate")), Qt::LeftButton);
        // A short pause lets the panel settle before it is captured; the same is done before the
        // later shots.
        QTest::qWait(50);
        QVERIFY(shots::save(w, testenv::screenshotDir(), QStringLiteral("export_datepanel") + shots::suffix(width, dark)));
        w->topOverlay()->dismiss();
        // The next step takes whatever overlay is on top, so the date panel must be gone before
        // the type sheet is opened.
        QTRY_VERIFY(!w->topOverlay());
        QTest::mouseClick(page->findChild<OptionItem *>(QStringLiteral("exportTypes")), Qt::LeftButton);
        auto *sheet = qobject_cast<ExportBillTypeSheet *>(w->topOverlay()->content());
        QTRY_VERIFY(sheet->findChild<QWidget *>(QStringLiteral("type_0")));
        QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("type_0")), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(shots::save(w, testenv::screenshotDir(), QStringLiteral("export_typesheet") + shots::suffix(width, dark)));
        w->topOverlay()->dismiss();
        QTRY_VERIFY(!w->topOverlay());
        auto *button = page->findChild<ProcessButton *>(QStringLiteral("exportStart"));
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QTRY_VERIFY(page->filePath().has_value());
        QTest::qWait(50);
        QVERIFY(shots::save(w, testenv::screenshotDir(), QStringLiteral("export_done") + shots::suffix(width, dark)));
        delete w;
        HomeWindow::setMain(win);
        // Time now runs from the system clock, one minute ahead, for whatever follows this row.
        kclock::setSource([] { return QDateTime::currentMSecsSinceEpoch() + 60000; });
    }
};

// Provides the program's main(). The moc file is included after it because a class with Q_OBJECT
// defined in a .cpp needs its generated code in the same file.
KELORA_WIDGET_TEST_MAIN(TestExportPage)
#include "tst_exportpage.moc"

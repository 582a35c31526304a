// The update dialog and the what's-new sheet: what they show, what their buttons do, and how
// they look at phone and desktop widths in both themes.
#include "common/LayoutChecks.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "core/UiSeams.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/StyledLabel.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/sheet/ListSheet.h"
#include "upgradekit/UpgradeInfoDialog.h"
#include "upgradekit/UpgradeVersionDialog.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// The title is left unset, so a dialog made from this shows its default one. Each call returns a
// fresh value that a test may alter without affecting the others.
UpgradeVersionInfo sampleInfo()
{
    UpgradeVersionInfo info;
    info.versionName = QStringLiteral("3.1.0");
    info.versionCode = 701;
    info.changeLogs = QStringList{QStringLiteral("新增：预算超支提醒"), QStringLiteral("优化：首页月份切换更流畅"),
                                  QStringLiteral("修复：部分情况下账单图片加载失败")};
    info.downloadUrl = QStringLiteral("https://www.kelora.invalid/download");
    return info;
}

// Gathers the texts of all labels with this object name at any depth, in the order findChildren()
// gives. Comparing the whole list also catches a label too many or in the wrong place.
QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList out;
    for (auto *l : root->findChildren<QLabel *>(name))
        out.append(l->text());
    return out;
}
} // namespace

class TestUpgradeDialogs : public QObject {
    Q_OBJECT
private:
    // Collects the addresses that would have gone to the browser. Tests check it both for what was
    // opened and for nothing having been opened.
    QStringList opened;
    HomeWindow *window = nullptr;

private slots:
    void initTestCase()
    {
        S::loadName(QStringLiteral("zh"));
        // Set once for the whole run. It captures this object, not a window, so it stays valid
        // while init() and cleanup() replace the window around each test.
        seams::setUrlOpener([this](const QString &url) { opened.append(url); });
    }
    void init()
    {
        opened.clear();
        window = shots::pageWindow(800, 700);
        HomeWindow::setMain(window);
    }
    void cleanup()
    {
        // Every test, and every data row, gets a window of its own, so an overlay left open by a
        // failed check does not reach the next one.
        delete window;
        window = nullptr;
    }

    void dialogShowsTheVersion()
    {
        UpgradeVersionInfo info = sampleInfo();
        UpgradeVersionDialog d(info);
        QCOMPARE(labelTexts(&d, QStringLiteral("upgradeTitle")), QStringList{S::upgrade_title()});
        // Version name and code are joined by a hyphen: 3.1.0 and 701 give 3.1.0-701.
        QCOMPARE(labelTexts(&d, QStringLiteral("upgradeVersion")), QStringList{QStringLiteral("3.1.0-701")});
        QCOMPARE(labelTexts(&d, QStringLiteral("upgradeChangeLine")), *info.changeLogs);
        QCOMPARE(d.ignoreButton()->text(), S::upgrade_ignore());
        QCOMPARE(d.downloadButton()->text(), S::upgrade_download());

        info.title = QStringLiteral("柯萝HD 3.1 来了");
        info.changeLogs.reset(); // a file whose "changeLogs" was not a list
        // A title in the info replaces the default one. A change log that is absent, not merely
        // empty, must give no lines and no failure.
        UpgradeVersionDialog titled(info);
        QCOMPARE(labelTexts(&titled, QStringLiteral("upgradeTitle")), QStringList{info.title});
        QVERIFY(labelTexts(&titled, QStringLiteral("upgradeChangeLine")).isEmpty());
    }

    // The title and the change log come from a downloaded file: a line that merely looks like
    // markup is shown as written.
    void dialogShowsDownloadedTextsAsWritten_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("comparison in a change line") << "upgradeChangeLine"
                                                     << "修复 a<b 和 c>d 的比较";
        QTest::newRow("tags in a change line") << "upgradeChangeLine"
                                               << "<b>粗</b><img src=\"x.png\">";
        QTest::newRow("italic title") << "upgradeTitle"
                                      << "<i>柯萝</i> 3.2 来了";
    }
    void dialogShowsDownloadedTextsAsWritten()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        UpgradeVersionInfo info = sampleInfo();
        // Each row puts its text where its label reads it: in place of the title, or as a fourth
        // line after the three of the sample.
        if (label == QLatin1String("upgradeTitle"))
            info.title = text;
        else
            info.changeLogs->append(text);
        // QPointer turns null when the overlay is destroyed, which is how the tests here see that
        // a dialog has closed.
        QPointer<Overlay> o = UpgradeVersionDialog::show(window, info);
        QVERIFY(o);
        // Searched by the text as written, so a label that had altered it would not be found. The
        // object name then confirms that the text landed in the intended label.
        QLabel *shown = testui::withText<QLabel>(o, text);
        QVERIFY(shown);
        QCOMPARE(shown->objectName(), label);
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(testui::showsTextLiterally(shown));
    }

    void tapOutsideKeepsDialogIgnoreCloses()
    {
        QPointer<Overlay> o = UpgradeVersionDialog::show(window, sampleInfo());
        QVERIFY(o);
        QCOMPARE(window->topOverlay(), o.data());
        QVERIFY(!o->barrierDismissible());
        // A point close to the overlay's corner, away from the dialog.
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        // Both halves matter: an overlay that has begun to close still exists for a while, so a
        // pointer that is not null would not prove that the tap was ignored.
        QVERIFY(o && !o->isClosing());

        auto *dialog = o->findChild<UpgradeVersionDialog *>();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->ignoreButton(), Qt::LeftButton);
        // Closing takes some turns of the event loop, hence the retrying check.
        QTRY_VERIFY(!o);
        QVERIFY(opened.isEmpty());
    }

    void downloadClosesAndOpensAddress()
    {
        QPointer<Overlay> o = UpgradeVersionDialog::show(window, sampleInfo());
        auto *dialog = o->findChild<UpgradeVersionDialog *>();
        QTest::mouseClick(dialog->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY(!o);
        QCOMPARE(opened.size(), qsizetype(1));
        // Only the beginning is compared, so the dialog may add to the address, for instance a
        // query.
        QVERIFY(opened.first().startsWith(QStringLiteral("https://www.kelora.invalid/download")));
    }

    void downloadRefusesNonHttps_data()
    {
        // None of these addresses uses https. The button must still close the dialog, and the
        // address must never reach the opener.
        QTest::addColumn<QString>("url");
        QTest::newRow("http") << "http://www.kelora.invalid/download";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("custom scheme") << "kelora-evil://run";
    }
    void downloadRefusesNonHttps()
    {
        QFETCH(QString, url);
        UpgradeVersionInfo info = sampleInfo();
        info.downloadUrl = url;
        QPointer<Overlay> o = UpgradeVersionDialog::show(window, info);
        QTest::mouseClick(o->findChild<UpgradeVersionDialog *>()->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY(!o);
        QVERIFY(opened.isEmpty());
    }

    void whatsNewGroupsAndLines()
    {
        UpgradeInfoDialog d;
        QStringList headings;
        for (auto *l : d.findChildren<QLabel *>(QStringLiteral("changeLogGroup")))
            headings.append(l->text());
        // Compares the order of the headings as well as their texts.
        QCOMPARE(headings, (QStringList{S::change_log_type_add(), S::change_log_type_optimized(), S::change_log_type_fixed()}));
        QHash<QString, int> lines;
        // Each row carries its group's name in a dynamic property. A missing count starts at 0
        // here, and value() also gives 0 for a group without rows, so a lost group fails its
        // check.
        for (auto *row : d.findChildren<QWidget *>(QStringLiteral("changeLogLine")))
            ++lines[row->property("group").toString()];
        QCOMPARE(lines.value(QStringLiteral("ChangeLogGroup.newlog")), 1);
        QCOMPARE(lines.value(QStringLiteral("ChangeLogGroup.optlog")), 6); // desktop systems add one
        QCOMPARE(lines.value(QStringLiteral("ChangeLogGroup.fixlog")), 5); // one more only on iOS
        QVERIFY(UpgradeInfoDialog::_optimizeLogs().contains(QStringLiteral("未支持的第三方登录增加引导")));
    }

    void whatsNewLinkAndTitleTap()
    {
        QPointer<Overlay> o = base::showSheet(window, new UpgradeInfoDialog);
        auto *dialog = o->findChild<UpgradeInfoDialog *>();
        QTest::mouseClick(dialog->historyButton(), Qt::LeftButton);
        // Checked without waiting, so the address must be opened during the click itself.
        QCOMPARE(opened.size(), qsizetype(1));
        QVERIFY(opened.first().startsWith(QStringLiteral("https://www.kelora.invalid/clientweb/versionintro")));
        QVERIFY(o); // the link leaves the sheet open

        auto *titleRow = dialog->findChild<QWidget *>(QStringLiteral("changeLogTitleRow"));
        QVERIFY(titleRow);
        QTest::mouseClick(titleRow, Qt::LeftButton, {}, QPoint(40, titleRow->height() / 2));
        QTRY_VERIFY(!o);
    }

    // A short desktop window: the sheet lies inside it, its list scrolls to the last line, and a
    // tap on the title row or Esc closes it.
    void whatsNewFitsAShortWindow_data()
    {
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("title row") << false;
        QTest::newRow("Esc") << true;
    }
    void whatsNewFitsAShortWindow()
    {
        QFETCH(bool, byEsc);
        HomeWindow *w = shots::pageWindow(1200, 700);
        HomeWindow::setMain(w);
        // A failed check returns from the test at once, so the second window is deleted here on
        // every way out. The main role goes back to the window made by init(), and no pointer to
        // the deleted one stays behind.
        const auto cleanup = qScopeGuard([w, this] {
            delete w;
            HomeWindow::setMain(window);
        });
        QPointer<Overlay> o = base::showSheet(w, new UpgradeInfoDialog);
        QVERIFY(o);
        auto *dialog = o->findChild<UpgradeInfoDialog *>();
        QVERIFY(dialog);
        // While the sheet is still moving, its geometry is not the final one that the checks below
        // are about.
        QTRY_VERIFY(!o->isAnimating());
        // The panel's geometry is relative to its parent and the rectangle to the window, so the
        // comparison relies on both having the same origin.
        QVERIFY2(w->rect().contains(o->panel()->geometry()),
                 qPrintable(QStringLiteral("panel at y %1, %2 high").arg(o->panel()->y()).arg(o->panel()->height())));
        QCOMPARE(dialog->geometry(), o->panel()->rect());
        auto *list = dialog->findChild<QScrollArea *>();
        QVERIFY(list);
        // Proves that the list is taller than its view; otherwise the scrolling below would show
        // nothing.
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        const QList<QWidget *> lines = dialog->findChildren<QWidget *>(QStringLiteral("changeLogLine"));
        QVERIFY(!lines.isEmpty());
        // notWhole() returns a description of what is cut off, and an empty one when the widget is
        // fully visible. The last line must start out cut off, so that seeing it whole later is
        // due to the scrolling.
        QVERIFY(!layoutcheck::notWhole(lines.last()).isEmpty());
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY2(layoutcheck::notWhole(lines.last()).isEmpty(), qPrintable(layoutcheck::notWhole(lines.last())));
        // The picture is optional in this test, which also runs without a screenshot folder;
        // screenshots() fails without one.
        if (!testenv::screenshotDir().isEmpty())
            QVERIFY(shots::save(w, testenv::screenshotDir(), QStringLiteral("upgrade_whatsnew_1200x700_end")));
        // Back to the top, and then a wait until the title row is whole, so that the tap lands on
        // a visible row.
        list->verticalScrollBar()->setValue(0);
        auto *titleRow = dialog->findChild<QWidget *>(QStringLiteral("changeLogTitleRow"));
        QVERIFY(titleRow);
        QTRY_VERIFY(layoutcheck::notWhole(titleRow).isEmpty());
        if (byEsc)
            QTest::keyClick(w, Qt::Key_Escape);
        else
            QTest::mouseClick(titleRow, Qt::LeftButton, {}, QPoint(40, titleRow->height() / 2));
        QTRY_VERIFY(!o);
    }

    void screenshots_data()
    {
        // Supplies the width and dark columns that the test fetches. Both also go into the file
        // suffix, so that one row does not overwrite another's pictures.
        shots::addWidthThemeRows({400, 1280});
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const QString dir = testenv::screenshotDir();
        QVERIFY(!dir.isEmpty());
        const QString suffix = shots::suffix(width, dark);

        HomeWindow *w = shots::window(width, 820, dark);
        w->pushPage(new QWidget);
        UpgradeVersionDialog::show(w, sampleInfo());
        // Gives the dialog time to appear and paint before the picture is taken.
        QTest::qWait(100);
        QVERIFY(shots::save(w, dir, QStringLiteral("upgrade_dialog") + suffix));
        // Deleted here because cleanup() deletes only the window made by init(). The second
        // picture gets a new window, so nothing of the dialog shows behind the sheet.
        delete w;

        w = shots::window(width, 820, dark);
        w->pushPage(new QWidget);
        base::showSheet(w, new UpgradeInfoDialog);
        QTest::qWait(100);
        QVERIFY(shots::save(w, dir, QStringLiteral("upgrade_whatsnew") + suffix));
        delete w;
    }
};

KELORA_WIDGET_TEST_MAIN(TestUpgradeDialogs)
#include "tst_upgradedialogs.moc"

// Renders the bill editor at phone, tablet and desktop widths into $KELORA_SCREENSHOT_DIR.
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "core/Clock.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "ui/bill/EditorMotion.h"
#include "ui/base/HomeWindow.h"
#include "ui/bill/BillChips.h"
#include "ui/bill/subpage/TransferPage.h"
#include "ui/category/ChooseCategoryPage.h"
#include "utils/date_utils.h"

#include <QDir>
#include <QLineEdit>

using namespace editor_fixtures;

class TestEditorScreenshots : public QObject {
    Q_OBJECT
    QString dir;

    void save(const QString &name)
    {
        QTest::qWait(50);
        const QImage img = window()->grab().toImage();
        QVERIFY(!img.isNull());
        QVERIFY(img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        kclock::setSource([] { return date_utils::toSec(date_utils::localDateTime(2026, 12, 14, 12, 0, 0)) * 1000; });
        setUp();
        editor_motion::setEnabled(false);
        dir = testenv::screenshotDir();
        QVERIFY(!dir.isEmpty());
    }

    void render_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("phone") << 400 << 800;
        QTest::newRow("tablet") << 800 << 1000;
        QTest::newRow("desktop") << 1280 << 800;
    }
    void render()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        seedData();
        functions::recordExpire(KVKeys::getCategoryRefreshTime(7, 0));
        functions::recordExpire(KVKeys::getCategoryRefreshTime(7, 1));
        resizeWindow(width, height);
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        page->state().chooseAssetFromSheet(editor_data_asset(1));
        page->remarkField()->setText(QStringLiteral("地铁月票"));
        pressKeys(page, "128.5");
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        pressKeys(page, "8");
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        save(QStringLiteral("editor_spend_%1").arg(width));

        QTest::mouseClick(findCategory(page, 0, "餐饮"), Qt::LeftButton);
        save(QStringLiteral("editor_subcategories_%1").arg(width));

        SubmitBillArgs args;
        args.initType = 2;
        args.transferInAssetId = 4;
        page = openEditor(args);
        page->transferPage()->_onSetAsset(editor_data_asset(2), TransferPage::Side::Source);
        pressKeys(page, "1000");
        QTest::mouseClick(page->feeChip(), Qt::LeftButton);
        pressKeys(page, "2");
        save(QStringLiteral("editor_repayment_%1").arg(width));
        closeOverlays();
    }

private:
    static std::optional<Asset> editor_data_asset(qint64 id);
};

#include "ui/bill/EditorData.h"
std::optional<Asset> TestEditorScreenshots::editor_data_asset(qint64 id)
{
    return editor_data::findAsset(id);
}

KELORA_WIDGET_TEST_MAIN(TestEditorScreenshots)
#include "tst_screenshots.moc"

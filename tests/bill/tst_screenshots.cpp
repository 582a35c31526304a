// Renders the bill editor at phone, tablet and desktop widths into $KELORA_SCREENSHOT_DIR.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "utils/Clock.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/TableAccess.h"
#include "ui/base/HomeWindow.h"
#include "ui/bill/BillChips.h"
#include "ui/bill/subpage/TransferPage.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "utils/date_utils.h"

#include <QDir>

using namespace editor_fixtures;

// Each row seeds the data anew, fills in the editor through its own widgets and saves four
// pictures: a spend, the subcategories, a repayment and a long remark. The theme, size and suffix
// of the row apply to all four.
class TestEditorScreenshots : public QObject {
    Q_OBJECT
    QString dir;

    // The QVERIFY returns from this helper only, so a picture that cannot be saved marks the row
    // as failed while the remaining pictures are still attempted.
    void save(const QString &name) { QVERIFY(shots::save(window(), dir, name, 50)); }

private slots:
    void initTestCase()
    {
        dir = setUpScreenshots(2026, 12, 14);
        QVERIFY(!dir.isEmpty());
    }

    void render_data() { shots::addDeviceRows(); }
    void render()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        shots::setTheme(dark);
        const QString suffix = shots::deviceSuffix(width, dark);
        seedData();
        // Stamps both refresh keys, the one with 0 and the one with 1, as just refreshed before an
        // editor opens.
        functions::recordExpire(KVKeys::getCategoryRefreshTime(7, 0));
        functions::recordExpire(KVKeys::getCategoryRefreshTime(7, 1));
        resizeWindow(width, height);
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "交通"), Qt::LeftButton);
        page->state().chooseAssetFromSheet(editor_data_asset(1));
        page->remarkField()->setText(QStringLiteral("地铁月票"));
        pressKeys(page, "128.5");
        // The chip is clicked before and after the 8, so that key goes to the coupon and the
        // amount stays 128.5.
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        pressKeys(page, "8");
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        save(QStringLiteral("editor_spend_") + suffix);

        QTest::mouseClick(findCategory(page, 0, "餐饮"), Qt::LeftButton);
        save(QStringLiteral("editor_subcategories_") + suffix);

        // The card with an icon of its own, the bank account without one (the first-character badge).
        TableAccess::rawExec(
            QStringLiteral("UPDATE user_asset SET icon = 'assets/icons/ic_credit_card.png' WHERE id = 4"),
            {});
        SubmitBillArgs args;
        args.initType = 2;
        // The receiving asset comes in with the arguments, while the source is set on the transfer
        // page afterwards, so the picture shows both sides.
        args.transferInAssetId = 4;
        page = openEditor(args);
        page->transferPage()->_onSetAsset(editor_data_asset(2), TransferPage::Side::Source);
        pressKeys(page, "1000");
        QTest::mouseClick(page->feeChip(), Qt::LeftButton);
        // With the fee chip clicked, this 2 is the fee beside the amount of 1000.
        pressKeys(page, "2");
        save(QStringLiteral("editor_repayment_") + suffix);

        // A long remark wraps onto three lines beside the amount.
        page = openEditor();
        QTest::mouseClick(findCategory(page, 0, "餐饮"), Qt::LeftButton);
        page->remarkField()->setText(
            QStringLiteral("和同事一起吃的午饭，外加回家的出租车费用，周五的团队聚餐也算在里面，"
                           "下周记得找小王把他那一份的钱要回来"));
        pressKeys(page, "268.4");
        save(QStringLiteral("editor_long_remark_") + suffix);
        closeOverlays();
        // The theme is global and would otherwise stay as the last row set it.
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }

private:
    // Only declared here, because the body needs editor_data, which is included further down.
    static std::optional<Asset> editor_data_asset(qint64 id);
};

#include "ui/bill/EditorData.h"
std::optional<Asset> TestEditorScreenshots::editor_data_asset(qint64 id)
{
    return editor_data::findAsset(id);
}

KELORA_WIDGET_TEST_MAIN(TestEditorScreenshots)
#include "tst_screenshots.moc"

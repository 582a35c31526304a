// Renders the asset list, a credit card's detail page, the asset editor and the hidden assets at
// phone, tablet and desktop widths, light and dark, into the screenshot folder.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "utils/Clock.h"
#include "core/functions.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/AssetDao.h"
#include "database/TableAccess.h"
#include "ui/asset/AssetModule.h"
#include "ui/asset/detail/AssetDetailPage.h"
#include "ui/asset/preview/AssetListPage.h"
#include "ui/asset/preview/HideAssetListPage.h"
#include "ui/asset/submit/SubmitAssetCommonWidget.h"
#include "ui/base/HomeWindow.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "utils/date_utils.h"

#include <QLineEdit>
#include <QSignalSpy>

using namespace editor_fixtures;

// Each data row runs render() once: it fills the store, then opens four pages one after another
// and saves a picture after each. The first three rely on asset 4 as the SQL below leaves it. The
// last needs two assets hidden, which would change the asset list, so that update comes after the
// other pictures.
class TestAssetScreenshots : public QObject {
    Q_OBJECT
    QString dir;

    // A failed QVERIFY in here returns from save() alone: the test is marked as failed, but
    // render() goes on to the next page.
    void save(const QString &name) { QVERIFY(shots::save(window(), dir, name, 50)); }

private slots:
    void initTestCase()
    {
        dir = setUpScreenshots(2025, 1, 20);
        QVERIFY(!dir.isEmpty());
        asset_module::install();
    }

    void render_data() { shots::addDeviceRows(); }
    void render()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, dark);
        shots::setTheme(dark);
        // The suffix depends on width and theme, so two rows that differ just in height would get
        // the same picture names.
        const QString suffix = shots::deviceSuffix(width, dark);
        seedData();
        // Stored lists are fresh: the pages show the local data and ask nobody.
        functions::recordExpire(QStringLiteral("time_last_refresh_asset"));
        functions::recordExpire(QStringLiteral("time_last_refresh_asset_detail_4"));
        functions::recordExpire(CurrencyManagePresenterImpl::refreshStampKey());
        // With statement day 5 and statein 0 a period starts on the 5th: the bills of 8, 9 and 18
        // January fall into one period, those of 12 and 20 December and 3 January into the one
        // before.
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET credit = ? WHERE id = 4"),
                             {QStringLiteral("{\"statedate\":5,\"paydate\":22,\"limit\":5000.0,\"statein\":0}")});
        TableAccess::rawExec(QStringLiteral("INSERT INTO user_asset (id, userid, name, icon, money, incount, type, stype, "
                                            "status, sort, lastpaytime) VALUES (5, 'u1', '支付宝', '', 1288.6, 0, 3, 31, 0, 5, -1)"),
                             {});
        const QString bill = QStringLiteral(
            "INSERT INTO user_bill (id, userid, bookid, type, money, time, createtime, updatetime, status, assetid, fromid, "
            "targetid, cateid, remark) VALUES (?, 'u1', 7, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)");
        // In order: number, type, amount, year, month, day, account, category, remark. The
        // repayment (type 2) has -1 as account and category; its two sides, from 1 to 4, are
        // filled in when it is bound.
        const QList<std::tuple<int, int, double, int, int, int, int, int, const char *>> bills{
            {1, 0, 36.5, 2025, 1, 18, 4, 102, "地铁"},  {2, 0, 128, 2025, 1, 9, 4, 103, "超市"},
            {3, 2, 500, 2025, 1, 8, -1, -1, "还款"},    {4, 0, 66, 2025, 1, 3, 4, 101, "午饭"},
            {5, 0, 219.9, 2024, 12, 20, 4, 103, "网购"}, {6, 1, 20, 2024, 12, 12, 4, 201, "退款"}};
        for (const auto &[n, type, money, y, m, d, asset, cate, remark] : bills) {
            // Noon local time keeps a bill well inside its day.
            const qint64 t = date_utils::toSec(date_utils::localDateTime(y, m, d, 12, 0, 0));
            // The values follow the eleven question marks of the statement; one time serves as
            // time, createtime and updatetime.
            TableAccess::rawExec(bill, {qint64(175000000000000000) + n, type, money, t, t, t, asset,
                                        type == 2 ? 1 : -1, type == 2 ? 4 : -1, cate, QString::fromUtf8(remark)});
        }
        resizeWindow(width, height);
        popToRoot();

        auto *list = new AssetListPage;
        QSignalSpy loaded(list, &AssetListPage::loaded);
        base::gotoPage(window(), list);
        // The signal may already have come while the page was being opened, and wait() sees just
        // new ones, so the count is looked at first.
        QVERIFY(loaded.count() > 0 || loaded.wait(3000));
        save(QStringLiteral("asset_list_") + suffix);

        auto *detail = new CreditAssetDetailPage(*AssetDao().findById(4));
        QSignalSpy detailLoaded(detail, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), detail);
        // There is no look at the count here: the signal has to arrive from the event loop, after
        // gotoPage() has returned.
        QVERIFY(detailLoaded.wait(3000));
        save(QStringLiteral("asset_credit_detail_") + suffix);

        auto *editor = new SubmitAssetCommonWidget(*AssetDao().findById(4));
        base::gotoPage(window(), editor);
        // No signal is awaited for the editor; a fixed time in the event loop lets it settle
        // before the picture.
        QTest::qWait(400);
        save(QStringLiteral("asset_editor_credit_") + suffix);

        // The hidden list, read from the store, with its help button in the bar.
        TableAccess::rawExec(QStringLiteral("UPDATE user_asset SET status = 2 WHERE id IN (2, 5)"), {});
        functions::recordExpire(QStringLiteral("time_last_refresh_asset_2"));
        popToRoot();
        auto *hidden = new HideAssetListPage;
        QSignalSpy hiddenLoaded(hidden, &HideAssetListPage::loaded);
        base::gotoPage(window(), hidden);
        QVERIFY(hiddenLoaded.wait(3000));
        save(QStringLiteral("asset_hidden_") + suffix);
        popToRoot();
    }
};

KELORA_WIDGET_TEST_MAIN(TestAssetScreenshots)
#include "tst_assetscreenshots.moc"

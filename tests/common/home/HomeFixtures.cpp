/*
 * Sets up the process, session and data that home and statistics tests run on. initProcess() comes
 * first, then a fresh session, which replaces the database file and the session and home sources,
 * and then the seeded bills, which take their user from that session. The page helpers wait on the
 * event loop until widgets are ready before they return or click.
 */
#include "common/home/HomeFixtures.h"

#include "account/AccountManager.h"
#include "book/BookManager.h"
#include "database/CategoryDao.h"
#include "database/TableAccess.h"
#include "ui/base/HomeWindow.h"
#include "ui/stat/BillStatPage.h"
#include "ui/stat/StatModule.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "database/DBProvider.h"
#include "core/eventbus/EventBus.h"
#include "database/BillDao.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTest>

namespace homefix {

qint64 at(int y, int m, int d, int hh, int mm) { return QDateTime(QDate(y, m, d), QTime(hh, mm)).toSecsSinceEpoch(); }

void pinClock()
{
    // The clock source gives milliseconds while at() gives seconds, hence the factor of 1000.
    kclock::setSource([] { return at(2024, 5, 20, 12, 0) * 1000; });
}

void initProcess()
{
    KV::init();
    S::loadName(QStringLiteral("zh"));
    pinClock();
}

void noServer(bool on)
{
    if (!on) {
        month_list_api::setFetcherForTest({});
        return;
    }
    month_list_api::setFetcherForTest([](MonthListRequest) -> QCoro::Task<APIResult<MonthBillList>> {
        // The reply carries no data and the code -1, so the caller sees a failed request without
        // any network traffic.
        co_return APIResult<MonthBillList>(std::nullopt, -1);
    });
}

void freshSession(bool loggedIn)
{
    // The provider must let go of the file before it is deleted; the database() call below then
    // starts on an empty one.
    DBProvider::db().close();
    QFile::remove(DBProvider::databasePath());
    DBProvider::db().database();
    // The account singleton installs its own user source when first touched (the home's header
    // does); create it now so the source below is the one that stays.
    (void)AccountManager::instance();
    if (loggedIn)
        session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u1")); });
    else
        session_hooks::setUserIdSource([] { return std::optional<QString>(); });
    session_hooks::setCurrentBookIdSource([] { return std::optional<qint64>(-1); });
    // The reset precedes the two home sources below, so the fixture's values are the last ones
    // set.
    home_hooks::resetForTest();
    // The fixture's session holds a valid login token: the home shows its pages, not the
    // token-refresh view.
    home_hooks::setTokenMissingSource([] { return false; });
    home_hooks::setCurrentBookSource([] {
        Book b(-1);
        b.name = QStringLiteral("日常账本");
        return std::optional<Book>(b);
    });
    home_page::resetForTest();
    EventBus::instance().clearForTest();
}

Bill bill(qint64 id, qint64 type, double money, qint64 time, const QString &remark, qint64 status)
{
    Json m;
    m["id"] = id;
    // The owner is read from the session at the time of the call, so bills made before
    // freshSession() would carry the previous user.
    m["userid"] = session_hooks::userIdOrEmpty().toStdString();
    m["bookid"] = -1;
    m["type"] = type;
    if (!remark.isEmpty())
        m["remark"] = remark.toStdString();
    m["money"] = money;
    m["status"] = status;
    m["cateid"] = 1;
    m["time"] = time;
    m["createtime"] = time;
    m["updatetime"] = time;
    m["assetid"] = -1;
    return *Bill::fromJson(m);
}

void freshStatSession(bool loggedIn)
{
    freshSession(loggedIn);
    Book b(-1);
    b.name = QStringLiteral("日常账本");
    // The book manager keeps a current book of its own, apart from the home's source, so it is
    // given the same book.
    BookManager::instance().currentBook = b;
    stat_module::install();
}

bool seedMonthWithCategories(QSet<qint64> *ids)
{
    QSet<qint64> stored;
    for (const Bill &b : seedMonth()) {
        // Transfers and other bills without a category are skipped, and a category shared by
        // several bills is handled once: 餐饮 appears on two bills but is stored one time.
        if (!b.category || stored.contains(b.category->id.value_or(0)))
            continue;
        Category c = *b.category;
        c.parentid = Category::NON_PARENT_ID;
        stored.insert(c.id.value_or(0));
        // A category already in the table under that id is kept as it is.
        if (!CategoryDao().findById(c.id.value_or(0)) && !CategoryDao().insert(c))
            return false;
    }
    // This touches every row of the table, including categories that were there before the
    // seeding.
    TableAccess::rawExec(QStringLiteral("UPDATE category SET parentid=-1, level=1"), {});
    if (ids)
        *ids = stored;
    return true;
}

BillStatPage *openStatPage(HomeWindow *w)
{
    auto *page = new BillStatPage(kYear, kMonth);
    w->pushPage(page);
    // QTRY_VERIFY leaves its function with a plain return on failure, which a function returning a
    // pointer can't do, so it sits in a lambda. After a timeout the test is marked failed, but the
    // code below still runs and the page is still returned.
    [&] { QTRY_VERIFY(page->hasData()); }();
    // The category card and the day or month table follow the figures a turn later; the table
    // is the last of them.
    [&] {
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("statTable")) &&
                    page->findChild<QWidget *>(QStringLiteral("statTable"))->isVisible());
    }();
    return page;
}

bool tapWelcomeLogin(QWidget *desktopHome)
{
    // Exactly one card is awaited; if a second one stays, the wait times out and the result is
    // false.
    if (!QTest::qWaitFor([&] { return desktopHome->findChildren<LoginTipsWidget *>().size() == 1; }))
        return false;
    auto *tips = desktopHome->findChild<LoginTipsWidget *>();
    // The button's rectangle is worked out from the card's size, so a click before layout would
    // miss it.
    if (!QTest::qWaitFor([&] { return tips->isVisible() && tips->width() > 0; }))
        return false;
    QTest::mouseClick(tips, Qt::LeftButton, {}, LoginTipsWidget::buttonRect(tips->rect()).center());
    return true;
}

QList<Bill> seedMonth()
{
    QList<Bill> out;
    auto cat = [](Bill &b, const char *name, qint64 type) {
        // The map is static, so a name keeps its id when the month is seeded again in the same
        // process. Ids follow first use from 10: 餐饮 10, 交通 11, 工资 12, 住宿 13, 购物 14.
        static QHash<QString, qint64> ids;
        const QString n = QString::fromUtf8(name);
        if (!ids.contains(n))
            ids.insert(n, 10 + ids.size());
        Category c;
        c.id = ids.value(n);
        c.bookId = -1;
        c.level = 1;
        b.cateid = c.id;
        c.name = QString::fromUtf8(name);
        c.type = type;
        b.category = c;
    };
    Bill lunch = bill(1001, 0, 32.5, at(2024, 5, 20, 11, 30), QStringLiteral("和同事午饭"));
    cat(lunch, "餐饮", 0);
    lunch.descinfo = QStringLiteral("招商银行");
    out << lunch;
    // Status 2 makes this the one bill of the month still waiting for sync; the others have the
    // default 1.
    Bill taxi = bill(1002, 0, 98, at(2024, 5, 20, 9, 10), QString(), 2);
    cat(taxi, "交通", 0);
    taxi.setFeeOrCoupon(2);
    out << taxi;
    Bill salary = bill(1003, 1, 12000, at(2024, 5, 19, 10, 0), QStringLiteral("五月工资"));
    cat(salary, "工资", 1);
    out << salary;
    Bill transfer = bill(1004, 2, 500, at(2024, 5, 19, 15, 0));
    transfer.descinfo = QStringLiteral("现金->支付宝");
    out << transfer;
    Bill repay = bill(1005, 3, 1500, at(2024, 5, 18, 20, 0));
    repay.descinfo = QStringLiteral("储蓄卡->信用卡");
    out << repay;
    Bill bx = bill(1006, 5, 260, at(2024, 5, 18, 12, 0), QStringLiteral("出差住宿"));
    cat(bx, "住宿", 0);
    // Reimbursed a day later for 200 of its 260, so the share differs from the full amount.
    bx.markBaoxiao(nullptr, QDateTime::fromSecsSinceEpoch(at(2024, 5, 19)), 200.0);
    out << bx;
    Bill shop = bill(1007, 0, 100, at(2024, 5, 17, 19, 0), QStringLiteral("网购衣服"));
    cat(shop, "购物", 0);
    BillExtra ex;
    // The spend lists its refund by id and amount, and bill 1012 below points back to 1007. Change
    // the ids or the 30 on both sides together.
    ex.refundExtras = std::vector<std::pair<qint64, double>>{{1012, 30.0}};
    shop.extra = ex;
    shop.setFlag(2);
    shop.images = QList<QString>{QStringLiteral("k1")};
    out << shop;
    out << bill(1008, 6, 2000, at(2024, 5, 16, 9, 0), QStringLiteral("向朋友借款"));
    out << bill(1009, 7, 800, at(2024, 5, 16, 10, 0));
    out << bill(1010, 9, 1000, at(2024, 5, 15, 10, 0));
    out << bill(1011, 10, 12.3, at(2024, 5, 15, 11, 0));
    Bill refund = bill(1012, 20, 30, at(2024, 5, 17, 20, 0));
    cat(refund, "购物", 0);
    BillExtra rex;
    rex.refundSrcBillId = 1007;
    refund.extra = rex;
    out << refund;
    out << bill(1013, 11, 5.6, at(2024, 5, 14, 11, 0));
    out << bill(1014, 4, 300, at(2024, 5, 14, 12, 0));
    Bill other = bill(1015, 0, 66, at(2024, 5, 14, 18, 0), QStringLiteral("家庭聚餐"));
    cat(other, "餐饮", 0);
    // This overrides the session's user, giving the book one bill by somebody else.
    other.userid = QStringLiteral("u2");
    other.setFeeOrCoupon(-5);
    out << other;
    // Saving comes last, once every field is set; changing the returned list later doesn't alter
    // the stored rows.
    BillDao().saveAll(out);
    return out;
}

QList<Bill> generate(int n, int year, int month, qint64 firstId)
{
    QList<Bill> out;
    out.reserve(n);
    const int days = QDate(year, month, 1).daysInMonth();
    // The fixed seed makes the times and amounts repeat from run to run.
    QRandomGenerator rng(42);
    for (int i = 0; i < n; ++i) {
        // Days are dealt out in turn: in a month of 31 days, i = 30 falls on the 31st and i = 31
        // on the 1st again.
        const int day = 1 + i % days;
        const qint64 t = at(year, month, day, 8 + int(rng.bounded(12)), int(rng.bounded(60)));
        // Every seventh bill, starting with the first, is an income; the rest are spends.
        const qint64 type = (i % 7 == 0) ? 1 : 0;
        // Amounts run from 1.00 to 500.99, and every third bill has no remark. Nothing is stored
        // here; the caller saves the bills if it needs them in the database.
        Bill b = bill(firstId + i, type, 1 + rng.bounded(50000) / 100.0, t, i % 3 ? QStringLiteral("备注 %1").arg(i) : QString());
        Category c;
        c.id = type ? 2 : 3;
        c.bookId = -1;
        b.cateid = c.id;
        c.name = type ? QStringLiteral("工资") : QStringLiteral("餐饮");
        b.category = c;
        out << b;
    }
    return out;
}

} // namespace homefix

// A shared book of two members against the fake server: a bill recorded by the other member
// names its recorder, and the statistics member filter (one round cell per member of the chosen
// books, toggled by a tap) decides whose bills the figures count: at once beside the statistics,
// on the confirm of the filter page on phones. Renders the book and member blocks.
#include "account/AccountManager.h"
#include "book/BookManager.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "core/stat/LocalStatHelper.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "database/BookDao.h"
#include "database/BookMemberDao.h"
#include "database/TableAccess.h"
#include "fakeserver/BookHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "fakeserver/SharedBillHandlers.h"
#include "fakeserver/StatHandlers.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/book/BookDetailPage.h"
#include "ui/book/BookItems.h"
#include "ui/common/Decorations.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/RangeBillListPresenter.h"
#include "ui/stat/BillStatPage.h"
#include "ui/stat/StatCards.h"
#include "ui/stat/StatModule.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/OptionRows.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>

using json = nlohmann::ordered_json;
using nettest::run;

namespace {

const char *kCover = "https://img.kelora.invalid/cover/shared.png";

json billJson(qint64 id, const char *uid, qint64 bookId, double money, int day, qint64 status = 1)
{
    return json{{"id", id},          {"userid", uid},        {"bookid", bookId},
                {"type", 0},         {"money", money},       {"status", status},
                {"cateid", 1},       {"time", homefix::at(2024, 5, day, 10, 0)},
                {"createtime", homefix::at(2024, 5, day)}, {"updatetime", homefix::at(2024, 5, day)}};
}

QString avatarUrl(const char *uid) { return QStringLiteral("https://img.kelora.invalid/avatar/%1.png").arg(QLatin1String(uid)); }

// A small picture standing in for a downloaded avatar or cover.
QByteArray picture(const QColor &c, const QString &letter)
{
    QImage img(128, 128, QImage::Format_ARGB32);
    img.fill(c);
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f;
    f.setPixelSize(64);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, letter);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

json baseStat(const BaseStat &b)
{
    return json{{"spend", b.spend.value_or(0)},       {"income", b.income.value_or(0)},
                {"count", b.count.value_or(0)},       {"baoxiaoincome", b.baoxiaoincome.value_or(0)},
                {"transfee", b.transfee.value_or(0)}};
}

// The statistics as the server sends them: the record's own writer leaves out the members and
// writes day rows empty, so those two are written here.
json serverForm(const TimeRangeStatistics &s)
{
    json m = s.toJson();
    json days = json::array();
    if (s.daybills)
        for (const auto &d : *s.daybills) {
            json row = baseStat(*d);
            row["date"] = d->date.value_or(QString()).toStdString();
            row["datetime"] = d->datetime.value_or(0);
            days.push_back(row);
        }
    m["daybills"] = days;
    json members = json::array();
    if (s.memberdata)
        for (const auto &p : *s.memberdata) {
            json row = baseStat(*p);
            row["userid"] = p->userid.value_or(QString()).toStdString();
            row["name"] = p->name.value_or(QString()).toStdString();
            members.push_back(row);
        }
    m["memberdata"] = members;
    return m;
}

using testui::findShown;
using testui::tap;

QStringList memberIds(const BookMemberFilter &f)
{
    QStringList out;
    for (const BookMember &m : f.members)
        out << m.id.value_or(QString());
    return out;
}

QStringList statMemberIds(const TimeRangeStatistics &s)
{
    QStringList out;
    if (s.memberdata)
        for (const auto &m : *s.memberdata)
            out << m->userid.value_or(QString());
    out.sort();
    return out;
}

} // namespace

class TestSharedBook : public QObject {
    Q_OBJECT
    nettest::Env env;
    SharedBillHandlers *shared = nullptr;
    BookHandlers *books = nullptr;
    StatHandlers *stats = nullptr;
    QString dir;

    // u1's spend in book 501: 10 + 20; u2's: 40; u1's in book 502: 7.
    static constexpr double kMine = 30, kOthers = 40, kSecondBook = 7;

    void login(const char *uid)
    {
        QVERIFY(env.sessionLogin(QString::fromLatin1(uid), QByteArray(uid) == "u1" ? QStringLiteral("甲") : QStringLiteral("乙")));
    }
    Book stored(qint64 id) { return BookDao().findById(id).value_or(Book(id)); }
    void useBook(qint64 id)
    {
        BookManager::instance().currentBook = stored(id);
        home_hooks::setCurrentBookSource([id]() -> std::optional<Book> { return BookDao().findById(id); });
    }
    // The books as the book list stores them, and the members as the detail page stores them.
    void fetchBooksAndMembers()
    {
        BookListPresenterImpl list;
        run(list.refresh(-1, true));
        BookMemberPresenterImpl members;
        QVERIFY(run(members.getMembers(QStringLiteral("u1"), 501)));
        QVERIFY(run(members.getMembers(QStringLiteral("u1"), 502)));
    }
    // Every opening of the statistics asks the server once (no stamp is left from an earlier
    // case); this waits until that answer is shown, so later counts start from it.
    bool waitForTheOpeningAnswer()
    {
        const auto asked = [this] { return env.server.requestsTo(QStringLiteral("stat"), QStringLiteral("full2")).size(); };
        return QTest::qWaitFor([&] { return asked() >= 1; }) && env.waitForOpenRequests() && asked() == 1;
    }
    // The ledger, on the server and in the local store alike.
    void seedLedger()
    {
        const QList<json> bills{billJson(810001, "u1", 501, 10, 3), billJson(810002, "u1", 501, 20, 8),
                                billJson(810003, "u2", 501, 40, 9), billJson(810004, "u1", 502, 7, 9)};
        for (const json &b : bills)
            env.server.bills()[std::to_string(b["id"].get<qint64>())] = b;
        shared->stamp();
        for (const json &b : bills)
            QVERIFY(BillDao().insert(*Bill::fromJson(env.server.bills()[std::to_string(b["id"].get<qint64>())])));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        homefix::initProcess();
        kit_anim::setEnabledForTest(false);
        stat_module::install();
        dir = testenv::screenshotDir();
        for (const char *uid : {"u1", "u2"}) {
            json user = json::object();
            user["id"] = uid;
            user["name"] = QByteArray(uid) == "u1" ? "甲" : "乙";
            user["avatar"] = avatarUrl(uid).toStdString();
            env.server.addUser(user, QStringLiteral("%1@example.com").arg(QLatin1String(uid)), QStringLiteral("123456"));
        }
        NetImageLoader::instance()->cacheBytes(QUrl(avatarUrl("u1")), picture(QColor(0x4A, 0x9D, 0xFF), QStringLiteral("甲")));
        NetImageLoader::instance()->cacheBytes(QUrl(avatarUrl("u2")), picture(QColor(0xF0, 0x8A, 0x5D), QStringLiteral("乙")));
        NetImageLoader::instance()->cacheBytes(QUrl(QString::fromLatin1(kCover)), picture(QColor(0x3C, 0x8D, 0x6E), QString()));
        // The recorder stamp first: it answers nothing and must see every bill request.
        shared = new SharedBillHandlers(env.server);
        shared->attach();
        books = new BookHandlers(env.server);
        books->attach();
        stats = new StatHandlers(env.server);
        stats->attach();
        // The server counts with the same rules as the local engine, over its own bills of the
        // asked books and members.
        stats->statReply = [this](const FakeServer::Request &, const json &flts) {
            const QStringList bookIds = QString::fromStdString(flts.value("books", std::string())).split(QLatin1Char(','));
            const QString memberText = QString::fromStdString(flts.value("members", std::string()));
            const QStringList memberIds = memberText.isEmpty() ? QStringList() : memberText.split(QLatin1Char(','));
            BookFilter asked;
            asked.books.clear();
            for (const QString &id : bookIds)
                asked.books << stored(id.toLongLong());
            DateFilter month;
            month.setMonthFilter(homefix::kYear, homefix::kMonth, false);
            QList<Bill> picked;
            for (const json &b : env.server.bills()) {
                const QString book = QString::number(b.value("bookid", qint64(-1)));
                const QString uid = QString::fromStdString(b.value("userid", std::string()));
                if (bookIds.contains(book) && (memberIds.isEmpty() || memberIds.contains(uid)))
                    picked << *Bill::fromJson(b);
            }
            return serverForm(LocalStatHelper().processStatNow(month, asked, picked));
        };
    }
    void cleanupTestCase()
    {
        delete shared;
        delete books;
        delete stats;
    }
    void init()
    {
        env.server.books() = json::array();
        env.server.members() = json::object();
        env.server.bills() = json::object();
        books->addBook(BookHandlers::book(501, "u1", "家庭账本", kCover, 1, 0, 1700000100));
        books->addBook(BookHandlers::book(502, "u1", "生意账本", "--", 1, 0, 1700000000));
        books->membersOf(501).push_back("u2");
        for (const char *table : {"user_book2", "book_member", "user_bill"})
            TableAccess::rawExec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)), {});
        login("u1");
        fetchBooksAndMembers();
        useBook(501);
        KV::removeKeysWithPrefix(KV::userKey(QStringLiteral("stat_refresh_")));
        env.server.clearRequests();
    }
    void cleanup() { QVERIFY(env.waitForOpenRequests()); }

    // The cell: round avatar, name under it, darkened with a check when chosen; a tap anywhere
    // on it calls back. Five to a row on a phone the circle shrinks to the cell instead of
    // being cut.
    void memberCell()
    {
        BookMember m(QStringLiteral("u2"), QStringLiteral("一个很长很长很长的名字"), avatarUrl("u2"), 501);
        int taps = 0;
        BookMemberForChoose cell(m, true, [&taps] { ++taps; });
        cell.resize(56, 112);
        cell.show();
        QVERIFY(cell.isChecked());
        QCOMPARE(cell.avatarRect().width(), 56.0);
        cell.resize(90, 180);
        QCOMPARE(cell.avatarRect().width(), qreal(BookMemberForChoose::kAvatar));
        QCOMPARE(cell.avatarRect().center().x(), 45.0);
        QTest::mouseClick(&cell, Qt::LeftButton, {}, QPoint(45, 150));
        QCOMPARE(taps, 1);
        BookMemberForChoose quiet(m, false);
        quiet.resize(64, 128);
        quiet.show();
        QTest::mouseClick(&quiet, Qt::LeftButton, {}, QPoint(32, 32));  // no callback: nothing happens
        QVERIFY(!quiet.isChecked());
    }

    // The other member records a bill in the shared book; the owner's month list brings it with
    // its recorder, and the bill's preview names them. A bill of a book of one member has none.
    void otherMembersBillNamesItsRecorder()
    {
        login("u2");
        Bill mine = *Bill::fromJson(billJson(820001, "u2", 501, 66, 12, 2));
        mine.remark = QStringLiteral("买菜");
        QVERIFY(BillDao().insert(mine));
        QVERIFY(run(DataSyncer::instance().startSync()));
        QVERIFY(env.server.bills().contains("820001"));
        // The owner's device.
        login("u1");
        TableAccess::rawExec(QStringLiteral("DELETE FROM user_bill"), {});
        env.server.bills()["820002"] = billJson(820002, "u1", 502, 5, 12);
        useBook(501);
        auto presenter = std::make_shared<RangeBillListPresenterImpl>();
        run(presenter->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        const std::optional<Bill> got = BillDao().findById(820001, true);
        QVERIFY(got);
        QCOMPARE(got->userName.value_or(QString()), QStringLiteral("乙"));
        HomeWindow *w = shots::window(400, 820, false);
        auto *sheet = new BillPreviewSheet(*got);
        base::showSheet(w, sheet);
        const auto rows = sheet->rowTexts();
        QVERIFY(rows.contains(qMakePair(QStringLiteral("记账者"), QStringLiteral("乙"))));
        bool shown = false;
        for (QLabel *l : sheet->findChildren<QLabel *>())
            shown = shown || (l->text() == QStringLiteral("记账者") && l->isVisibleTo(sheet));
        QVERIFY(shown);
        delete w;
        useBook(502);
        run(std::make_shared<RangeBillListPresenterImpl>()->startRefresh(homefix::kYear, homefix::kMonth, true, false));
        const std::optional<Bill> single = BillDao().findById(820002, true);
        QVERIFY(single);
        BillPreviewSheet alone(*single);
        for (const auto &r : alone.rowTexts())
            QVERIFY(r.first != QStringLiteral("记账者"));
    }

    // Beside the statistics: every tap on a member reloads the figures at once, counting only
    // the chosen members (none chosen: everybody).
    void wideMemberTapsDriveTheStatistics()
    {
        seedLedger();
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QWidget *list = findShown(page, QStringLiteral("statFilterListWide"));
        QVERIFY(list);
        QTRY_VERIFY(findShown<BookMemberForChoose>(list, QStringLiteral("memberCell_u2")));
        QCOMPARE(findShown(list, QStringLiteral("statMemberGrid"))->findChildren<BookMemberForChoose *>().size(), 2);
        QVERIFY(!findShown<BookMemberForChoose>(list, QStringLiteral("memberCell_u1"))->isChecked());
        QCOMPARE(statMemberIds(page->statistics()), (QStringList{"u1", "u2"}));
        QCOMPARE(statMemberIds(page->statistics()), (QStringList{"u1", "u2"}));
        QTRY_VERIFY(findShown(page, QStringLiteral("memberPieCard")));
        QCOMPARE(page->statistics().totalspend.value_or(0), kMine + kOthers);
        QVERIFY(waitForTheOpeningAnswer());

        struct Step {
            const char *tap;
            QStringList chosen;
            QStringList rows;
            double spend;
        };
        const QList<Step> steps{{"u2", {"u2"}, {"u2"}, kOthers},
                                {"u1", {"u2", "u1"}, {"u1", "u2"}, kMine + kOthers},
                                {"u2", {"u1"}, {"u1"}, kMine},
                                {"u1", {}, {"u1", "u2"}, kMine + kOthers}};
        for (const Step &s : steps) {
            const int before = page->filters()->refreshCount;
            const int asked = int(env.server.requestsTo(QStringLiteral("stat"), QStringLiteral("full2")).size());
            tap(findShown(list, QStringLiteral("memberCell_") + QLatin1String(s.tap)));
            QCOMPARE(memberIds(page->filters()->members), s.chosen);
            QCOMPARE(page->filters()->refreshCount, before + 1);
            QTRY_COMPARE(statMemberIds(page->statistics()), s.rows);
            QCOMPARE(page->statistics().totalspend.value_or(0), s.spend);
            if (!s.chosen.isEmpty()) {
                // A member choice asks the server; the request names the members.
                const auto reqs = env.server.requestsTo(QStringLiteral("stat"), QStringLiteral("full2"));
                QCOMPARE(int(reqs.size()), asked + 1);
                const json flts = json::parse(reqs.last().field(QStringLiteral("flts")).toStdString());
                QCOMPARE(QString::fromStdString(flts.value("members", std::string())), s.chosen.join(QLatin1Char(',')));
            }
            QTRY_VERIFY(findShown<BookMemberForChoose>(list, QStringLiteral("memberCell_") + QLatin1String(s.tap)));
            for (const char *uid : {"u1", "u2"}) {
                auto *cell = findShown<BookMemberForChoose>(list, QStringLiteral("memberCell_") + QLatin1String(uid));
                QVERIFY(cell);
                QCOMPARE(cell->isChecked(), s.chosen.contains(QLatin1String(uid)));
            }
            QTRY_COMPARE(bool(findShown(page, QStringLiteral("memberPieCard"))), s.rows.size() >= 2);
        }
        delete w;
    }

    // A member chosen while the server fails: the chosen member's local figures, not the
    // figures of everybody that showed before.
    void memberChoiceWithTheServerDown()
    {
        seedLedger();
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QVERIFY(waitForTheOpeningAnswer());
        QWidget *list = findShown(page, QStringLiteral("statFilterListWide"));
        QTRY_VERIFY(findShown(list, QStringLiteral("memberCell_u2")));
        QCOMPARE(statMemberIds(page->statistics()), (QStringList{"u1", "u2"}));
        const qsizetype asked = env.server.requestsTo(QStringLiteral("stat"), QStringLiteral("full2")).size();
        stats->failNextStat = 500;
        tap(findShown(list, QStringLiteral("memberCell_u2")));
        QTRY_COMPARE(env.server.requestsTo(QStringLiteral("stat"), QStringLiteral("full2")).size(),
                     asked + 1);
        QTRY_COMPARE(statMemberIds(page->statistics()), QStringList{"u2"});
        QCOMPARE(page->statistics().totalspend.value_or(0), kOthers);
        delete w;
    }

    // The member card keeps the type chosen on it when the figures come again and the list is
    // built anew.
    void memberCardTypeSurvivesARefresh()
    {
        seedLedger();
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QVERIFY(waitForTheOpeningAnswer());
        const qsizetype asked = env.server.requestsTo(QStringLiteral("stat"), QStringLiteral("full2")).size();
        QPointer<stat_cards::MemberPieChartWrapper> card =
            findShown<stat_cards::MemberPieChartWrapper>(page, QStringLiteral("memberPieCard"));
        QVERIFY(card);
        QCOMPARE(card->type(), 0);
        auto *sw = findShown<SwitchButton>(card, QStringLiteral("memberTypeSwitch"));
        QVERIFY(sw);
        // The list may be built more than once while answers settle: read the card shown.
        const auto shownType = [page] {
            auto *shown = findShown<stat_cards::MemberPieChartWrapper>(page, QStringLiteral("memberPieCard"));
            return shown ? shown->type() : -1;
        };
        QTest::mouseClick(sw, Qt::LeftButton, {}, sw->segmentRect(1).center());
        QTRY_COMPARE(shownType(), 1);
        // The server's figures changed meanwhile: the list is built again with them.
        const json more = billJson(810005, "u2", 501, 5, 9);
        env.server.bills()[std::to_string(more["id"].get<qint64>())] = more;
        shared->stamp();
        tap(findShown(page, QStringLiteral("statRefresh")));
        QTRY_COMPARE(env.server.requestsTo(QStringLiteral("stat"), QStringLiteral("full2")).size(),
                     asked + 1);
        QTRY_VERIFY(!card || !card->isVisibleTo(page));
        QTRY_COMPARE(shownType(), 1);
        // A pick followed by the list built anew before the card has redrawn is kept.
        QPointer<stat_cards::MemberPieChartWrapper> before =
            findShown<stat_cards::MemberPieChartWrapper>(page, QStringLiteral("memberPieCard"));
        QVERIFY(before);
        auto *back = findShown<SwitchButton>(before, QStringLiteral("memberTypeSwitch"));
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton, {}, back->segmentRect(0).center());
        page->setCateType(page->cateType() == 0 ? 1 : 0);
        QTRY_VERIFY(!before);
        QCOMPARE(shownType(), 0);
        delete w;
    }

    // The book grid beside the statistics: book cells, at most two to a row, ratio 3; a ticked
    // book widens the offered members (each member once) but reloads nothing until the confirm
    // chip; the last chosen book cannot be removed; the header folds the grid.
    void wideBookGridWaitsForItsConfirm()
    {
        seedLedger();
        HomeWindow *w = shots::window(1280, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QWidget *list = findShown(page, QStringLiteral("statFilterListWide"));
        QTRY_VERIFY(findShown<BookItemWidget>(list, QStringLiteral("bookItem_502")));
        auto *grid = findShown<BookGrid>(list, QStringLiteral("statBookGrid"));
        QVERIFY(grid);
        QCOMPARE(grid->columns(), 2);
        QCOMPARE(grid->ratio(), 3.0);
        auto *current = findShown<BookItemWidget>(list, QStringLiteral("bookItem_501"));
        QVERIFY(current && current->isChecked());
        const int before = page->filters()->refreshCount;
        // The only chosen book stays chosen.
        tap(current);
        QVERIFY(!findShown(list, QStringLiteral("bookConfirm")));
        QVERIFY(findShown<BookItemWidget>(list, QStringLiteral("bookItem_501"))->isChecked());
        // Ticking the second book: members of both books, each once, in the books' order.
        tap(findShown(list, QStringLiteral("bookItem_502")));
        QTRY_VERIFY(findShown(list, QStringLiteral("bookConfirm")));
        QVERIFY(findShown<BookItemWidget>(list, QStringLiteral("bookItem_502"))->isChecked());
        QCOMPARE(page->filters()->refreshCount, before);
        QCOMPARE(page->filters()->books.books.size(), 1);
        QStringList offered;
        for (BookMemberForChoose *c : findShown(list, QStringLiteral("statMemberGrid"))->findChildren<BookMemberForChoose *>())
            offered << c->member().id.value_or(QString());
        QCOMPARE(offered, (QStringList{"u1", "u2"}));
        tap(findShown(list, QStringLiteral("bookConfirm")));
        QCOMPARE(page->filters()->books.books.size(), 2);
        QCOMPARE(page->filters()->refreshCount, before + 1);
        QTRY_COMPARE(page->statistics().totalspend.value_or(0), kMine + kOthers + kSecondBook);
        QTRY_VERIFY(findShown(list, QStringLiteral("bookConfirm")));  // stays once used
        // The header folds and unfolds the grid.
        auto *arrow = findShown<ArrowIndicator>(list, QStringLiteral("bookListArrow"));
        QVERIFY(arrow && arrow->isPointingDown());
        tap(findShown(list, QStringLiteral("bookListHeader")));
        QTRY_VERIFY(!findShown(list, QStringLiteral("statBookGrid")));
        QVERIFY(!findShown<ArrowIndicator>(list, QStringLiteral("bookListArrow"))->isPointingDown());
        tap(findShown(list, QStringLiteral("bookListHeader")));
        QTRY_VERIFY(findShown(list, QStringLiteral("statBookGrid")));
        delete w;
    }

    // On a phone the member choice waits for the filter page's confirm.
    void narrowMemberChoiceWaitsForConfirm()
    {
        seedLedger();
        HomeWindow *w = shots::window(400, 820, false);
        BillStatPage *page = homefix::openStatPage(w);
        QVERIFY(page->isNarrow());
        auto *filterPage = new StatFilterPageForMobile(page->filters(), [page](const DateFilter *d, const BookFilter *b,
                                                                              const BookMemberFilter *m) {
            page->onGetFilter(d, b, m);
        });
        w->pushPage(filterPage);
        QTRY_VERIFY(findShown(filterPage, QStringLiteral("memberCell_u2")));
        auto *grid = findShown<BookGrid>(filterPage, QStringLiteral("statMemberGrid"));
        QVERIFY(grid);
        QCOMPARE(grid->columns(), 5);
        QCOMPARE(grid->ratio(), 0.5);
        const int before = page->filters()->refreshCount;
        tap(findShown(filterPage, QStringLiteral("memberCell_u2")));
        QTRY_VERIFY(findShown<BookMemberForChoose>(filterPage, QStringLiteral("memberCell_u2"))
                    && findShown<BookMemberForChoose>(filterPage, QStringLiteral("memberCell_u2"))->isChecked());
        QVERIFY(page->filters()->members.members.isEmpty());
        QCOMPARE(page->filters()->refreshCount, before);
        filterPage->confirm();
        QCOMPARE(memberIds(page->filters()->members), QStringList{"u2"});
        QTRY_COMPARE(statMemberIds(page->statistics()), QStringList{"u2"});
        QCOMPARE(page->statistics().totalspend.value_or(0), kOthers);
        delete w;
    }

    // Logged out: no member block at all.
    void loggedOutHasNoMemberBlock()
    {
        env.logout();
        AccountManager::instance().user.reset();
        StatFilters filters;
        BillStatFilterList list(&filters, true);
        QVERIFY(!list.findChild<QWidget *>(QStringLiteral("bookMemberFilterList")));
        // The one chosen book alone: one column, ratio 3 (4 in landscape).
        list.show();
        // The books arrive after the first frame.
        BookGrid *grid = nullptr;
        QTRY_VERIFY((grid = findShown<BookGrid>(&list, QStringLiteral("statBookGrid"))) != nullptr);
        QCOMPARE(grid->columns(), 1);
        QVERIFY(grid->ratio() == 3.0 || grid->ratio() == 4.0);
        QCOMPARE(grid->cells().size(), 1);
        login("u1");
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        seedLedger();
        HomeWindow *w = shots::window(width, 820, dark);
        BillStatPage *page = homefix::openStatPage(w);
        QWidget *shown = page;
        if (page->isNarrow()) {
            auto *filterPage = new StatFilterPageForMobile(page->filters(), {});
            w->pushPage(filterPage);
            shown = filterPage;
        }
        QTRY_VERIFY(findShown(shown, QStringLiteral("memberCell_u2")));
        // One member chosen, so the darkened cell shows.
        tap(findShown(shown, QStringLiteral("memberCell_u2")));
        QTRY_VERIFY(findShown(shown, QStringLiteral("bookItem_502")));
        QTest::qWait(100);
        QVERIFY(shots::save(w, dir, QStringLiteral("stat_filters") + shots::suffix(width, dark)));
        delete w;
    }
};

KELORA_WIDGET_TEST_MAIN(TestSharedBook)
#include "tst_sharedbook.moc"

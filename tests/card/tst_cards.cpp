// The card notebook against the fake server: loading, the type chips, adding and editing through
// the editor, deleting (server first), dragging into a new order and saving it, copying; the
// editor's checks and number grouping; and screenshots at three widths.
#include "common/LeavePage.h"
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "common/bill/SessionFixtures.h"
#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/CardDao.h"
#include "database/TableAccess.h"
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/DebtCardHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/asset/debtloan/DebtLoanModule.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/card/CardItemWidget.h"
#include "ui/card/list/CardManage.h"
#include "ui/card/submit/CardSubmit.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLTextArea.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

namespace {

QWidget *top() { return window()->topPage(); }

// Bank names in the order of the list, so one comparison checks both which cards are present and
// how they are sorted. A card without a bank gives an empty string instead of dropping out, which
// keeps positions aligned.
QStringList banks(const QList<Card> &cards)
{
    QStringList out;
    for (const Card &c : cards)
        out << c.bank.value_or(QString());
    return out;
}

// Taps the option of the sheet on top by its text.
bool tapOption(const QString &text)
{
    // The overlay is picked once, before the wait, so the sheet must already be open when this is
    // called. Only its labels may appear late.
    Overlay *o = window()->topOverlay();
    if (!o)
        return false;
    QLabel *hit = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // Hidden labels are skipped, and there is no break, so when several visible labels
            // carry the text the last one found is tapped.
            for (QLabel *l : o->findChildren<QLabel *>())
                if (l->text() == text && l->isVisible())
                    hit = l;
            return hit != nullptr;
        },
        2000);
    if (!hit)
        return false;
    // The click goes to the widget around the label, not to the label itself, and the events it
    // posts are then processed so the caller sees the result of the tap.
    QTest::mouseClick(hit->parentWidget(), Qt::LeftButton);
    QCoreApplication::processEvents();
    return true;
}

} // namespace

// Each test drives the page or its presenter and then compares up to three places that must agree:
// the presenter's lists, the local table read through CardDao, and the requests the fake server
// recorded. The server, the window and the database are shared by all tests, so init() and
// cleanup() have to bring them back to a known state.
class TestCards : public QObject {
    Q_OBJECT
    nettest::Env env;
    AssetHandlers *assets = nullptr;
    DebtCardHandlers *server = nullptr;
    // Filled by the clipboard sink set in initTestCase(), one entry for each copy, and emptied
    // before each test.
    QStringList copied;

    // Opens a new notebook on the root page and returns it after its list has been delivered.
    // Returns null when the "cards" hook makes no CardManage. A timeout while waiting is not
    // reported here; it shows up in the caller's own checks.
    CardManage *open()
    {
        popToRoot();
        auto *page = qobject_cast<CardManage *>(home_hooks::makePage(QStringLiteral("cards"), QStringLiteral("卡片备份")));
        if (!page)
            return nullptr;
        // The spy must exist before the page is shown, or the first delivery could be missed and
        // the wait for two would run to its timeout.
        QSignalSpy spy(page, &CardManage::listDelivered);
        base::gotoPage(window(), page);
        // The local rows, then the server's.
        (void)QTest::qWaitFor([&spy] { return spy.size() >= 2; }, 3000);
        closeOverlays();  // the first-time sort guide
        return page;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpNewUser(env));
        assets = new AssetHandlers(env.server);
        // The card handlers keep working with the asset handlers they are given, so assets is
        // created first, and cleanupTestCase() deletes the two in the opposite order.
        server = new DebtCardHandlers(env.server, *assets);
        server->attach();
        debtloan_module::install();
        seams::setClipboardSink([this](const QString &t) { copied << t; });
    }
    void cleanupTestCase()
    {
        popToRoot();
        delete server;
        delete assets;
    }
    void init()
    {
        // The table and the refresh key are both cleared, so nothing an earlier test loaded or
        // stamped affects whether the next notebook asks the server.
        CardDao().deleteAll();
        KV::removeUser(CardManagePresenterImpl::refreshKey());
        // True means the guide was already acknowledged. Without it the guide could cover the list
        // in each test; sortGuideOnce() sets it to false for itself.
        KV::saveUserBool(QStringLiteral("show_user_card_sort_guide2"), true);
        // Three cards belong to u1, the user of these tests, and one to u2, which must not turn up
        // in any list. The first number has spaces in it and the second card has neither holder
        // nor remark; copyTexts() relies on both.
        server->cards = json::array({DebtCardHandlers::card(11, "u1", 0, "6222 0000 1111 2222", "招商银行", "张三", "工资卡", 0),
                                     DebtCardHandlers::card(12, "u1", 1, "4000123412341234", "工商银行", "", "", 1),
                                     DebtCardHandlers::card(13, "u1", 0, "6217000011112222", "建设银行", "李四", "", 2),
                                     DebtCardHandlers::card(14, "u2", 0, "9999", "别人的卡", "", "", 0)});
        env.server.clearRequests();
        recorder().clear();
        copied.clear();
        resizeWindow(400, 800);
    }
    void cleanup()
    {
        // The request hook goes first because a test's hook may refer to its page or its locals.
        // Waiting for open requests last keeps a late answer from landing in the next test.
        env.server.setOnRequest({});
        popToRoot();
        QVERIFY(env.waitForOpenRequests());
    }

    void listAndTypes()
    {
        CardManage *page = open();
        QVERIFY(page);
        QCOMPARE(env.server.requestsTo("usercard", "mycards").size(), 1);
        // The server holds four cards, but the one of u2 is left out. The chips count the same
        // three: two of type 0 and one of type 1.
        QCOMPARE(banks(page->presenter()->shownCards), (QStringList{"招商银行", "工商银行", "建设银行"}));
        QCOMPARE(page->chipTexts(), (QStringList{"全部(3)", "储蓄卡(2)", "信用卡(1)"}));
        QCOMPARE(CardDao().listAll().size(), 3);
        page->chooseType(1);
        QCOMPARE(banks(page->presenter()->shownCards), QStringList{"工商银行"});
        // Deleting the last card of the chosen type goes back to all types, server first.
        server->failNext["usercard/delete"] = 500;
        // The server answers this delete with 500, so the card has to remain both in the presenter
        // and in the table: the local row may go only after the server agreed.
        nettest::run(page->presenter()->deleteCard(page->presenter()->shownCards[0]));
        QCOMPARE(page->presenter()->allCards.size(), 3);
        QCOMPARE(CardDao().listAll().size(), 3);
        // The index counts the rows shown, not all cards. With type 1 chosen, row 0 is card 12,
        // which is why the delete request is expected to carry 12.
        page->listView()->cardTapped(0);
        QVERIFY(tapOption(QStringLiteral("删除")));
        QVERIFY(tapOverlayButton(QStringLiteral("确定")));
        QVERIFY(QTest::qWaitFor([page] { return page->presenter()->allCards.size() == 2; }, 3000));
        // Card 12 was the only one of type 1, so the filter falls back to -1, all types, and the
        // chip of the emptied type disappears. Otherwise the page would show an empty list.
        QCOMPARE(page->presenter()->currentType, qint64(-1));
        QCOMPARE(banks(page->presenter()->shownCards), (QStringList{"招商银行", "建设银行"}));
        QCOMPARE(page->chipTexts(), (QStringList{"全部(2)", "储蓄卡(2)"}));
        QVERIFY(!CardDao().findById(qint64(12)));
        QCOMPARE(env.server.requestsTo("usercard", "delete").last().field("did"), QStringLiteral("12"));
    }

    void copyTexts()
    {
        CardManage *page = open();
        page->listView()->cardTapped(0);
        QVERIFY(tapOption(QStringLiteral("复制卡号")));
        page->listView()->cardTapped(0);
        QVERIFY(tapOption(QStringLiteral("复制全部")));
        page->listView()->cardTapped(1);
        QVERIFY(tapOption(QStringLiteral("复制全部")));
        // Numbers are copied without their spaces: "6222 0000 1111 2222" becomes
        // "6222000011112222". The full text leaves out the lines of empty fields, so the second
        // card gives two lines where the first gives four.
        QCOMPARE(copied, (QStringList{QStringLiteral("6222000011112222"),
                                      QStringLiteral("卡号: 6222000011112222\r\n银行: 招商银行\r\n户主: 张三\r\n备注: 工资卡"),
                                      QStringLiteral("卡号: 4000123412341234\r\n银行: 工商银行")}));
        QVERIFY(recorder().toasts.contains(QStringLiteral("复制成功")));
    }

    void dragAndSaveOrder()
    {
        CardManage *page = open();
        page->setSortMode(true);
        CardListView *list = page->listView();
        QVERIFY(list);
        // At its full height the list has all three rows inside its own area, so the drag
        // positions below are valid points of the widget.
        list->resize(400, list->sizeHint().height());
        // Drag the first card by its handle below the third.
        const QPoint from = card_item::handleRect(list->rowRect(0)).center();
        // Two pixels under the bottom edge of the third row, so the drop falls after that row and
        // not on it.
        const QPoint to(from.x(), list->rowRect(2).bottom() + 2);
        QTest::mousePress(list, Qt::LeftButton, {}, from);
        // The event is built by hand so that it carries the left button as held down during the
        // move, which is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), list->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(list, &move);
        QTest::mouseRelease(list, Qt::LeftButton, {}, to);
        QCOMPARE(banks(page->presenter()->shownCards), (QStringList{"工商银行", "建设银行", "招商银行"}));
        QVERIFY(page->orderChanged());
        // A refused save keeps the bar; a good one stores the order.
        server->failNext["usercard/reorder"] = 500;
        // One spy serves both saves, because the signal also comes after a refused one. What tells
        // them apart is orderChanged(): still true after the 500, false after the second tap.
        QSignalSpy saved(page, &CardManage::ordersSaved);
        QTest::mouseClick(page->saveOrderButton()->button(), Qt::LeftButton);
        QVERIFY(saved.wait(3000));
        QVERIFY(page->orderChanged());
        QTest::mouseClick(page->saveOrderButton()->button(), Qt::LeftButton);
        QVERIFY(saved.wait(3000));
        QVERIFY(!page->orderChanged());
        QCOMPARE(server->cardReorders.last(), (QList<qint64>{12, 13, 11}));
        QCOMPARE(env.server.requestsTo("usercard", "reorder").last().field("v"), QStringLiteral("[12,13,11]"));
        // The stored sort is the card's position in the saved order. The list went from 11, 12, 13
        // to 12, 13, 11, so card 11 now has 2 and card 12 has 0.
        QCOMPARE(CardDao().findById(qint64(11))->sort.value_or(-1), qint64(2));
        QCOMPARE(CardDao().findById(qint64(12))->sort.value_or(-1), qint64(0));
    }

    void addAndEdit()
    {
        CardManage *page = open();
        page->addCard();
        auto *editor = qobject_cast<CardSubmit *>(top());
        QVERIFY(editor);
        // Empty name and number: both messages.
        editor->_onSave();
        // One entry for each field, in the order name, number, holder, remark. An empty entry
        // means that field has no complaint, so holder and remark are optional.
        QCOMPARE(editor->errors(), (QStringList{"名称不能为空", "卡号不能为空", "", ""}));
        editor->setType(3);
        // The spaces around the name are deliberate: the search for the stored card further down
        // compares with the bare name and finds it only if they were trimmed.
        editor->field(0)->setText(QStringLiteral(" 招商证券 "));
        editor->field(1)->setFocus();
        // Typed key by key, so the grouping runs after each digit with the cursor in the field.
        // The spaces are for display only; the request below carries the bare digits.
        QTest::keyClicks(editor->field(1), QStringLiteral("6225888899990000"));
        QCOMPARE(editor->field(1)->text(), QStringLiteral("6225 8888 9999 0000"));
        // A holder of blanks only counts as empty and is sent as "".
        editor->field(2)->setText(QStringLiteral("   "));
        // Set up before the save, since the notebook may reload before the editor has closed. For
        // the same reason the check below accepts a signal already counted and waits only when
        // there is none.
        QSignalSpy reloaded(page, &CardManage::listDelivered);
        editor->_onSave();
        editor->_onSave();  // a second tap while saving sends nothing more
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<CardSubmit *>(top()) == nullptr; }, 3000));
        QCOMPARE(env.server.requestsTo("usercard", "submit").size(), 1);
        const json sent = json::parse(env.server.requestsTo("usercard", "submit")[0].field("v").toStdString());
        QCOMPARE(sent["cardno"].get<std::string>(), std::string("6225888899990000"));
        QCOMPARE(sent["owner"].get<std::string>(), std::string(""));
        QVERIFY(sent["id"].is_null());
        QVERIFY(reloaded.count() > 0 || reloaded.wait(3000));
        QCOMPARE(page->presenter()->allCards.size(), 4);
        // Edit: the card's own id is sent and the local row updated, not duplicated.
        Card stored;
        for (const Card &c : page->presenter()->allCards)
            if (c.bank == QStringLiteral("招商证券"))
                stored = c;
        // The request went out with a null id, so an id here shows that the reloaded row took the
        // one given on the server's side.
        QVERIFY(stored.id);
        page->editCard(stored);
        editor = qobject_cast<CardSubmit *>(top());
        // The fields may be filled only after the editor is on screen, hence the wait. A loaded
        // number appears as stored, without the grouping that typing adds.
        QVERIFY(QTest::qWaitFor([editor] { return editor->field(1)->text() == QStringLiteral("6225888899990000"); }, 2000));
        QCOMPARE(editor->type(), qint64(3));
        editor->remarkField()->setText(QStringLiteral("股票"));
        editor->_onSave();
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<CardSubmit *>(top()) == nullptr; }, 3000));
        const json edited = json::parse(env.server.requestsTo("usercard", "submit").last().field("v").toStdString());
        QCOMPARE(edited["id"].get<qint64>(), *stored.id);
        QCOMPARE(CardDao().listAll().size(), 4);
        QCOMPARE(CardDao().findById(*stored.id)->remark.value_or(QString()), QStringLiteral("股票"));
    }

    void refusedSaveKeepsEditor()
    {
        auto *editor = new CardSubmit(std::nullopt);
        base::gotoPage(window(), editor);
        editor->field(0)->setText(QStringLiteral("招商银行"));
        editor->field(1)->setText(QStringLiteral("1234"));
        server->failNext["usercard/submit"] = 500;
        editor->_onSave();
        // The end of the submitting state marks that the refusal has been handled. Only then do
        // the checks mean something: the editor is still on top and no row was written.
        QVERIFY(QTest::qWaitFor([editor] { return !editor->isSubmitting(); }, 3000));
        QCOMPARE(top(), static_cast<QWidget *>(editor));
        QCOMPARE(CardDao().listAll().size(), 0);
    }

    // Back out of a new card while the server stores it: the card is stored and announced all
    // the same, and nothing reads the closed editor.
    void editorSurvivesLeavingThePage()
    {
        auto *editor = new leave_page::Scribbled<CardSubmit>(std::nullopt);
        base::gotoPage(window(), editor);
        editor->field(0)->setText(QStringLiteral("招商银行"));
        editor->field(1)->setText(QStringLiteral("1234"));
        int announced = 0;
        // The editor is gone by the time the answer comes, so the test listens on the event bus,
        // which outlives the page.
        const auto h = EventBus::instance().addListener(QStringLiteral("card.submit"),
                                                        [&announced](const QVariant &) { ++announced; });
        leave_page::leaveWhileRequested(env.server, editor, QStringLiteral("usercard/submit"));
        editor->_onSave();
        // The result is kept instead of verified at once: a failing QVERIFY returns from the test,
        // and the listener, which refers to a local counter, would stay registered.
        const bool done = QTest::qWaitFor([&announced] { return announced > 0; }, 3000);
        EventBus::instance().removeListener(h);
        QVERIFY(done);
        QVERIFY(qobject_cast<CardSubmit *>(top()) == nullptr);
        QCOMPARE(CardDao().listAll().size(), 1);
        leave_page::releaseScribbled();
    }

    // The notebook closed while its list is on the way: the list is stored for next time.
    void notebookSurvivesLeavingThePage()
    {
        popToRoot();
        auto *page = new leave_page::Scribbled<CardManage>();
        // The hook has to be in place before the page is shown, because opening the notebook is
        // what sends the list request. open() is not used, as it would wait for deliveries to a
        // page that closes.
        leave_page::leaveWhileRequested(env.server, page, QStringLiteral("usercard/mycards"));
        base::gotoPage(window(), page);
        QVERIFY(QTest::qWaitFor([] { return CardDao().listAll().size() == 3; }, 3000));
        QVERIFY(qobject_cast<CardManage *>(top()) == nullptr);
        leave_page::releaseScribbled();
    }

    // The server's list replaces the stored cards; when storing it fails, the stored cards stay.
    void aFailedListWriteKeepsTheStoredCards()
    {
        // Stored before the trigger exists, since the trigger refuses any insert into user_card,
        // this one included.
        CardDao().saveAll(
            QList<Card>{*Card::fromJson(DebtCardHandlers::card(21, "u1", 0, "1111", "旧银行"))});
        TableAccess::rawExec(QStringLiteral("CREATE TRIGGER fail_card BEFORE INSERT ON user_card "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                             {});
        // The guard drops the trigger even when a comparison below fails and returns early. Left
        // behind, it would make each later test that stores cards fail.
        auto dropTrigger =
            qScopeGuard([] { TableAccess::rawExec(QStringLiteral("DROP TRIGGER fail_card"), {}); });
        const auto presenter = std::make_shared<CardManagePresenterImpl>();
        nettest::run(presenter->refreshByUser());
        QCOMPARE(env.server.requestsTo("usercard", "mycards").size(), 1);
        // The request did go out, so the old row survived a real attempt to replace it: removing
        // the old cards must not take effect when inserting the new ones fails.
        QCOMPARE(banks(CardDao().listAll()), QStringList{"旧银行"});
    }

    void sortGuideOnce()
    {
        KV::saveUserBool(QStringLiteral("show_user_card_sort_guide2"), false);
        popToRoot();
        // The page is made here and not through open(), which closes the overlays and with them
        // the guide under test.
        auto *page = new CardManage;
        QSignalSpy spy(page, &CardManage::listDelivered);
        base::gotoPage(window(), page);
        QVERIFY(QTest::qWaitFor([&spy] { return spy.size() >= 2; }, 3000));
        QVERIFY(QTest::qWaitFor([] { return window()->topOverlay() != nullptr; }, 2000));
        // The text may belong to a label or to a KitButton. tapOption() finds labels only, so
        // after its two seconds without a match the lambda looks for a button with that text.
        QVERIFY(tapOption(QStringLiteral("好的，知道了")) || [] {
            Overlay *o = window()->topOverlay();
            for (KitButton *b : o->findChildren<KitButton *>())
                if (b->text() == QStringLiteral("好的，知道了")) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return true;
                }
            return false;
        }());
        QVERIFY(KV::getUserBool(QStringLiteral("show_user_card_sort_guide2")));
        popToRoot();
        // Acknowledged once: it does not come again.
        auto *again = new CardManage;
        QSignalSpy spy2(again, &CardManage::listDelivered);
        base::gotoPage(window(), again);
        QVERIFY(QTest::qWaitFor([&spy2] { return spy2.size() >= 1; }, 3000));
        // The guide is expected not to appear, so there is no signal to wait for; the pause gives
        // a late one time to show up.
        QTest::qWait(500);
        QVERIFY(window()->topOverlay() == nullptr);
    }

    // Typing stops at each field's bound.
    void typingLimits_data()
    {
        // Field 1, the card number, has no row here because its length is limited by the grouping,
        // which numberGrouping() checks.
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("name") << 0 << 20;
        QTest::newRow("holder") << 2 << 20;
        QTest::newRow("remark") << 3 << 100;
    }
    void typingLimits()
    {
        QFETCH(int, field);
        QFETCH(int, limit);
        auto *editor = new CardSubmit(std::nullopt);
        base::gotoPage(window(), editor);
        QWidget *w = field == 3 ? static_cast<QWidget *>(editor->remarkField()) : editor->field(field);
        w->setFocus();
        // Five characters more than allowed are typed, for example 25 for the name, and exactly
        // the first 20 must remain.
        QTest::keyClicks(w, QString(limit + 5, QLatin1Char('a')));
        const QString text = field == 3 ? editor->remarkField()->text() : editor->field(field)->text();
        QCOMPARE(text, QString(limit, QLatin1Char('a')));
        popToRoot();
    }

    void numberGrouping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ten digits") << "1234567890" << "1234 5678 90";
        QTest::newRow("letters dropped") << "12ab34-5" << "1234 5";
        // Of the 28 digits the first 24 are kept, then split into six groups of four. The limit
        // counts digits, not the added spaces, so the shown text is 29 characters long.
        QTest::newRow("pasted, cut to 24 first") << "1234567890123456789012345678" << "1234 5678 9012 3456 7890 1234";
        QTest::newRow("empty") << "" << "";
    }
    void numberGrouping()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(CardSubmit::formatCardNo(typed), shown);
    }

    void loggedOutAsksNobody()
    {
        const auto p = std::make_shared<CardManagePresenterImpl>();
        // With no user id the refresh must end without a request. The source is set back to u1
        // before the comparison, so a failure there does not leave the following tests logged out.
        session_hooks::setUserIdSource([] { return std::optional<QString>(); });
        nettest::run(p->refreshByUser());
        session_hooks::setUserIdSource([] { return std::optional<QString>(QStringLiteral("u1")); });
        QCOMPARE(env.server.requestsTo("usercard", "mycards").size(), 0);
    }

    void screenshots_data() { shots::addWidthThemeRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        showThemed(width, shots::deviceHeight(width), dark);
        // Adds a card of a third type, so the picture shows one more chip. init() runs before each
        // data row and resets the server's cards, so they do not pile up.
        server->cards.push_back(DebtCardHandlers::card(15, "u1", 3, "0012345678", "华泰证券", "张三", "", 3));
        CardManage *page = open();
        QVERIFY(page);
        const QString dir = testenv::screenshotDir();
        QVERIFY(!dir.isEmpty());
        QTest::qWait(50);
        QVERIFY(shots::save(window(), dir, QStringLiteral("card_notebook") + shots::suffix(width, dark)));
        page->editCard(page->presenter()->shownCards[0]);
        QTest::qWait(100);
        QVERIFY(shots::save(window(), dir, QStringLiteral("card_editor") + shots::suffix(width, dark)));
        popToRoot();
        // The theme belongs to the whole program and not to this window, so it is put back for
        // whatever runs next.
        ThemeProvider::instance()->setThemeId(ThemeHelper::WHITE);
    }
};

KELORA_WIDGET_TEST_MAIN(TestCards)
#include "tst_cards.moc"

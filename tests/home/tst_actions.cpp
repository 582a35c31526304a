// Bill actions (edit checks and openers, delete with confirmation, balance undo and event) and the
// preview sheet's rows for each kind of bill.
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "common/home/HomeFixtures.h"
#include "core/UiSeams.h"
#include "core/eventbus/EventBus.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "database/TableAccess.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/billrow/BillHandler.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/stat/CategoryStatPage.h"
#include "ui/stat/StatModule.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QAbstractButton>

namespace {
QString rowValue(const BillPreviewSheet &s, const QString &title)
{
    for (const auto &r : s.rowTexts())
        if (r.first == title)
            return r.second;
    return QStringLiteral("<none>");
}
} // namespace

// Runs each test against a new session, a seeded month of bills and its own 400 by 800 window.
// Tests pick bills by their position in seeded, while the database knows them by id: seeded[0] is
// bill 1001 and seeded[6] is bill 1007. Changing the order of the seeded bills therefore breaks
// the data tables below.
class TestActions : public QObject {
    Q_OBJECT
    HomeWindow *window = nullptr;
    // Holds the messages only; the sink drops the error flag.
    QStringList toasts;
    // Copies in memory that do not follow later writes, so tests read a bill again through BillDao
    // to see its stored state.
    QList<Bill> seeded;

private slots:
    void initTestCase()
    {
        homefix::initProcess();
        seams::setToastSink([this](const QString &m, bool) { toasts << m; });
    }
    void init()
    {
        // The session and its bills come before the window, so the window is built when the data
        // is already there.
        homefix::freshSession(true);
        seeded = homefix::seedMonth();
        toasts.clear();
        window = new HomeWindow;
        window->resize(400, 800);
        window->show();
    }
    void cleanup() { delete window; }

    void editRefusals_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<bool>("reimbursed");
        QTest::addColumn<QString>("user");
        // An empty toast marks a bill that may be edited; otherwise this is the exact refusal
        // message.
        QTest::addColumn<QString>("toast");
        QTest::newRow("spend") << qint64(0) << false << "u1" << "";
        QTest::newRow("other member") << qint64(0) << false << "u2" << "不能操作他人账单";
        QTest::newRow("debt collected") << qint64(4) << false << "u1" << "收款操作暂时不支持修改，如果需要，建议删除后重新添加";
        QTest::newRow("debt repaid") << qint64(9) << false << "u1" << "还款操作暂时不支持修改，如果需要，建议删除后重新添加";
        QTest::newRow("interest paid") << qint64(10) << false << "u1" << "债务利息暂时不支持修改，如果需要，建议删除后重新添加";
        QTest::newRow("interest received") << qint64(11) << false << "u1" << "债务利息暂时不支持修改，如果需要，建议删除后重新添加";
        // Type 5 is refused for its reimbursed mark and not for its type: the next row has the
        // same type without the mark and goes through.
        QTest::newRow("reimbursed") << qint64(5) << true << "u1" << "已报销账单，暂时不支持修改";
        QTest::newRow("reimbursable, not yet") << qint64(5) << false << "u1" << "";
    }
    void editRefusals()
    {
        QFETCH(qint64, type);
        QFETCH(bool, reimbursed);
        QFETCH(QString, user);
        QFETCH(QString, toast);
        Bill b = homefix::bill(1, type, 10, homefix::at(2024, 5, 2));
        b.userid = user;
        if (reimbursed)
            b.markBaoxiao(nullptr, std::nullopt, std::nullopt);
        int opened = 0;
        // Stands in for the editor and counts its openings. The bill must arrive as editBill,
        // which tells an edit from a new entry.
        home_hooks::setBillEditorOpener([&opened](QWidget *, const home_hooks::EditorArgs &a) {
            QVERIFY(a.editBill.has_value());
            ++opened;
        });
        const bool ok = bill_handler::onEditBill(window, b);
        // Return value, toast and opener have to agree: a refusal returns false, shows one message
        // and opens nothing, while an accepted edit returns true silently and opens the editor
        // once.
        QCOMPARE(ok, toast.isEmpty());
        QCOMPARE(toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(opened, toast.isEmpty() && type != 4 ? 1 : 0);
    }

    void editOpensTheEditorOfTheType()
    {
        // Both openers write here, so the text shows which editor was reached and with which
        // arguments.
        QString opened;
        home_hooks::setDebtEditorOpener([&](QWidget *, const Bill &) { opened = QStringLiteral("debt"); });
        home_hooks::setRefundEditorOpener([&](QWidget *, const Bill &, const std::optional<Bill> &src, bool isNew) {
            opened = QStringLiteral("refund %1 %2").arg(src ? QString::number(*src->id) : QStringLiteral("-")).arg(isNew);
        });
        bill_handler::onEditBill(window, homefix::bill(1, 6, 10, homefix::at(2024, 5, 2)));
        QCOMPARE(opened, QStringLiteral("debt"));
        // The third argument hands over the source bill. Its id 1007 and isNew as 0 give "refund
        // 1007 0"; a dash in place of the id would mean that the source got lost on the way.
        bill_handler::onEditBill(window, seeded[11], seeded[6]);
        QCOMPARE(opened, QStringLiteral("refund 1007 0"));
    }

    void deleteAsksThenMarksUndoesAndAnnounces()
    {
        QList<Bill> undone;
        int syncs = 0;
        // Takes the place of the real deletion, saves the bill it is given and reports whether
        // that worked. The handler goes by this result, as the failing case in the next test
        // shows.
        home_hooks::setBillDeleter([&](const Bill &b) {
            undone << b;
            return BillDao().update(b);
        });
        home_hooks::setSyncStarter([&] { ++syncs; });
        QList<Bill> events;
        EventBus::instance().addListener(QStringLiteral("bill.delete"),
                                         [&](const QVariant &v) { events << v.value<Bill>(); });
        bool callbackRan = false;
        const Bill target = seeded[0];
        bill_handler::onDeleteBill(window, target, [&] {
            callbackRan = true;
            QVERIFY(events.isEmpty()); // the callback runs before the deletion has finished
        });
        // onDeleteBill returns with the question still open, so the dialog is looked up as the
        // topmost overlay and its button by object name.
        Overlay *dialog = window->topOverlay();
        QVERIFY(dialog);
        auto *confirm = dialog->findChild<KitButton *>(QStringLiteral("dialogConfirm"));
        QVERIFY(confirm);
        // Nothing changes before the confirmation.
        QCOMPARE(BillDao().findById(1001)->status.value_or(-1), qint64(1));
        // Emits the button's signal directly instead of clicking. The event is then waited for,
        // because the deletion need not be finished when emit returns.
        emit confirm->activated();
        QTRY_COMPARE(events.size(), 1);
        QVERIFY(callbackRan);
        // The event carries the bill with its new status 0, not the copy with status 1 that was
        // passed in. The row also stays in the table with status 0, so deleting marks a bill and
        // does not remove it.
        QCOMPARE(events[0].status.value_or(-1), qint64(0));
        QCOMPARE(BillDao().findById(1001)->status.value_or(-1), qint64(0));
        QCOMPARE(undone.size(), 1);
        QCOMPARE(undone[0].id, target.id);
        QCOMPARE(syncs, 1);
    }

    void failedUndoReportsAndSendsNothing()
    {
        home_hooks::setBillDeleter([](const Bill &) { return false; });
        int events = 0;
        EventBus::instance().addListener(QStringLiteral("bill.delete"), [&](const QVariant &) { ++events; });
        // Calls the step behind the confirmation directly, so no dialog is involved and the result
        // is there on return.
        QVERIFY(!bill_handler::deleteConfirmed(window, seeded[0]));
        QCOMPARE(events, 0);
        // A failed deletion leaves the bill as it was.
        QCOMPARE(BillDao().findById(1001)->status.value_or(-1), qint64(1));
        QCOMPARE(toasts, QStringList{"删除失败"});
    }

    void deleteMessageCountsRefunds()
    {
        Bill b = homefix::bill(1, 0, 100, homefix::at(2024, 5, 2));
        BillExtra ex;
        // Two entries make the message speak of 2 refund records; their amounts play no part. A
        // bill without entries gets the short question.
        ex.refundExtras = std::vector<std::pair<qint64, double>>{{2, 10.0}, {3, 20.0}};
        b.extra = ex;
        QCOMPARE(bill_handler::deleteMessage(b), QStringLiteral("确定要删除此账单吗？与此账单关联的 2 条退款记录也将会一起删除掉"));
        QCOMPARE(bill_handler::deleteMessage(seeded[0]), QStringLiteral("确定要删除此账单吗？"));
    }

    void previewRows_data()
    {
        // Position in seeded. Several rows may use the same bill to check different titles of its
        // sheet.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        // Whether the sheet offers a refund. Among these bills only the spending ones at 0, 1 and
        // 6 do.
        QTest::addColumn<bool>("refundAction");
        QTest::newRow("spend with account") << 0 << "支出账户" << "招商银行" << true;
        QTest::newRow("spend with fee") << 1 << "金额" << "-100.00\n手续费2.00, 实际支出98.00" << true;
        QTest::newRow("income") << 2 << "分类" << "工资" << false;
        QTest::newRow("transfer") << 3 << "转账金额" << "500.00" << false;
        QTest::newRow("transfer account") << 3 << "账户" << "现金->支付宝" << false;
        QTest::newRow("repayment") << 4 << "还款金额" << "1500.00" << false;
        QTest::newRow("reimbursed share") << 5 << "报销金额" << "200.00" << false;
        // The link shows from both ends: the refunded bill lists its refund here, and the refund
        // bill at 11 names the bill it came from.
        QTest::newRow("refunded spend") << 6 << "退款记录" << "退款-购物" << true;
        // Extra facts are added to the amount as further lines: 100.00 less 30.00 refunded leaves
        // 70.00, and the budget flag follows on a line of its own.
        QTest::newRow("flags") << 6 << "金额" << "-100.00\n已退款30.00, 实际支出70.00\n不计预算" << true;
        QTest::newRow("debt borrowed") << 7 << "备注" << "向朋友借款" << false;
        QTest::newRow("refund bill") << 11 << "原账单" << "购物" << false;
        QTest::newRow("time") << 0 << "时间" << "2024-05-20 11:30" << true;
    }
    void previewRows()
    {
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QString, value);
        QFETCH(bool, refundAction);
        // Read back from the database rather than taken from seeded, so the rows also depend on
        // what BillDao loads with the bill.
        const Bill b = *BillDao().findById(*seeded[index].id, true);
        BillPreviewSheet sheet(b);
        QCOMPARE(rowValue(sheet, title), value);
        QCOMPARE(sheet.actionLabels().contains(QStringLiteral("退款")), refundAction);
        // Editing and deleting are offered whatever the kind of bill; only the refund action
        // varies.
        QVERIFY(sheet.actionLabels().contains(QStringLiteral("修改")));
        QVERIFY(sheet.actionLabels().contains(QStringLiteral("删除")));
    }

    // The category row opens the statistics of the bill's own category, which a shared book's
    // bill carries even when the local table lacks it.
    void categoryRowOpensItsStatistics()
    {
        stat_module::install();
        // Done after seeding, so the bill in memory keeps its category while a lookup by id would
        // find nothing. The id and name compared at the end can then only come from the bill.
        TableAccess::rawExec(QStringLiteral("DELETE FROM category"), {});
        const Bill lunch = seeded[0];
        QVERIFY(lunch.category);
        auto *sheet = new BillPreviewSheet(lunch);
        base::showSheet(window, sheet);
        QWidget *row = nullptr;
        // The rows share one object name; the accessible name, which is the row's title, tells
        // them apart.
        for (QWidget *r : sheet->findChildren<QWidget *>(QStringLiteral("previewRow")))
            if (r->accessibleName() == S::category())
                row = r;
        QVERIFY(row);
        // The sheet may still be opening, and a click on a row that is not yet visible would be
        // lost.
        QTRY_VERIFY(row->isVisible());
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
        CategoryStatPage *page = nullptr;
        // The assignment is repeated with each try. The cast gives null while another page is on
        // top, so page is set once the wait succeeds.
        QTRY_VERIFY((page = qobject_cast<CategoryStatPage *>(window->topPage())) != nullptr);
        QCOMPARE(page->category().id, lunch.category->id);
        QCOMPARE(page->category().name, lunch.category->name);
    }

    // The title row starts with a close action that is not seen but is there for the keyboard
    // and screen readers.
    void previewHasAnUnseenCloseAction_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("tap") << false;
        QTest::newRow("keyboard") << true;
    }
    void previewHasAnUnseenCloseAction()
    {
        QFETCH(bool, byKey);
        auto *sheet = new BillPreviewSheet(seeded[0]);
        base::showSheet(window, sheet);
        // First place in the list puts closing ahead of the other actions. value(0) gives an empty
        // string for an empty list, so the check fails instead of crashing.
        QCOMPARE(sheet->actionLabels().value(0), QStringLiteral("关闭"));
        auto *close = sheet->findChild<QAbstractButton *>(QStringLiteral("action_关闭"));
        QVERIFY(close);
        QTRY_VERIFY(close->isVisible());
        // Style settings reach the palette when a widget is polished; without this call the colour
        // read next could still be the default.
        close->ensurePolished();
        // The action is hidden by fully transparent text and not by hide(), because a hidden
        // widget could take neither focus nor clicks.
        QCOMPARE(close->palette().color(QPalette::ButtonText).alpha(), 0);
        QVERIFY(close->focusPolicy() & Qt::TabFocus);
        // Makes sure that one overlay is open first, so that reaching zero later proves the action
        // closed it.
        QCOMPARE(window->overlayCount(), 1);
        if (byKey) {
            // Space presses a button that has the focus, so this path works without a pointer.
            close->setFocus();
            QTest::keyClick(close, Qt::Key_Space);
        } else {
            QTest::mouseClick(close, Qt::LeftButton);
        }
        QTRY_COMPARE(window->overlayCount(), 0);
    }

    // The most pictures a bill takes fit a phone's sheet, so no value of the sheet is pushed
    // past its right edge; and only rows that lead somewhere carry an arrow.
    void sixPicturesFitThePhoneSheet()
    {
        Bill b = *BillDao().findById(*seeded[0].id, true);
        b.images = QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"),
                               QStringLiteral("p4"), QStringLiteral("p5"), QStringLiteral("p6")};
        b.remark = QStringLiteral("午饭");
        auto *sheet = new BillPreviewSheet(b);
        Overlay *overlay = base::showSheet(window, sheet);
        QWidget *images = sheet->findChild<QWidget *>(QStringLiteral("previewImages"));
        QVERIFY(images);
        QTRY_VERIFY(images->isVisible());
        // The minimum hint is the narrowest the layout can go. If it were wider than the window,
        // the sheet could not shrink to fit and its values would be pushed out. The measured width
        // is printed on failure.
        QVERIFY2(images->minimumSizeHint().width() <= window->width(),
                 qPrintable(QString::number(images->minimumSizeHint().width())));
        // The names count from zero, so this is the sixth picture.
        QWidget *last = sheet->findChild<QWidget *>(QStringLiteral("previewImage5"));
        QVERIFY(last);
        // Maps the picture's right edge into window coordinates, which also catches a strip that
        // is narrow enough but starts too far right.
        QVERIFY(last->mapTo(window, QPoint(last->width(), 0)).x() <= window->width());
        // Collects the titles of the rows holding an arrow. The whole list is compared, so an
        // arrow on another row fails as much as a missing one here.
        QStringList withArrow;
        for (QWidget *r : sheet->findChildren<QWidget *>(QStringLiteral("previewRow")))
            if (r->findChild<ArrowIndicator *>())
                withArrow << r->accessibleName();
        QCOMPARE(withArrow, QStringList{S::category()});
        overlay->dismiss();
    }

    // A remark, account or member name that merely looks like markup (a shared book's bills come
    // from other members) is shown as written, and loads no picture.
    void previewShowsTextsAsWritten_data()
    {
        QTest::addColumn<QString>("title");
        // Serves both as the text put into the bill and as the text expected on screen, since
        // nothing may be changed in between.
        QTest::addColumn<QString>("value");
        QTest::newRow("remark with tags") << "备注"
                                          << "<b>粗</b><img src=\"x.png\">";
        QTest::newRow("account with comparisons") << "支出账户"
                                                  << "a<b 和 c>d";
        QTest::newRow("member in italics") << "记账者"
                                           << "<i>小明</i>";
    }
    void previewShowsTextsAsWritten()
    {
        QFETCH(QString, title);
        QFETCH(QString, value);
        Bill b = seeded[0];
        // The title decides which field gets the text: the remark, the member name or, for the
        // account row, descinfo.
        if (title == QStringLiteral("备注"))
            b.remark = value;
        else if (title == QStringLiteral("记账者"))
            b.userName = value;
        else
            b.descinfo = value;
        auto *sheet = new BillPreviewSheet(b);
        // Checks the row's data before anything is shown. The label needs its own check below,
        // because the data can be right while the label still renders it as markup.
        QCOMPARE(rowValue(*sheet, title), value);
        base::showSheet(window, sheet);
        QWidget *row = nullptr;
        for (QWidget *r : sheet->findChildren<QWidget *>(QStringLiteral("previewRow")))
            if (r->accessibleName() == title)
                row = r;
        QVERIFY(row);
        // Looks for the label by the raw text. A QLabel guesses the format by default and would
        // treat tags as rich text, so finding the string is not enough and its literal display is
        // checked too.
        QLabel *shown = testui::withText<QLabel>(row, value);
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(testui::showsTextLiterally(shown));
    }

    void refundWithoutSourceSaysSo()
    {
        // Removes the source bill's row altogether, unlike the status mark of a normal deletion,
        // so the refund points to a bill that no longer exists. The refund is loaded afterwards,
        // so nothing of the source can come along with it.
        BillDao().deleteById(QVariant(qint64(1007)));
        const Bill refund = *BillDao().findById(1012, true);
        BillPreviewSheet sheet(refund);
        // The row stays and says that the source was not found, and sourceBill is empty, so code
        // that follows the link has to check it first.
        QCOMPARE(rowValue(sheet, QStringLiteral("原账单")), QStringLiteral("没有找到原账单"));
        QVERIFY(!sheet.sourceBill().has_value());
    }
};

KELORA_WIDGET_TEST_MAIN(TestActions)
#include "tst_actions.moc"

// Pages whose body is made after they are on the window (a later step, a list that loads, rows
// that come from the server, a dialog) take the theme's colours: the background around their
// cards is the page colour and their texts are in the text colour, in the dark theme and after
// the theme changes while the page is open. Pop-up menus, windows of their own, take the
// theme's dialog colours.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "common/bill/SessionFixtures.h"
#include "core/budget/BudgetManagePresenter.h"
#include "core/cycle/PlanStore.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "database/AssetDao.h"
#include "database/BookDao.h"
#include "database/CardDao.h"
#include "database/CategoryDao.h"
#include "database/InstallmentDao.h"
#include "database/TableAccess.h"
#include "fakeserver/AccountSettingsHandlers.h"
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/DebtCardHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/account/AccountInfoPage.h"
#include "ui/account/loginrecord/LoginRecordManagePage.h"
#include "ui/asset/detail/AssetDetailPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/bill/BillChips.h"
#include "ui/bill/SubmitBillPage.h"
#include "ui/book/BookDetailPage.h"
#include "ui/budget/BudgetManagePage.h"
#include "ui/card/CardItemWidget.h"
#include "ui/card/list/CardManage.h"
#include "ui/card/list/CardManagePresenterImpl.h"
#include "ui/card/submit/CardSubmit.h"
#include "ui/category/CategorySubmitPage.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/currency/CurrencyConvertDialog.h"
#include "ui/cycle/InstallmentListPage.h"
#include "ui/cycle/InstallmentSubmitPage.h"
#include "ui/cycle/RepeatTaskTabPage.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/refund/RefundSubmitPage.h"
#include "ui/search/SearchPage.h"
#include "ui/settings/SettingsPage.h"
#include "ui/stat/CategoryStatPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/picker/DatePickerWidget.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QWidgetAction>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

namespace {
using Role = std::function<QColor(const Theme &)>;

QColor canvas(const Theme &t)
{
    return t.canvasColor;
}
QColor divider(const Theme &t)
{
    return t.dividerColor;
}
QColor text(const Theme &t)
{
    return t.textMain;
}
QColor hint(const Theme &t)
{
    return t.hintColor;
}
QColor barText(const Theme &t)
{
    return t.toolbarText.color;
}
QColor card(const Theme &t)
{
    return t.cardColor;
}
QColor subtitle(const Theme &t)
{
    return t.textSubtitle;
}

// A widget as a check finds it: looked up again at each check, since a page may make its body
// again as its data arrives. Null when it is not (or no longer) there.
using Find = std::function<QWidget *()>;

// What a row checks on the window: areas filled in a colour of the theme (the page colour
// around the cards, divider lines), and texts drawn in one.
struct Opened {
    // Measured when they are checked: the page may still be laying itself out when it opens.
    // Empty when the widget measured is gone.
    QList<std::pair<std::function<QRect()>, Role>> areas;
    QList<std::pair<Find, Role>> texts;
};

// That very widget, for as long as it lives.
Find held(QWidget *w)
{
    return [p = QPointer<QWidget>(w)] { return p.data(); };
}

QRect inWindow(QWidget *w, const QRect &r)
{
    return QRect(w->mapTo(w->window(), r.topLeft()), r.size());
}

// A part of a widget, in the window; empty when the widget is gone.
std::function<QRect()> partOf(Find find, std::function<QRect(QWidget *)> part)
{
    return [find = std::move(find), part = std::move(part)] {
        QWidget *w = find();
        return w ? inWindow(w, part(w)) : QRect();
    };
}

// The viewport of a scrolling body.
Find viewportOf(QScrollArea *scroll)
{
    return [p = QPointer<QScrollArea>(scroll)]() -> QWidget * { return p ? p->viewport() : nullptr; };
}

// The 8 px down the left edge of a scrolling body: the page colour beside its 12 px inset cards.
std::function<QRect()> leftEdge(QScrollArea *scroll)
{
    return partOf(viewportOf(scroll), [](QWidget *v) { return QRect(2, 0, 8, v->height()); });
}

// The 8 px above the bottom of a scrolling body.
std::function<QRect()> bottomEdge(QScrollArea *scroll)
{
    return partOf(viewportOf(scroll), [](QWidget *v) { return QRect(0, v->height() - 10, v->width() - 12, 8); });
}

// Inside a chip's rounded end, beside its text.
std::function<QRect()> chipFill(Find chip)
{
    return partOf(std::move(chip), [](QWidget *c) { return QRect(6, c->height() / 2 - 3, 4, 6); });
}

// A colour with alpha as it shows over an opaque background.
QColor over(const QColor &c, const QColor &background)
{
    const qreal a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a + background.redF() * (1 - a),
                            c.greenF() * a + background.greenF() * (1 - a),
                            c.blueF() * a + background.blueF() * (1 - a));
}

int distance(const QColor &a, const QColor &b)
{
    return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}

// The strongest ink in a part of a picture: the pixel furthest from the background.
QColor inkOf(const QImage &shot, const QRect &r, const QColor &background)
{
    QColor ink = background;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (distance(shot.pixelColor(x, y), background) > distance(ink, background))
                ink = shot.pixelColor(x, y);
    return ink;
}

// A strip of the left padding of a widget, clear of its contents.
std::function<QRect()> leftPadding(Find w, int bottomInset = 0)
{
    return partOf(std::move(w), [bottomInset](QWidget *v) { return QRect(2, 0, 8, v->height() - bottomInset); });
}

// The widget's bottom pixel row.
std::function<QRect()> bottomLine(Find w)
{
    return partOf(std::move(w), [](QWidget *v) { return QRect(0, v->height() - 1, v->width(), 1); });
}

template <typename T> T *shownChild(QWidget *in, const QString &name)
{
    for (T *w : in->findChildren<T *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

QLabel *labelWithText(QWidget *in, const QString &text)
{
    for (QLabel *l : in->findChildren<QLabel *>())
        if (l->text() == text && l->isVisible())
            return l;
    return nullptr;
}

// The shown label of that text within a widget.
Find labelOf(QWidget *in, const QString &text)
{
    return [p = QPointer<QWidget>(in), text]() -> QWidget * { return p ? labelWithText(p, text) : nullptr; };
}

// The shown descendant of that name (and type) within a widget.
template <typename T = QWidget> Find named(QWidget *in, const QString &name)
{
    return [p = QPointer<QWidget>(in), name]() -> QWidget * { return p ? shownChild<T>(p, name) : nullptr; };
}

Installment storedPlan(qint64 id, const char *name)
{
    Installment p = Installment::newInstance();
    p.dataId = id;
    p.packId = id;
    p.userid = QStringLiteral("u1");
    p.name = QString::fromUtf8(name);
    p.assetid = 4;
    p.totalMoney = 1200;
    p.money = 600;
    p.totalCount = 12;
    p.count = 6;
    p.status = 1;
    p.createInSec = 100 + id;
    p.startInSec = 100 + id;
    return p;
}
} // namespace

class TestPageTheme : public QObject {
    Q_OBJECT
    nettest::Env env;
    AccountSettingsHandlers *accounts = nullptr;
    AssetHandlers *assets = nullptr;
    DebtCardHandlers *cards = nullptr;

    // Where the window is not in the theme: a pixel of an area not in its colour, or a text whose
    // strongest ink (the pixel furthest from the text's background) is not its colour laid over
    // that background, or an area or text no longer on the window. Empty when all are right.
    static QString themeMismatch(const Opened &o, const char *when)
    {
        const Theme &t = AppTheme::current();
        const QImage shot = window()->grab().toImage();
        const QString at = QLatin1String(when);
        for (int i = 0; i < o.areas.size(); ++i) {
            const auto &[measure, role] = o.areas[i];
            const QRect area = measure();
            if (area.isEmpty() || !shot.rect().contains(area))
                return QStringLiteral("%1: area %2 is gone or outside the window").arg(at).arg(i);
            const QColor want = role(t);
            for (int y = area.top(); y <= area.bottom(); y += 2)
                for (int x = area.left(); x <= area.right(); x += 2)
                    if (shot.pixelColor(x, y) != want)
                        return QStringLiteral("%1: (%2,%3) is %4, not %5")
                            .arg(at)
                            .arg(x)
                            .arg(y)
                            .arg(shot.pixelColor(x, y).name(), want.name());
        }
        for (int i = 0; i < o.texts.size(); ++i) {
            const auto &[find, role] = o.texts[i];
            QWidget *label = find();
            if (!label || !label->isVisible())
                return QStringLiteral("%1: text %2 is not on the window").arg(at).arg(i);
            const QRect r = inWindow(label, label->rect());
            const QColor background = shot.pixelColor(r.topLeft());
            const QColor ink = inkOf(shot, r, background);
            const QColor want = over(role(t), background);
            if (distance(ink, want) > 24)
                return QStringLiteral("%1: \"%2\" is drawn in %3, not %4")
                    .arg(at, label->property("text").toString(), ink.name(), want.name());
        }
        return {};
    }

    static void expectTheme(const Opened &o, const char *when)
    {
        QString mismatch;
        QTRY_VERIFY2((mismatch = themeMismatch(o, when)).isEmpty(), qPrintable(mismatch));
    }

    Opened openAccount()
    {
        auto *page = new AccountInfoPage;
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(page->isReady()); }();
        auto *scroll = page->findChild<QScrollArea *>();
        return {{{leftEdge(scroll), canvas}, {bottomEdge(scroll), canvas}},
                {{named(page, QStringLiteral("deleteAction")), barText}}};
    }

    Opened openLoginDevices()
    {
        accounts->records[QStringLiteral("u1")] =
            json::array({AccountSettingsHandlers::record(1, "平板", QStringLiteral("pad-1"), false),
                         AccountSettingsHandlers::record(2, "手机", QStringLiteral("phone-1"), true)});
        auto *page = new LoginRecordManagePage;
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(!page->records().value_or(QList<LoginRecord>()).isEmpty()); }();
        auto *scroll = page->findChild<QScrollArea *>();
        return {{{leftEdge(scroll), canvas}, {bottomEdge(scroll), canvas}},
                {{named(page, QStringLiteral("aboutAction")), barText}}};
    }

    // The third step of a new plan: the gaps between its groups and the space below, and the
    // interest and remainder choices at the ends of their rows.
    Opened openInstallmentAmounts()
    {
        auto *page = new InstallmentSubmitPage;
        base::gotoPage(window(), page);
        auto *s0 = qobject_cast<InstallmentSubmitPage0 *>(page->stepPage());
        s0->nameField()->insert(QStringLiteral("买手机"));
        s0->setAsset(*AssetDao().findById(qint64(4)));
        s0->setStart(QDateTime(QDate::currentDate().addMonths(-2), QTime(10, 0)));
        QTest::mouseClick(s0->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        [&] { QTRY_VERIFY(qobject_cast<InstallmentSubmitPage1 *>(page->stepPage())); }();
        auto *s1 = qobject_cast<InstallmentSubmitPage1 *>(page->stepPage());
        s1->setCategory(*CategoryDao().findById(QVariant(qint64(103))));
        QTest::mouseClick(s1->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        [&] { QTRY_VERIFY(qobject_cast<InstallmentSubmitPage2 *>(page->stepPage())); }();
        auto *s2 = qobject_cast<InstallmentSubmitPage2 *>(page->stepPage());
        QTest::keyClicks(s2->totalField(), QStringLiteral("1200"));
        QTest::keyClicks(s2->countField(), QStringLiteral("12"));
        QTest::keyClicks(s2->feeField(), QStringLiteral("120"));
        // The value at the end of a choice row.
        auto choice = [s2](const QString &row) -> Find {
            return [step = QPointer<QWidget>(s2), row]() -> QWidget * {
                QWidget *r = step ? shownChild<QWidget>(step, row) : nullptr;
                return r ? r->findChild<QLabel *>(QStringLiteral("value")) : nullptr;
            };
        };
        // The line under the total's row.
        auto underTotal = [](QWidget *step) {
            QWidget *totalRow = static_cast<InstallmentSubmitPage2 *>(step)->totalField()->parentWidget();
            return QRect(0, totalRow->geometry().bottom() + 1, totalRow->width(), 1);
        };
        return {{{leftPadding(held(s2->findChild<QLabel *>(QStringLiteral("moneyTips")))), canvas},
                 {bottomEdge(page->findChild<QScrollArea *>()), canvas},
                 {partOf(held(s2), underTotal), divider}},
                {{choice(QStringLiteral("feeTypeRow")), text}, {choice(QStringLiteral("leftTypeRow")), text}}};
    }

    // The settings list once a switch is turned.
    Opened openSettings()
    {
        auto *page = new SettingsPage;
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(page->isLoaded() && !page->version().isEmpty()); }();
        // A switch turned: the list is made again on the page that is shown.
        page->toggleQuickOpen();
        return {{{leftEdge(page->findChild<QScrollArea *>()), canvas}}, {}};
    }

    // A shared book's page: the members' names load from the server after the page is open.
    Opened openBookMembers()
    {
        env.server.members()["7"] = json::array({"u1", "u2"});
        auto *page = new BookDetailPage(std::make_shared<Book>(*BookDao().findById(QVariant(qint64(7)))));
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(shownChild<QWidget>(page, QStringLiteral("member_u2"))); }();
        Find name = [member = named(page, QStringLiteral("member_u2"))]() -> QWidget * {
            QWidget *m = member();
            QLabel *found = nullptr;
            if (m)
                for (QLabel *l : m->findChildren<QLabel *>())
                    if (l->objectName() != QLatin1String("memberRole") && !l->text().isEmpty())
                        found = l;
            return found;
        };
        return {{}, {{name, text}}};
    }

    // The conversion dialog over the window: its title, a row name and its hint.
    Opened openConversionDialog()
    {
        Asset usdAccount;
        usdAccount.setCurrency(QStringLiteral("USD"));
        Overlay *overlay = CurrencyConvertDialog::show(
            window(), 0, usdAccount,
            CurrencyValues::fromNonTransfer(QStringLiteral("AUD"), &usdAccount, 100.0, 2.0, 0), {});
        QWidget *dialog = overlay->content();
        Opened o;
        for (QLabel *l : dialog->findChildren<QLabel *>()) {
            if (l->text() == S::currency_convert_title() || l->text() == S::amount())
                o.texts << std::pair<Find, Role>(held(l), text);
            if (l->text() == S::currency_convert_tips())
                o.texts << std::pair<Find, Role>(held(l), hint);
        }
        return o;
    }

    // The month's budgets: the card titles, a category's name and limit, the whole budget's line.
    Opened openBudgets()
    {
        const QDate today = QDate::currentDate();
        TableAccess::rawExec(QStringLiteral("DELETE FROM user_budget"), {});
        const QString budget =
            QStringLiteral("INSERT INTO user_budget (budgetid,userid,bookid,type,typeinfo,flag,cateid,"
                           "money,createtime,sort) VALUES (?,'u1',7,1,?,?,?,?,0,0)");
        const QString month = QStringLiteral("%1,%2").arg(today.year()).arg(today.month());
        TableAccess::rawExec(budget, {qint64(1), month, qint64(1), QVariant(), 3000.0});
        TableAccess::rawExec(budget, {qint64(2), month, qint64(2), qint64(101), 800.0});
        DateFilter filter;
        filter.setMonthFilter(today.year(), today.month(), false);
        functions::recordExpire(BudgetManagePresenterImpl::refreshKey(filter));
        auto *page = new BudgetManagePage(today.year(), today.month());
        base::gotoPage(window(), page);
        [&] {
            QTRY_VERIFY(page->isLoaded() && page->findChild<QWidget *>(QStringLiteral("budgetCategoryRow")));
        }();
        return {{},
                {{labelOf(page, S::budget_total()), text},
                 {labelOf(page, S::budget_category()), text},
                 {named<QLabel>(page, QStringLiteral("budgetCategoryName")), text},
                 {named<QLabel>(page, QStringLiteral("budgetCategoryLimit")), hint},
                 {named<QLabel>(page, QStringLiteral("budgetFullText")), hint}}};
    }

    // A new card: the boxes of its fields, a field's name and underline.
    Opened openCardEditor()
    {
        auto *page = new CardSubmit(std::nullopt);
        base::gotoPage(window(), page);
        auto *number = page->findChild<QWidget *>(QStringLiteral("cardNumber"));
        QWidget *box = number->parentWidget();
        return {{{leftPadding(held(box)), card}, {bottomLine(held(number)), divider}},
                {{labelOf(page, QStringLiteral("卡号")), hint}}};
    }

    // A new category: the row of its name.
    Opened openCategoryEditor()
    {
        CategorySubmitArgs args;
        args.bookId = 7;
        auto *page = CategorySubmitPage::open(window(), args);
        auto *row = page->findChild<QWidget *>(QStringLiteral("nameRow"));
        return {{{leftPadding(held(row)), card}}, {{labelOf(row, QStringLiteral("分类名称")), text}}};
    }

    // The bill search: the bar of its date and filter entries.
    Opened openSearch()
    {
        auto *page = new SearchPage;
        base::gotoPage(window(), page);
        Find entries = named(page, QStringLiteral("searchPanelEntries"));
        return {{{leftPadding(entries, 1), card}, {bottomLine(entries), divider}}, {}};
    }

    // The card notebook in sort mode after a drag: the strip of type chips, a chip that is not
    // chosen, and the bar that saves the order.
    Opened openCards()
    {
        CardDao().deleteAll();
        KV::removeUser(CardManagePresenterImpl::refreshKey());
        cards->cards =
            json::array({DebtCardHandlers::card(11, "u1", 0, "6222000011112222", "招商银行", "", "", 0),
                         DebtCardHandlers::card(12, "u1", 1, "4000123412341234", "工商银行", "", "", 1),
                         DebtCardHandlers::card(13, "u1", 0, "6217000011112222", "建设银行", "", "", 2)});
        auto *page = new CardManage;
        QSignalSpy delivered(page, &CardManage::listDelivered);
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(delivered.size() >= 2); }();
        // The first-time sort guide, which comes a moment after the list.
        [&] { QTRY_VERIFY(window()->topOverlay()); }();
        closeOverlays();
        QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("cardSortAction")), Qt::LeftButton);
        CardListView *list = page->listView();
        [&] { QTRY_VERIFY(list && list->isVisible()); }();
        const QPoint from = card_item::handleRect(list->rowRect(0)).center();
        const QPoint to(from.x(), list->rowRect(2).bottom() + 2);
        QTest::mousePress(list, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), list->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &move);
        QTest::mouseRelease(list, Qt::LeftButton, {}, to);
        [&] { QTRY_VERIFY(page->orderChanged()); }();
        // The page is made again on each step; the earlier ones wait for deletion, hidden.
        Find strip = named(page, QStringLiteral("cardTypeBar"));
        Find bar = named(page, QStringLiteral("cardSaveBar"));
        Find chip = [p = QPointer<QWidget>(page)]() -> QWidget * {
            if (p)
                for (KitButton *b : p->findChildren<KitButton *>(QStringLiteral("cardTypeChip")))
                    if (b->isVisible() && b->text().startsWith(QStringLiteral("储蓄卡")))
                        return b;
            return nullptr;
        };
        return {{{leftPadding(strip, 1), card}, {bottomLine(strip), divider}, {chipFill(chip), card},
                 {leftPadding(bar), card}},
                {{chip, text}}};
    }

    // The card notebook without cards.
    Opened openNoCards()
    {
        CardDao().deleteAll();
        KV::removeUser(CardManagePresenterImpl::refreshKey());
        cards->cards = json::array();
        auto *page = new CardManage;
        base::gotoPage(window(), page);
        Find empty = named<QLabel>(page, QStringLiteral("cardEmptyHint"));
        [&] { QTRY_VERIFY(empty()); }();
        return {{}, {{empty, hint}}};
    }

    // A category's statistics: a month chip that is not chosen.
    Opened openCategoryMonths()
    {
        auto *page = new CategoryStatPage(*CategoryDao().findById(QVariant(qint64(101))));
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(page->isReady()); }();
        // The third chip: neither the current year nor its current month (the one chosen).
        Find chip = [slider = named(page, QStringLiteral("categoryMonthSlider"))]() -> QWidget * {
            QWidget *s = slider();
            if (!s)
                return nullptr;
            QList<KitButton *> chips;
            for (KitButton *b : s->findChildren<KitButton *>())
                if (b->isVisible())
                    chips << b;
            std::sort(chips.begin(), chips.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
            return chips.value(2);
        };
        return {{{chipFill(chip), canvas}}, {{chip, text}}};
    }

    // Four installment plans: the round sort button over the list.
    Opened openPlans()
    {
        TableAccess::rawExec(QStringLiteral("DELETE FROM user_installment"), {});
        InstallmentDao().saveAll(QList<Installment>{storedPlan(21, "甲"), storedPlan(22, "乙"),
                                                    storedPlan(23, "丙"), storedPlan(24, "丁")});
        functions::recordExpire(plan_store::kInstallmentStamp);
        auto *page = new RepeatTaskTabPage(0);
        base::gotoPage(window(), page);
        QAbstractButton *sort = page->installmentList()->sortButton();
        [&] { QTRY_VERIFY(sort->isVisible()); }();
        // Inside the circle, left of the icon.
        return {{{partOf(held(sort), [](QWidget *) { return QRect(6, 19, 4, 6); }), card}}, {}};
    }

    // A new spend: the type page under the category grid, and the hint of the coupon line.
    Opened openBillEditor()
    {
        SubmitBillPage *page = openEditor();
        auto *pages = page->findChild<QStackedWidget *>(QStringLiteral("billTypePages"));
        QTest::mouseClick(page->couponChip(), Qt::LeftButton);
        pressKeys(page, "100");
        [&] { QTRY_VERIFY(page->feeHintLabel()->isVisible()); }();
        Find grid = [p = QPointer<QStackedWidget>(pages)]() -> QWidget * { return p ? p->currentWidget() : nullptr; };
        return {{{partOf(grid, [](QWidget *g) { return QRect(2, g->height() - 12, g->width() - 16, 8); }), card}},
                {{held(page->feeHintLabel()), subtitle}}};
    }

    // A new transfer: its amount is in the main text colour.
    Opened openTransferEditor()
    {
        SubmitBillPage *page = openEditor();
        QTest::mouseClick(page->tabs(), Qt::LeftButton, {}, page->tabs()->tabRect(2).center());
        pressKeys(page, "100");
        return {{}, {{held(page->moneyLabel()), text}}};
    }

    // A stored spend's preview sheet: the body around its rows, its title, a row's name and value.
    Opened openBillPreview()
    {
        Bill b = spendBill(190000000000000001, 25);
        b.assetid = 1;
        b.remark = QStringLiteral("午饭");
        BillPreviewSheet *sheet = BillPreviewSheet::show(window(), b);
        Find body = named(sheet, QStringLiteral("previewBody"));
        Find remarkRow = [s = QPointer<QWidget>(sheet)]() -> QWidget * {
            if (s)
                for (QWidget *row : s->findChildren<QWidget *>(QStringLiteral("previewRow")))
                    if (row->accessibleName() == S::remark() && row->isVisible())
                        return row;
            return nullptr;
        };
        auto labelIn = [](Find in, const QString &text) -> Find {
            return [in, text]() -> QWidget * {
                QWidget *w = in();
                return w ? labelWithText(w, text) : nullptr;
            };
        };
        [&] { QTRY_VERIFY(body() && remarkRow()); }();
        return {{{partOf(body, [](QWidget *w) { return QRect(2, 0, 8, w->height() - 4); }), card}},
                {{labelOf(sheet, S::bill_preview_title()), text},
                 {labelIn(remarkRow, S::remark()), text},
                 {labelIn(remarkRow, QStringLiteral("午饭")), subtitle}}};
    }

    // A refund of a spend: the group title, the account row's box, names and values.
    Opened openRefund()
    {
        Bill source = spendBill(190000000000000002, 100);
        source.assetid = 1;
        auto *page = new RefundSubmitPage(source, std::nullopt);
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(page->account()); }();
        auto *account = page->findChild<QLabel *>(QStringLiteral("refundAccount"));
        QWidget *row = account->parentWidget();
        return {{{leftPadding(held(row)), card}},
                {{labelOf(page, S::refund_info()), hint},
                 {labelOf(row, S::refund_account()), text},
                 {labelOf(row, S::refund_account_hint()), hint},
                 {held(account), text},
                 {named<QLabel>(page, QStringLiteral("refundTime")), text}}};
    }

    // The refund's time picker: the week day names' row, the cancel button and a quick day.
    Opened openDatePicker()
    {
        Bill source = spendBill(190000000000000003, 100);
        source.assetid = 1;
        source.time = QDateTime::currentSecsSinceEpoch() - 3 * 86400;
        auto *page = new RefundSubmitPage(source, std::nullopt);
        base::gotoPage(window(), page);
        QWidget *timeRow = page->findChild<QLabel *>(QStringLiteral("refundTime"))->parentWidget();
        QTest::mouseClick(timeRow, Qt::LeftButton);
        DatePickerWidget *picker = nullptr;
        [&] { QTRY_VERIFY((picker = window()->findChild<DatePickerWidget *>()) && picker->isVisible()); }();
        if (QTest::currentTestFailed())
            return {};
        auto *calendar = picker->findChild<QWidget *>(QStringLiteral("pickerCalendar"));
        auto *yesterday = picker->findChild<KitButton *>(QStringLiteral("quickYesterday"));
        [&] { QVERIFY(calendar && yesterday); }();
        if (QTest::currentTestFailed())
            return {};
        auto *view = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
        // The first cell of the week day names' row, left of its letter.
        auto dayNames = partOf(held(view), [](QWidget *) { return QRect(3, 3, 4, 8); });
        return {{{dayNames, card}, {chipFill(held(yesterday)), canvas}},
                {{named(picker, QStringLiteral("pickerCancel")), hint}, {held(yesterday), text}}};
    }

    // The desktop home of a month without bills: its hint (high enough that the floating
    // buttons stay below it).
    Opened openDesktopHome()
    {
        resizeWindow(1280, 1000);
        auto *page = new HomePageForPC;
        base::gotoPage(window(), page);
        Find empty = labelOf(page, S::main_bill_empty_title());
        [&] { QTRY_VERIFY(empty()); }();
        return {{}, {{empty, hint}}};
    }

    // A book's page and the invitation code sheet its invite row opens: the hint under the code.
    Opened openBookInvitation()
    {
        auto *page = new BookDetailPage(std::make_shared<Book>(*BookDao().findById(QVariant(qint64(7)))));
        base::gotoPage(window(), page);
        QWidget *invite = nullptr;
        [&] { QTRY_VERIFY((invite = shownChild<QWidget>(page, QStringLiteral("inviteRow"))) != nullptr); }();
        if (QTest::currentTestFailed())
            return {};
        QTest::mouseClick(invite, Qt::LeftButton);
        Find tips = labelOf(window(), S::book_member_invite_code_tips());
        [&] { QTRY_VERIFY(tips()); }();
        return {{}, {{tips, hint}}};
    }

    // An account with a spend and an income this month: its detail page, and a tap on the
    // month's header, which opens the in and out details.
    void tapInOutHeader()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        auto bill = [now](qint64 id, qint64 type, double money) {
            json b = json::object();
            b["id"] = id;
            b["userid"] = "u1";
            b["bookid"] = 7;
            b["type"] = type;
            b["money"] = money;
            b["time"] = now;
            b["createtime"] = now;
            b["updatetime"] = now;
            b["status"] = 1;
            b["assetid"] = 1;
            b["fromid"] = -1;
            b["targetid"] = -1;
            b["cateid"] = type == 0 ? 101 : 201;
            return b;
        };
        assets->assets = json::array({AssetHandlers::asset(1, "现金", 500, "u1")});
        assets->bills = json::array({bill(180000000000000001, 0, 20), bill(180000000000000002, 1, 100)});
        KV::removeUser(QStringLiteral("time_last_refresh_asset_detail_1"));
        auto *page = new CommonAssetDetailPage(*AssetDao().findById(1));
        QSignalSpy loaded(page, &AbsAssetDetailPage::loaded);
        base::gotoPage(window(), page);
        QVERIFY(loaded.wait(3000));
        BillListView *view = page->listView();
        const BillListModel *m = view->model();
        int header = -1;
        for (int i = 0; i < m->size() && header < 0; ++i)
            if (m->row(i).kind == BillListRow::Header && m->row(i).group)
                header = i;
        QVERIFY(header >= 0);
        QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, QPoint(40, view->rowTop(header) + 30));
    }

    // Where a menu is not in the theme. Beside each entry the menu's own colour, the dialog
    // colour; each entry's text in the main text colour, or, when it cannot be chosen, the
    // subtitle colour; a title in the main colour. Empty when all are right.
    static QString menuMismatch(QMenu *menu, const char *when)
    {
        const QString at = QLatin1String(when);
        if (!menu)
            return QStringLiteral("%1: the menu is gone").arg(at);
        const Theme &t = AppTheme::current();
        const QImage shot = menu->grab().toImage();
        int entries = 0;
        for (QAction *a : menu->actions()) {
            // The current sort column's arrow is in the accent colour.
            if (a->isSeparator() || qobject_cast<QWidgetAction *>(a) || !a->icon().isNull())
                continue;
            ++entries;
            const QRect r = menu->actionGeometry(a);
            const QRect beside(r.right() - 8, r.top() + 2, 4, r.height() - 4);
            for (int y = beside.top(); y <= beside.bottom(); ++y)
                for (int x = beside.left(); x <= beside.right(); ++x)
                    if (shot.pixelColor(x, y) != t.dialogBackground)
                        return QStringLiteral("%1: beside \"%2\" (%3,%4) is %5, not %6")
                            .arg(at, a->text())
                            .arg(x)
                            .arg(y)
                            .arg(shot.pixelColor(x, y).name(), t.dialogBackground.name());
            const QColor want = a->isEnabled() ? t.textMain : t.textSubtitle;
            const QColor ink = inkOf(shot, r, t.dialogBackground);
            if (distance(ink, want) > 24)
                return QStringLiteral("%1: \"%2\" is drawn in %3, not %4").arg(at, a->text(), ink.name(), want.name());
        }
        if (entries == 0)
            return QStringLiteral("%1: the menu has no entries").arg(at);
        if (QLabel *title = labelWithText(menu, S::installment_sort_title())) {
            const QColor ink = inkOf(shot, QRect(title->mapTo(menu, QPoint()), title->size()), t.dialogBackground);
            if (distance(ink, t.textMain) > 24)
                return QStringLiteral("%1: the title is drawn in %2").arg(at, ink.name());
        }
        return {};
    }

    static void expectMenuTheme(const QPointer<QMenu> &menu, const char *when)
    {
        QString mismatch;
        QTRY_VERIFY2((mismatch = menuMismatch(menu, when)).isEmpty(), qPrintable(mismatch));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpTestUser(env));
        accounts = new AccountSettingsHandlers(env.server);
        accounts->attach();
        assets = new AssetHandlers(env.server);
        assets->attach();
        cards = new DebtCardHandlers(env.server, *assets);
        cards->attach();
        json member = json::object();
        member["id"] = "u2";
        member["name"] = "乙";
        env.server.addUser(member, QStringLiteral("u2@example.com"), QStringLiteral("123456"));
    }

    void init()
    {
        seedData();
        showThemed(400, 800, true);
    }

    void cleanup()
    {
        closeOverlays();
        while (window()->popPage()) {
        }
        shots::setTheme(false);
        QVERIFY(env.waitForOpenRequests());
    }

    void bodiesFollowTheTheme_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *page : {"account",         "login devices", "installment amounts",
                                 "settings",        "book members",  "conversion dialog",
                                 "budgets",         "card editor",   "category editor",
                                 "search",          "cards",         "no cards",
                                 "category months", "plans",         "bill editor",
                                 "transfer editor", "bill preview",  "refund",
                                 "date picker",     "desktop home",  "book invitation"})
            QTest::newRow(page) << QString::fromLatin1(page);
    }
    void bodiesFollowTheTheme()
    {
        QFETCH(QString, page);
        Opened o;
        if (page == QLatin1String("account"))
            o = openAccount();
        else if (page == QLatin1String("login devices"))
            o = openLoginDevices();
        else if (page == QLatin1String("installment amounts"))
            o = openInstallmentAmounts();
        else if (page == QLatin1String("settings"))
            o = openSettings();
        else if (page == QLatin1String("book members"))
            o = openBookMembers();
        else if (page == QLatin1String("conversion dialog"))
            o = openConversionDialog();
        else if (page == QLatin1String("budgets"))
            o = openBudgets();
        else if (page == QLatin1String("card editor"))
            o = openCardEditor();
        else if (page == QLatin1String("category editor"))
            o = openCategoryEditor();
        else if (page == QLatin1String("search"))
            o = openSearch();
        else if (page == QLatin1String("cards"))
            o = openCards();
        else if (page == QLatin1String("no cards"))
            o = openNoCards();
        else if (page == QLatin1String("category months"))
            o = openCategoryMonths();
        else if (page == QLatin1String("plans"))
            o = openPlans();
        else if (page == QLatin1String("bill editor"))
            o = openBillEditor();
        else if (page == QLatin1String("transfer editor"))
            o = openTransferEditor();
        else if (page == QLatin1String("bill preview"))
            o = openBillPreview();
        else if (page == QLatin1String("refund"))
            o = openRefund();
        else if (page == QLatin1String("date picker"))
            o = openDatePicker();
        else if (page == QLatin1String("desktop home"))
            o = openDesktopHome();
        else
            o = openBookInvitation();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!o.areas.isEmpty() || !o.texts.isEmpty());
        expectTheme(o, "dark");
        if (QTest::currentTestFailed())
            return;
        // The system switches its scheme while the page is open, and back.
        shots::setTheme(false);
        expectTheme(o, "switched to light");
        if (QTest::currentTestFailed())
            return;
        shots::setTheme(true);
        expectTheme(o, "switched back to dark");
    }

    // Pop-up menus are windows of their own, which the window's colours do not reach.
    void menusTakeTheTheme_data()
    {
        QTest::addColumn<QString>("menu");
        for (const char *menu : {"plan sort", "in and out details"})
            QTest::newRow(menu) << QString::fromLatin1(menu);
    }
    void menusTakeTheTheme()
    {
        QFETCH(QString, menu);
        if (menu == QLatin1String("plan sort")) {
            (void)openPlans();
            auto *page = qobject_cast<RepeatTaskTabPage *>(window()->topPage());
            QVERIFY(page);
            QTest::mouseClick(page->installmentList()->sortButton(), Qt::LeftButton);
        } else {
            tapInOutHeader();
        }
        if (QTest::currentTestFailed())
            return;
        QPointer<QMenu> shown;
        QTRY_VERIFY((shown = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
        auto closeMenu = qScopeGuard([shown] {
            if (shown)
                shown->close();
        });
        expectMenuTheme(shown, "dark");
        if (QTest::currentTestFailed())
            return;
        shots::setTheme(false);
        expectMenuTheme(shown, "switched to light");
        if (QTest::currentTestFailed())
            return;
        shots::setTheme(true);
        expectMenuTheme(shown, "switched back to dark");
    }
};

KELORA_WIDGET_TEST_MAIN(TestPageTheme)
#include "tst_pagetheme.moc"

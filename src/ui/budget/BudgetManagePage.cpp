/*
 * Shows and edits the budgets of one book for a month or a year. m_editor holds the period, the
 * budgets and the unsaved edits; the presenter loads and saves, and answers through onGetData and
 * onSaveFinished. Edits from the dialogs change the editor, after which rebuild recreates the
 * whole list from it; nothing is sent until startSave. Answers carry their period, and shows
 * compares it with m_bookId and the editor's filter so that a late one cannot overwrite another
 * period. Callbacks that may outlive the page hold a QPointer to it.
 */
#include "ui/budget/BudgetManagePage.h"

#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/base/textformatter/MoneyValidator.h"
#include "ui/budget/BudgetWidgets.h"
#include "ui/category/ChooseCategorySheetWidget.h"
#include "ui/common/Decorations.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/Tappable.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/stat/StatSheets.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/PullToRefresh.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A limit is an amount: at most two decimals and twelve characters, nothing a number cannot hold
// (text that reads as 0 would delete a category's budget).
kelora_dialog::TextFieldArgs moneyFieldArgs()
{
    // Used by both limit dialogs, so the full limit and a category limit accept the same input.
    kelora_dialog::TextFieldArgs args;
    args.validator = new MoneyValidator(2, 12);
    return args;
}

// A card that runs onTap when clicked.
using TapCard = Tappable<CardBox>;

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    return new StyledLabel(
        text, [](const Theme &t) { return t.titleLarge.withWeight(700); }, parent);
}

// In the hint style (the small body), at another pixel size when given.
QLabel *hintLabel(const QString &text, QWidget *parent, int size = 12)
{
    auto *l = new StyledLabel(
        text, [size](const Theme &t) { return t.bodySmall.withSize(size); }, parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

// The editor is initialised with the period first, as the title, the first rebuild and the first
// load read it from there.
BudgetManagePage::BudgetManagePage(int year, int month, QWidget *parent)
    : BasePage(parent)
    , m_editor(year, month)
    , m_presenter(this, QPointer<QObject>(this))
{
    setObjectName(QStringLiteral("budgetManagePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QPointer<BudgetManagePage> self(this);
    // The first filter is ignored; changePeriod compares nothing with it and may still ask before
    // it leaves the present period.
    m_title = new AppBarChoseMonthWidget(
        [self](const DateFilter &, const DateFilter &f) {
            if (self)
                self->changePeriod(int(f.year), int(f.month));
        },
        [self](int, int) { return self ? BudgetEditor::title(self->m_editor.filter) : QString(); }, year,
        month, QDate::currentDate().year() + 1, true, false, false, this);
    m_title->setObjectName(QStringLiteral("budgetPeriodTitle"));
    KLAppBar::Options o;
    o.titleWidget = m_title;
    o.centerTitle = true;
    // The list is made below the bar, so it is found when tapped.
    o.onTap = [self] {
        if (self)
            base::commonScrollToTop(self->m_scroll);
    };
    // Decided once, at construction. Elsewhere m_refresh stays null, which is why its later uses
    // test it first.
    if (DeviceUtils::isPCDevice() && home_hooks::isLoggedIn()) {
        m_refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [self] {
            if (!self)
                return;
            // Set before the refresh so that a press takes the refreshByUser path and starts the
            // spinner even when no budgets have arrived yet.
            self->m_userRefresh = true;
            self->doRefresh();
        });
        m_refresh->setObjectName(QStringLiteral("budgetRefreshButton"));
        o.actions << m_refresh;
    }
    QWidget *help = KLAppBar::buildHelpAction([self] {
        if (self)
            base::openWebPage(self, S::budget_guide_title(),
                              QStringLiteral("https://www.kelora.app/help/budget"));
    });
    help->setObjectName(QStringLiteral("budgetHelpButton"));
    o.actions << help;
    outer->addWidget(new KLAppBar(o, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(m_scroll);
    m_col = new QVBoxLayout(host);
    m_col->setContentsMargins(12, 0, 12, 0);
    m_col->setSpacing(0);
    m_scroll->setWidget(host);
    // Pulling runs the page's refresh (from the server once data have arrived), but not in edit
    // mode: a refresh never replaces unsaved edits, so the user would wait for nothing.
    m_indicator = KLRefreshIndicator::around(
        m_scroll, this, [this] { return refresh(); }, "budget pull", false);
    m_indicator->setObjectName(QStringLiteral("budgetRefreshIndicator"));
    new PullToRefresh(m_scroll, [self] {
        if (self && !self->m_editor.editing)
            self->m_indicator->showIfIdle();
    });
    outer->addWidget(m_indicator, 1);

    // The save bar sits outside the scrolled column, so rebuild shows or hides it without
    // recreating it and m_save stays valid throughout a save.
    m_bar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(12, 8, 12, 12);
    ProcessButton::Options so;
    so.text = S::common_save();
    so.onPressed = [self] {
        if (self)
            self->startSave();
    };
    m_save = new ProcessButton(so, m_bar);
    m_save->setObjectName(QStringLiteral("budgetSaveButton"));
    bar->addWidget(m_save);
    outer->addWidget(m_bar);
    m_bar->hide();
    rebuild();
}

void BudgetManagePage::onStart()
{
    // The first load waits 250 ms after the start. With the page as context object, the timer is
    // dropped if the page is destroyed before that.
    QTimer::singleShot(250, this, [this] { doRefresh(); });
}

void BudgetManagePage::doRefresh()
{
    async::startDetached(refresh(), "budget refresh");
}

// Records which book and user the load is for, then asks the presenter for the editor's period. It
// is run detached by doRefresh and awaited by the pull indicator.
QCoro::Task<> BudgetManagePage::refresh()
{
    // Read once, so that the request and m_bookId name the same book. Both members are set before
    // the wait because shows and startSave compare against them; -1 stands for no book.
    const Book book = BudgetManagePresenterImpl::currentBook();
    m_bookId = book.bookid.value_or(-1);
    m_userId = session_hooks::userIdOrEmpty();
    // The presenter answers through onGetData only while the page exists; nothing here touches
    // the page after the wait.
    if (m_userRefresh) {
        // The spinner belongs to this branch alone. It stops when an answer from the server
        // reaches onGetData or when loadPeriod leaves the period.
        if (m_refresh)
            m_refresh->startRefresh();
        co_await m_presenter.refreshByUser(m_editor.filter, book);
    } else {
        co_await m_presenter.refreshAuto(m_editor.filter, book);
    }
}

// Both the book and the period must match. An answer for the same month of another book is refused
// as well, since refresh has updated m_bookId by then.
bool BudgetManagePage::shows(const BudgetPeriod &period) const
{
    return period == BudgetPeriod::of(m_bookId, m_editor.filter);
}

// Takes a load's answer, which may come from the server or not. An empty set still marks the page
// as loaded, so the cards appear with what the editor holds.
void BudgetManagePage::onGetData(const std::optional<BudgetSet> &set, bool fromServer,
                                 const BudgetPeriod &period)
{
    // The answer of a period left meanwhile would replace what is shown, and its budget ids would
    // go with the next save of this period (changing the other one on the server).
    if (!shows(period))
        return;
    m_loaded = true;
    if (set) {
        m_editor.takeLoaded(*set); // unsaved edits stay
        // From the first set on, later refreshes of this period take the refreshByUser branch,
        // until loadPeriod resets the flag.
        m_userRefresh = true;
    }
    // An answer that is not from the server leaves the spinner turning.
    if (fromServer && m_refresh)
        m_refresh->stopRefresh();
    rebuild();
}

// Ends the save that startSave began. Without a set the editor is left untouched, so the edits
// stay and the user can save again.
void BudgetManagePage::onSaveFinished(const std::optional<BudgetSet> &set, const BudgetPeriod &period)
{
    // Released before the period is looked at: the save is over even if the user has moved to
    // another one, and the flag would otherwise block later saves.
    m_saving = false;
    m_save->setLoading(false);
    if (set) {
        // Saved all the same; the page shows it only when it is still on that period.
        if (shows(period))
            m_editor.takeSaved(*set);
    }
    rebuild();
}

// Empties the column and fills it again from the editor. Call it after each change to the editor's
// state, as no widget here follows the editor by itself.
void BudgetManagePage::rebuild()
{
    base::clearLayout(m_col);
    m_bar->setVisible(m_editor.editing);
    // A refresh would replace the unsaved edits.
    if (m_refresh)
        m_refresh->setEnabled(!m_editor.editing);
    QWidget *host = m_col->parentWidget();
    // Before the first answer the column stays blank, so that "not set" is not shown for budgets
    // that are still loading.
    if (!m_loaded) {
        m_col->addStretch(1);
        return;
    }
    m_col->addWidget(buildFullBudget(host));
    m_col->addWidget(buildCategoryTitle(host));
    // Category rows need a full budget: without one they are left out even if the set contains
    // some. buildCategoryTitle uses the same condition for its corners, so the two must change
    // together.
    if (m_editor.set.fullBudget) {
        const auto &cates = m_editor.set.cateBudgets;
        QPointer<BudgetManagePage> self(this);
        for (int i = 0; i < cates.size(); ++i) {
            // The row at size - 1 is told that it is the last, which rounds its lower corners; of
            // three rows that is index 2.
            m_col->addWidget(new BudgetCategoryWidget(
                cates[i], true, i == cates.size() - 1,
                [self](const std::shared_ptr<UserBudget> &b) {
                    if (self)
                        self->deleteBudget(b);
                },
                [self](const std::shared_ptr<UserBudget> &b, const Category &c, double old) {
                    if (self)
                        self->inputCategoryLimit(b, c, old);
                },
                [self](const std::shared_ptr<UserBudget> &b) {
                    if (!self)
                        return;
                    // The bills are listed for the period on screen. A category without a name
                    // falls back to the general list title.
                    base::showSheet(self, new BillListByCategorySheet(
                                              b->category && b->category->name ? *b->category->name : S::bill_list_title(),
                                              self->m_editor.filter, nullptr,
                                              BudgetManagePresenterImpl::currentBook().config, b->category, true));
                },
                host));
        }
    }
    m_col->addWidget(buildTips(host));
    m_col->addStretch(1);
}

// Builds the card for the whole budget, which opens the limit dialog when clicked. The spent part
// of the text is added only for an amount above 0: a limit of 500 with nothing spent shows the
// limit alone.
QWidget *BudgetManagePage::buildFullBudget(QWidget *parent)
{
    const BudgetSet &set = m_editor.set;
    const double total = set.fullBudget ? set.fullBudget->money.value_or(0) : 0;
    const double used = BudgetEditor::usedOfFull(set);
    QString text = S::budget_not_set();
    if (set.fullBudget) {
        text = S::budget_total_prefix() + QLatin1Char(':') + date_utils::formatMoney(total);
        if (used > 0)
            text += QStringLiteral(" | ") + S::budget_total_spend_prefix() + QLatin1Char(':') + date_utils::formatMoney(used);
    }
    QPointer<BudgetManagePage> self(this);
    auto *wrap = new QWidget(parent);
    auto *wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(0, 12, 0, 0);
    auto *card = new TapCard([self] {
        if (self)
            self->inputFullBudgetLimit();
    }, wrap);
    card->setObjectName(QStringLiteral("budgetFullCard"));
    wl->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    auto *col = new QVBoxLayout;
    col->addWidget(titleLabel(S::budget_total(), card));
    auto *hint = hintLabel(text, card);
    hint->setObjectName(QStringLiteral("budgetFullText"));
    col->addWidget(hint);
    row->addLayout(col, 1);
    // Without a full budget the ring gets 0 of 0, whatever usedOfFull has returned.
    row->addWidget(new BudgetCircleProgressWidget(set.fullBudget ? used : 0, total, 68, 6, QString(), QString(), card));
    return wrap;
}

QWidget *BudgetManagePage::buildCategoryTitle(QWidget *parent)
{
    QPointer<BudgetManagePage> self(this);
    auto *wrap = new QWidget(parent);
    auto *wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(0, 12, 0, 0);
    auto *card = new TapCard([self] {
        if (self)
            self->chooseCategory();
    }, wrap);
    card->setObjectName(QStringLiteral("budgetCategoryTitle"));
    // True when rebuild will put category rows directly under this card; the corners are chosen to
    // suit.
    const bool rows = m_editor.set.fullBudget && !m_editor.set.cateBudgets.isEmpty();
    card->setCorners(base::buildRoundCorner(rows));
    wl->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    auto *col = new QVBoxLayout;
    col->addWidget(titleLabel(S::budget_category(), card));
    col->addWidget(hintLabel(S::budget_category_empty_tips(), card));
    row->addLayout(col, 1);
    row->addWidget(hintLabel(QStringLiteral("+"), card, 24));
    return wrap;
}

QWidget *BudgetManagePage::buildTips(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(4, 12, 4, 108);
    col->addWidget(hintLabel(S::common_tips() + QLatin1Char(':'), w));
    for (const QString &t : {S::budget_tip_1(), S::budget_tip_2(), S::budget_tip_3(), S::budget_tip_4(), S::budget_tip_5()})
        col->addWidget(hintLabel(t, w));
    return w;
}

// Opens with the present limit filled in, or 0 when none is set. The text comes back later through
// applyFullLimit.
void BudgetManagePage::inputFullBudgetLimit()
{
    const double current = m_editor.set.fullBudget ? m_editor.set.fullBudget->money.value_or(0) : 0;
    QPointer<BudgetManagePage> self(this);
    kelora_dialog::showTextFieldAlertDialog(this, S::budget_input_full_limit_title(), QString(),
                                            date_utils::formatMoney(current), [self](const QString &text) {
                                                if (self)
                                                    self->applyFullLimit(text);
                                            }, moneyFieldArgs());
}

void BudgetManagePage::applyFullLimit(const QString &text)
{
    // Redrawn only when the editor reports true; otherwise the widgets on screen stay as they are.
    if (m_editor.setFullLimit(KLMoneyFormatter::string2Double(text.trimmed(), 0)))
        rebuild();
}

// First step of adding a category budget: choose the category, then enter its limit in
// inputCategoryLimit.
void BudgetManagePage::chooseCategory()
{
    // Categories that already have a budget are excluded from the choice: with budgets on ids 3
    // and 7 the sheet is given 3 and 7 to leave out. Budgets without a category id add nothing.
    QList<qint64> ids;
    for (const auto &c : m_editor.set.cateBudgets)
        if (c->cateid)
            ids << *c->cateid;
    QPointer<BudgetManagePage> self(this);
    ChooseCategorySheetWidget::Args a;
    a.title = S::choose_category_level1();
    a.bookId = session_hooks::currentBookId().value_or(-1);
    a.type = 0;
    a.levels = 1;
    a.excludedIds = ids;
    // onSelect is needed before the sheet exists, so it shares this holder, which is filled when
    // showSheet returns. The QPointer inside turns null if the overlay is destroyed first.
    auto overlay = std::make_shared<QPointer<Overlay>>();
    a.onSelect = [self, overlay](const Category &c) {
        if (*overlay)
            (*overlay)->dismiss();
        // No budget and an old limit of 0 mark this as a new entry rather than an edit.
        if (self)
            self->inputCategoryLimit(nullptr, c, 0);
    };
    *overlay = base::showSheet(this, new ChooseCategorySheetWidget(a));
}

// Serves both adding (budget is null) and editing. budget, category and old are captured by the
// callback, so they remain available after this method has returned.
void BudgetManagePage::inputCategoryLimit(const std::shared_ptr<UserBudget> &budget, const Category &category, double old)
{
    QPointer<BudgetManagePage> self(this);
    kelora_dialog::showTextFieldAlertDialog(this, S::budget_input_category_limit_title(), QString(),
                                            date_utils::formatMoney(old),
                                            [self, budget, category, old](const QString &text) {
                                                if (self)
                                                    self->applyCategoryLimit(budget, category, old, text);
                                            }, moneyFieldArgs());
}

// Lets the editor judge the typed limit and carries out its verdict: do nothing, redraw after a
// deletion, add at once, or add after a notice.
void BudgetManagePage::applyCategoryLimit(const std::shared_ptr<UserBudget> &budget, const Category &category,
                                          double old, const QString &text)
{
    const double value = KLMoneyFormatter::string2Double(text.trimmed(), 0);
    switch (m_editor.checkCategoryLimit(budget, old, value)) {
    case BudgetEditor::CategoryStep::RefusedNew:
        return;
    // checkCategoryLimit has already changed the set here, so just the redraw is left to do.
    case BudgetEditor::CategoryStep::DeletedExisting:
        rebuild();
        return;
    case BudgetEditor::CategoryStep::TipThenAdd: {
        QPointer<BudgetManagePage> self(this);
        // The notice has no cancel button and cannot be dismissed by its barrier, because the
        // limit is added in the confirm callback; closing it another way would lose what was
        // typed.
        platform_utils::DialogReactArgs a;
        a.withCancel = false;
        a.barrierDismissible = false;
        a.confirmText = S::common_i_see();
        a.confirmCallback = [self, category, value, budget] {
            if (self)
                self->finalAddCategory(category, value, budget);
        };
        platform_utils::showDialogReact(this, S::common_tips(), S::budget_tips_total_category_over_full(), a);
        return;
    }
    case BudgetEditor::CategoryStep::Add:
        finalAddCategory(category, value, budget);
        return;
    }
}

void BudgetManagePage::finalAddCategory(const Category &category, double value,
                                        const std::shared_ptr<UserBudget> &edited)
{
    if (m_editor.finalAddCategory(category, value, edited))
        rebuild();
}

// The budget leaves the editor and the screen at once. The server hears of it with the next save,
// which passes the editor's deletedIds.
void BudgetManagePage::deleteBudget(const std::shared_ptr<UserBudget> &budget)
{
    m_editor.deleteBudget(budget);
    rebuild();
}

void BudgetManagePage::startSave()
{
    // One save at a time; onSaveFinished clears the flag.
    if (m_saving)
        return;
    if (m_userId != session_hooks::userIdOrEmpty() ||
        m_bookId != session_hooks::currentBookId().value_or(-1)) {
        // The budgets on screen were loaded for another book or session (a login, a logout or a
        // book switch since): saved now they would become the current book's. The page loads the
        // current book's budgets instead.
        loadPeriod(int(m_editor.filter.year), int(m_editor.filter.month));
        return;
    }
    // Set before the save starts: if the presenter answered without suspending, onSaveFinished
    // would run first and setting the flag afterwards would leave it stuck.
    m_saving = true;
    m_save->setLoading(true);
    async::startDetached(m_presenter.saveBudget(m_editor.set, m_editor.deletedIds, m_editor.filter), "budget save");
}

// Moves straight to the new period when nothing is unsaved. Otherwise the editor keeps its period
// until the user confirms, so declining changes nothing.
void BudgetManagePage::changePeriod(int year, int month)
{
    if (!m_editor.editing) {
        loadPeriod(year, month);
        return;
    }
    // Unsaved changes would be lost: ask first.
    QPointer<BudgetManagePage> self(this);
    platform_utils::DialogReactArgs a;
    a.confirmCallback = [self, year, month] {
        if (self)
            self->loadPeriod(year, month);
    };
    platform_utils::showDialogReact(this, S::common_tips(), QStringLiteral("预算修改尚未保存，切换后将丢失修改，是否继续？"), a);
}

// Switches without asking and gives up unsaved edits; changePeriod does the asking. startSave also
// comes here when the book or user has changed.
void BudgetManagePage::loadPeriod(int year, int month)
{
    // Must come first: the title, rebuild and the new load read the period from the editor's
    // filter.
    m_editor.changePeriod(year, month);
    // The title names the period and the chooser opens on it; its width follows the text.
    m_title->setMonth(int(m_editor.filter.year), int(m_editor.filter.month));
    // A server load under way was for the period left: its answer is dropped, so its spinner stops.
    if (m_refresh)
        m_refresh->stopRefresh();
    // The new period starts with an automatic load again, even if the user had refreshed the old
    // one.
    m_userRefresh = false;
    // Lets rebuild draw the cards from the editor at once instead of a blank column while the load
    // is under way.
    m_loaded = true;
    rebuild();
    doRefresh();
}

/*
 * Shows the home month on phones as one scrolling list, with painted header cards on top and the
 * bill rows below. Month loads go through the presenter, which hands its result to onGetData; bill
 * events instead patch the held list through the home_events helpers, and rebuild turns either
 * outcome into rows. The weekly card follows the same events but keeps its own data, so handlers
 * update it separately. Header kinds are collected in m_headers, and sizing, painting and tapping
 * each switch on the kind, so the three have to agree. Events that change the month reset it
 * before the year and month are read for the load.
 */
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"

#include "bean/Book.h"
#include "core/async/Detach.h"
#include "database/BillDao.h"
#include "database/UserBudgetDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/PageEvents.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/home_page/BudgetCards.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/home_page/weekly/WeeklyEntryWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/RefreshControls.h"
#include "utils/Clock.h"
#include "utils/logger.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

namespace home_events {
// Accepts a bill held by value or by shared pointer and returns a copy. The exact type is compared
// because canConvert alone would also let through types that merely convert. A null pointer or any
// other payload gives nullopt, which the handlers take as nothing to do.
std::optional<Bill> billOf(const QVariant &arg)
{
    if (arg.canConvert<Bill>() && arg.metaType() == QMetaType::fromType<Bill>())
        return arg.value<Bill>();
    if (arg.metaType() == QMetaType::fromType<BillPtr>()) {
        const BillPtr p = arg.value<BillPtr>();
        if (p)
            return *p;
    }
    return std::nullopt;
}

// Both ends of the span belong to the month. A bill without a time counts as time 0, the start of
// 1970, so it falls outside any present-day month; a span that does not hold exactly two values
// contains no bill.
bool inHomeMonth(const Bill &bill)
{
    const QList<qint64> span = BookConfig::getTimeRangeByDateFilter(*home_page::homeTimeProvider(),
                                                                    home_hooks::currentConfig());
    const qint64 t = bill.time.value_or(0);
    return span.size() == 2 && t >= span[0] && t <= span[1];
}

// A bill without a book id counts as belonging to the current book.
bool ofHomeBook(const Bill &bill)
{
    return !bill.bookId || *bill.bookId == home_hooks::currentBookId();
}

// Deleting a spend takes its refunds along. The spend comes first, then one row per refund that
// carries nothing but its id, so receivers can match those rows by id alone. A spend 7 with
// refunds 8 and 9 gives the rows 7, 8, 9.
QList<Bill> deletedRows(const Bill &bill)
{
    QList<Bill> rows{bill};
    if (bill.hasRefunded()) {
        for (const qint64 id : bill.extra->getRefundBillIds()) {
            Bill refund;
            refund.id = id;
            rows << refund;
        }
    }
    return rows;
}

// The stored spend of a deleted refund, when the list holds that spend.
std::optional<Bill> heldRefundSource(const AbsRangeBillList &list, const Bill &deleted)
{
    // A missing type reads as -1 and so never passes for a refund.
    if (deleted.type.value_or(-1) != 20 || !deleted.extra || !deleted.extra->refundSrcBillId)
        return std::nullopt;
    const qint64 source = *deleted.extra->refundSrcBillId;
    // Looking in the list first spares the database read when the shown month does not hold the
    // spend.
    if (std::none_of(list.billList.begin(), list.billList.end(),
                     [source](const BillPtr &b) { return b && b->id == source; }))
        return std::nullopt;
    // Read from the database and not taken from the list, since the list's copy still has the
    // figures from before the refund was deleted.
    return BillDao().findById(source, true);
}

// Usage is counted from the bills in the list, so this has to run after the list was changed.
// Budgets that were never loaded stay absent here; rebuild loads them.
void recountBudgets(MonthBillList &list)
{
    if (list.budgets)
        list.budgets = UserBudgetDao::withUsage(*list.budgets, list.dayList.billList);
}

// Returns whether the list changed, which tells the caller to rebuild. The book and month are
// checked before append, so a foreign bill never reaches the list.
bool applyAdded(MonthBillList &list, const Bill &bill)
{
    if (!ofHomeBook(bill) || !inHomeMonth(bill) || !list.append(std::make_shared<Bill>(bill)))
        return false;
    recountBudgets(list);
    return true;
}

bool applyEdited(MonthBillList &list, const Bill &bill)
{
    const auto row = std::make_shared<Bill>(bill);
    // An edit can move the bill to another book or month (it leaves) or into this month (it joins).
    const bool shown = ofHomeBook(bill) && inHomeMonth(bill);
    // A shown bill is updated in place, or appended when update finds no row for it; one no longer
    // shown is removed. With March on screen, a bill moved from March to April is removed, and one
    // moved from April to March fails update and is appended.
    if (!(shown ? list.update(row) || list.append(row) : list.remove(row)))
        return false;
    recountBudgets(list);
    return true;
}

// Returns whether the list changed. When given, source receives the refund's spend as now stored,
// or nullopt, even if the list itself stayed the same.
bool applyDeleted(MonthBillList &list, const Bill &bill, std::optional<Bill> *source)
{
    const std::optional<Bill> spend = heldRefundSource(list.dayList, bill);
    bool changed = false;
    // remove stands before changed in the condition on purpose: the other way round, the first
    // success would short-circuit and leave the remaining refund rows in the list.
    for (const Bill &row : deletedRows(bill))
        changed = list.remove(std::make_shared<Bill>(row)) || changed;
    // The spend stays in the list when its refund goes, but its row must be replaced to show the
    // stored figures.
    if (spend)
        changed = list.update(std::make_shared<Bill>(*spend)) || changed;
    if (changed)
        recountBudgets(list);
    if (source)
        *source = spend;
    return changed;
}
} // namespace home_events

MainBillListForMobile::MainBillListForMobile(QWidget *parent)
    : QWidget(parent)
    , m_presenter(std::make_shared<RangeBillListPresenterImpl>())
{
    setObjectName(QStringLiteral("mainBillListForMobile"));
    const QDate today = QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date();
    // An empty month stands in until the first load, so that rebuild, painting and the bill
    // handlers have a list to work on.
    m_list = std::make_shared<MonthBillList>(today.year(), today.month());
    m_presenter->setView(this);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_view = new BillListView(this);
    // The delegate gets a header's height and its painting from two separate callbacks, both keyed
    // by the header kind.
    m_view->delegate()->headerPainter = [this](QPainter &p, const QRect &r, int kind) { paintHeader(p, r, kind); };
    m_view->delegate()->headerHeight = [this](int kind, int w) { return headerHeight(kind, w); };
    // Pulling the list down asks the server for the month; the spinner shows until it answers.
    m_indicator = KLRefreshIndicator::around(
        m_view, this, [this] { return refreshByUser(); }, "home list pull", true);
    col->addWidget(m_indicator);
    connect(m_view, &BillListView::rowClicked, this, &MainBillListForMobile::onRowClicked);

    // Choosing another month loads it. The flag mutes this while account.change resets the month,
    // because that handler starts its own load.
    connect(home_page::homeTimeProvider(), &DateFilter::changed, this, [this] {
        if (!m_monthResetQuietly)
            autoRefresh(false);
    });
    // The budget card shows or hides as soon as its switch changes (the settings row, its own hide
    // action), also while another page covers the list; rebuilding measures its row again and
    // reads the month's budgets when the list was loaded without them.
    connect(home_page::homeEntryBudgetProvider(), &home_page::SwitchHolder::changed, this, [this] {
        logger::d(QStringLiteral("=========预算开关变化"));
        rebuild();
    });
    // Away is any state but active: on Linux the program only turns inactive (no window has the
    // focus); phones go on to hidden and suspended, and come back through inactive, so the moment
    // it left is the first change away from active. Back on another day: reload the month.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive) {
            // exchange lets just the first step away set the time. Going inactive at 23:58 and
            // hidden at 00:01 keeps 23:58, so a return at 00:05 is still seen as another day.
            if (std::exchange(m_wasActive, false))
                m_pausedAt = kclock::nowMs();
            return;
        }
        m_wasActive = true;
        if (m_pausedAt > 0) {
            const QDate paused = QDateTime::fromMSecsSinceEpoch(m_pausedAt).date();
            // Calendar days are compared, not the time away: 23:59 to 00:01 reloads, while 00:01
            // to 23:59 on one day does not. With this as its context, the delayed call is dropped
            // if the widget is destroyed within the half second.
            if (paused != QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date())
                QTimer::singleShot(500, this, [this] {
                    // A new day may be a new week: the weekly card is read again too.
                    autoRefresh(false);
                    weeklyEntryParamProvider()->refresh();
                });
        }
    });

    // Stored bills changed without a bill event (a reimbursement, a sync, a category): the month
    // and the weekly card, which reads the same bills, are read again.
    auto refreshLocal = [this](const QVariant &) {
        autoRefresh(false);
        weeklyEntryParamProvider()->refresh();
    };
    page_events::EventMap map;
    map << qMakePair(QStringLiteral("bill.add"), page_events::Handler([this](const QVariant &arg) {
                         const auto bill = home_events::billOf(arg);
                         if (!bill || !home_events::ofHomeBook(*bill))
                             return;
                         if (home_events::applyAdded(*m_list, *bill))
                             rebuild();
                         // Told whatever applyAdded answered, because a week can reach into a
                         // month the list does not show.
                         weeklyEntryFollow(&WeeklyEntryData::add, *bill);
                     }))
        << qMakePair(QStringLiteral("bill.edit"), page_events::Handler([this](const QVariant &arg) {
                         const auto bill = home_events::billOf(arg);
                         if (!bill)
                             return;
                         if (home_events::applyEdited(*m_list, *bill))
                             rebuild();
                         // A bill moved into another book leaves this book's card too.
                         weeklyEntryFollow(home_events::ofHomeBook(*bill) ? &WeeklyEntryData::update
                                                                          : &WeeklyEntryData::remove,
                                           *bill);
                     }))
        << qMakePair(QStringLiteral("bill.delete"), page_events::Handler([this](const QVariant &arg) {
                         const auto bill = home_events::billOf(arg);
                         if (!bill)
                             return;
                         // The weekly card drops the rows before the early return below, so it
                         // follows even when the shown month held none of them.
                         for (const Bill &row : home_events::deletedRows(*bill))
                             weeklyEntryFollow(&WeeklyEntryData::remove, row);
                         std::optional<Bill> source;
                         if (!home_events::applyDeleted(*m_list, *bill, &source))
                             return;
                         // The spend remains after its refund is deleted, so the weekly card
                         // updates it instead of removing it.
                         if (source)
                             weeklyEntryFollow(&WeeklyEntryData::update, *source);
                         rebuild();
                         const DateFilter *f = home_page::homeTimeProvider();
                         RangeBillListPresenterImpl::refreshWidget(int(f->year), int(f->month));
                     }))
        << qMakePair(QStringLiteral("account.change"), page_events::Handler([this](const QVariant &arg) {
                         // A login or logout changes the current book without "book.switch":
                         // its month comes first, and the weekly card takes that user's choice
                         // for it (the reset rebuilds the card's parameters). The load below
                         // reads the new month, so the reset itself starts none.
                         {
                             const QScopedValueRollback quiet(m_monthResetQuietly, true);
                             home_page::resetMonth();
                         }
                         // A true argument makes this a forced load through the spinner; a false
                         // or absent one takes the plain path.
                         autoRefresh(arg.toBool());
                         weeklyEntryParamProvider()->refresh();
                     }))
        << qMakePair(QStringLiteral("category.delete"), page_events::Handler(refreshLocal))
        << qMakePair(QStringLiteral("category.update"), page_events::Handler(refreshLocal))
        << qMakePair(QStringLiteral("bill.main_refresh_local"), page_events::Handler(refreshLocal))
        << qMakePair(QStringLiteral("bill.main_refresh_force"),
                     page_events::Handler([this](const QVariant &) { autoRefresh(true); }))
        << qMakePair(QStringLiteral("bill.on_sync_success"), page_events::Handler(refreshLocal))
        << qMakePair(QStringLiteral("book.switch"), page_events::Handler([this](const QVariant &) {
                         home_page::resetMonth();
                         weeklyEntryParamProvider()->refresh();
                         // Read after resetMonth, so the load asks for the month of the book just
                         // switched to.
                         const DateFilter *f = home_page::homeTimeProvider();
                         async::startDetached(m_presenter->switchBook(int(f->year), int(f->month)),
                                              "home list switch book");
                     }))
        << qMakePair(QStringLiteral("book.submit"), page_events::Handler([this](const QVariant &arg) {
                         // The current book saved with a new name or cover: the header shows it.
                         if (arg.canConvert<Book>() &&
                             arg.value<Book>().bookid == home_hooks::currentBookId())
                             m_view->canvas()->update();
                     }))
        << qMakePair(QStringLiteral("book.rangechanged"), page_events::Handler([this](const QVariant &) {
                         // A month's bounds come from the book's configuration as well as the
                         // filter (see inHomeMonth), so the same year and month may now cover
                         // other days and the bills have to be loaded again.
                         home_page::resetMonth();
                         const DateFilter *f = home_page::homeTimeProvider();
                         async::startDetached(m_presenter->switchBook(int(f->year), int(f->month)),
                                              "home list range");
                     }));
    // The handlers capture this, so their registration is owned by the widget and goes away with
    // it.
    m_events = std::make_unique<page_events::Registration>(map);
    // Kept hidden: the card on screen is painted and tapped through the class's static functions,
    // and this instance is here for its changed signal.
    m_weekly = new WeeklyEntryWidget(this);
    m_weekly->hide();
    connect(m_weekly, &WeeklyEntryWidget::changed, this, [this] {
        // The headers are the first rows of the view, so an index in m_headers is also the row
        // number. Logged in, the weekly card is row 2; the login tips move it to row 3. With the
        // first-use panel it is absent and indexOf gives -1.
        const int row = int(m_headers.indexOf(mobile_header::Weekly));
        if (row >= 0)
            m_view->rowHeightChanged(row);
    });
    rebuild();
}

MainBillListForMobile::~MainBillListForMobile() = default;

void MainBillListForMobile::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The month loads when the list is first shown, before its first frame: a list built for a
    // layout that is replaced before it shows never reads the month at all.
    if (m_firstLoadPending) {
        // Cleared before the load starts, so showing the list again later does not load it a
        // second time.
        m_firstLoadPending = false;
        autoRefresh(false, true);
    }
}

// Starts the load and returns at once; the result arrives through onGetData.
void MainBillListForMobile::autoRefresh(bool force, bool init)
{
    async::startDetached(_autoRefresh(force, init), "home list refresh");
}

QCoro::Task<> MainBillListForMobile::_autoRefresh(bool force, bool isInitRefresh)
{
    // A forced refresh only shows the spinner, which in turn calls refreshByUser. The init flag
    // plays no part on this path.
    if (force) {
        // The spinner runs the forced load (refreshByUser), once at a time.
        m_indicator->showIfIdle();
        co_return;
    }
    // The coroutine holds its own reference, so the presenter outlives the wait even if the widget
    // is destroyed meanwhile. Nothing after the wait may touch the widget's members.
    auto presenter = m_presenter;
    const DateFilter *f = home_page::homeTimeProvider();
    co_await presenter->startRefresh(int(f->year), int(f->month), false, isInitRefresh);
}

// The server load behind the spinner. The task finishes when the load does, which is what ends the
// spinner.
QCoro::Task<> MainBillListForMobile::refreshByUser()
{
    auto presenter = m_presenter;
    const DateFilter *f = home_page::homeTimeProvider();
    co_await presenter->startRefresh(int(f->year), int(f->month), true, false);
}

// Takes over a loaded month; a null list leaves the shown one standing. The list is kept by
// pointer and not copied, and later bill events change it in place.
void MainBillListForMobile::onGetData(const std::shared_ptr<MonthBillList> &list, bool fromDB)
{
    if (!list)
        return;
    m_loaded = true;
    m_list = list;
    rebuild();
    // The server's month was stored: the weekly card reads the same bills.
    if (!fromDB)
        weeklyEntryParamProvider()->refresh();
}

// Makes all rows anew from m_list and the login state, so it must follow each change to either.
// Emits dataChanged once the model has the new rows.
void MainBillListForMobile::rebuild()
{
    const int n = int(m_list->size());
    const bool logged = home_hooks::isLoggedIn();
    if (m_loaded)
        mobile_cards::loadMissingBudgets(*m_list);
    m_headers.clear();
    // Someone logged out with no bills sees the first-use panel alone. A single bill is enough to
    // bring the usual cards, with the login tips among them.
    if (!logged && n == 0) {
        m_headers << mobile_header::FirstUse;
    } else {
        m_headers << mobile_header::MonthHeader;
        if (!logged)
            m_headers << mobile_header::LoginTips;
        m_headers << mobile_header::Budget << mobile_header::Weekly;
        // The card appears when the two sums together are above zero.
        if (m_list->dayList.statSet.baoxiao + m_list->dayList.statSet.notBaoxiao > 0)
            m_headers << mobile_header::Baoxiao;
        if (n == 0)
            m_headers << mobile_header::Empty;
    }
    QList<BillListRow> rows;
    rows.reserve(m_headers.size() + n);
    // Rows are added in the order of m_headers and ahead of the bills; the weekly card's row
    // lookup depends on this.
    for (int k : m_headers) {
        BillListRow r;
        r.kind = BillListRow::Header;
        r.headerKind = k;
        rows << r;
    }
    // The last bill ends the list: the view ends above the add button where it lies over it.
    rows << BillListModel::rowsOf(m_list->dayList);
    m_view->model()->setRows(std::move(rows));
    emit dataChanged();
}

// Each height has to leave room for what paintHeader draws for that kind. A kind without a case
// gets height 0 and does not show.
int MainBillListForMobile::headerHeight(int kind, int width) const
{
    switch (kind) {
    case mobile_header::MonthHeader:
        // The 12 pixels are the gap above the header; paintHeader shifts its rectangle down by as
        // much, and the tap rectangle in onRowClicked starts at 12 too.
        return 12 + main_header::heightFor(width);
    case mobile_header::LoginTips:
        return login_pop::tipsHeight();
    case mobile_header::Empty:
        // Equal space of 108 above and below a 48 pixel text block, 264 in all. The title takes
        // 108 to 128 and the hint 136 to 156, which is where the block ends.
        return 108 + 48 + 108;
    case mobile_header::FirstUse:
        return LoginTipsWidget::panelHeight(width);
    case mobile_header::Budget:
        return mobile_cards::budgetHeight(width);
    case mobile_header::Baoxiao:
        return mobile_cards::baoxiaoHeight();
    case mobile_header::Weekly:
        return WeeklyEntryWidget::heightFor(width);
    default:
        return 0;
    }
}

void MainBillListForMobile::paintHeader(QPainter &p, const QRect &r, int kind) const
{
    const Theme &t = AppTheme::current();
    switch (kind) {
    case mobile_header::MonthHeader:
        main_header::paint(p, r.adjusted(0, 12, 0, 0), *m_list, false, std::nullopt, m_view ? m_view->canvas() : nullptr);
        break;
    case mobile_header::LoginTips:
        login_pop::paintLoginTips(p, r);
        break;
    case mobile_header::FirstUse:
        LoginTipsWidget::paintPanel(p, r);
        break;
    case mobile_header::Budget:
        mobile_cards::paintBudget(p, r, *m_list);
        break;
    case mobile_header::Baoxiao:
        mobile_cards::paintBaoxiao(p, r, m_list->dayList.statSet.baoxiao, m_list->dayList.statSet.notBaoxiao);
        break;
    case mobile_header::Weekly:
        WeeklyEntryWidget::paintCard(p, r);
        break;
    case mobile_header::Empty: {
        QFont f;
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(t.hintColor);
        p.drawText(QRect(r.left(), r.top() + 108, r.width(), 20), Qt::AlignCenter, S::main_bill_empty_title());
        f.setPixelSize(12);
        // The painter keeps its own copy of the font, so the smaller size has to be set again
        // before the hint is drawn.
        p.setFont(f);
        p.drawText(QRect(r.left(), r.top() + 108 + 28, r.width(), 20), Qt::AlignCenter, S::main_bill_empty_hint());
        break;
    }
    default:
        break;
    }
}

// pos is compared with rectangles that start at the row's own top left corner. Kinds without a
// branch, such as the empty notice, ignore the tap.
void MainBillListForMobile::onRowClicked(int row, QPoint pos)
{
    const BillListRow &r = m_view->model()->row(row);
    switch (r.kind) {
    case BillListRow::Header:
        if (r.headerKind == mobile_header::MonthHeader) {
            // Rebuilds the header's rectangle for the hit test, 12 pixels in from each side: a
            // canvas 360 wide gives 336. A tap on the book chip opens the book choice, and one
            // elsewhere in the row opens the statistics of the shown month.
            const QRect inner(12, 12, m_view->canvas()->width() - 24, main_header::heightFor(m_view->canvas()->width() - 24));
            if (main_header::bookChipRect(inner).contains(pos)) {
                base::gotoPage(this, home_hooks::makePage(QStringLiteral("books"), S::title_choose_book(),
                                                          {{QStringLiteral("mode"), 1}}));
            } else {
                base::gotoPage(this, home_hooks::makePage(QStringLiteral("statistics"), S::statistics_title(),
                                                          {{QStringLiteral("year"), int(m_list->year)},
                                                           {QStringLiteral("month"), int(m_list->month)}}));
            }
        } else if (r.headerKind == mobile_header::Budget) {
            const QRect area(0, 0, m_view->canvas()->width(), mobile_cards::budgetHeight(m_view->canvas()->width()));
            mobile_cards::tapBudget(this, area, pos, *m_list);
        } else if (r.headerKind == mobile_header::Baoxiao) {
            mobile_cards::tapBaoxiao(this);
        } else if (r.headerKind == mobile_header::LoginTips) {
            home_hooks::openLoginPage(this);
        } else if (r.headerKind == mobile_header::Weekly) {
            WeeklyEntryWidget::handleTap(this, QRect(12, 0, m_view->canvas()->width() - 24, 0), pos);
        } else if (r.headerKind == mobile_header::FirstUse) {
            const QRect panel(12, 0, m_view->canvas()->width() - 24, LoginTipsWidget::panelHeight(m_view->canvas()->width() - 24));
            LoginTipsWidget::handleTap(this, panel, pos);
        }
        break;
    case BillListRow::Group:
        // Tapping a day's heading starts a new bill on that day; groups of another type do
        // nothing.
        if (auto *day = dynamic_cast<BillGroupDay *>(r.group.get())) {
            home_hooks::EditorArgs args;
            args.initType = 0;
            // The group's time is in seconds and Qt wants milliseconds; the extra 2000 puts the
            // bill two seconds later. A time of 86400 becomes 86402000.
            args.billTime = QDateTime::fromMSecsSinceEpoch(day->time * 1000 + 2000);
            home_hooks::openBillEditor(this, args);
        }
        break;
    case BillListRow::BillRow:
        if (r.bill)
            BillPreviewSheet::show(this, *r.bill);
        break;
    default:
        break;
    }
}

void MainBillListForMobile::scrollToTop() { m_view->scrollToTop(); }

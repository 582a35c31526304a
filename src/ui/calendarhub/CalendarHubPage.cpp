/*
 * Shows one month as a calendar grid with the month's totals and the chosen day's bills, all as
 * rows of one bill list. A month change clears the old data, rebuilds the rows and starts a load.
 * The presenter reads the table, asks the server when needed, and hands results back through the
 * page's callbacks. The page drops any result that no longer matches the chosen date, since loads
 * may overlap. Grid geometry is computed from the card's width, and painting, clicks and drags
 * share it, so a change to one measure must keep all three in agreement. Until the delayed start
 * creates the presenter, loads and gestures do nothing.
 */
#include "ui/calendarhub/CalendarHubPage.h"

#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "utils/Clock.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/sync/DataSyncer.h"
#include "currency/CurrencyHelper.h"
#include "database/BillDao.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/calendarhub/LocateButton.h"
#include "ui/common/Decorations.h"
#include "ui/common/FloatingButtons.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SmallViews.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {
// Kinds of the two header rows. The height and paint callbacks test only for the calendar kind and
// treat every other value as the summary, so a third kind needs its own branch in both.
enum { kCalendarRow = 1, kSummaryRow = 2 };
constexpr int kGridHeader = 44;
constexpr int kWeekLabels = 24;
// The painted arrow icon is 20 wide and sits 14 from the card's edge, which centres it in this
// click area: 14 + 20 + 14 = 48. Vertically 12 + 20 + 12 gives the header's 44.
constexpr int kArrowWidth = 48;
// A press must move this far sideways before it counts as a drag rather than a click.
constexpr int kDragStart = 8;
// A scroll gesture without events for this long has ended.
constexpr int kWheelQuietMs = 250;

// Milliseconds since the epoch are turned into local time here, so the day changes at local
// midnight.
QTime nowTime() { return QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).time(); }
QDate today() { return QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date(); }
QDate firstOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// Without a current book object, one built from the current id alone stands in, so the table can
// still be filtered by book.
Book currentBookOrDefault() { return home_hooks::currentBook().value_or(Book(home_hooks::currentBookId())); }

// A day of a month; a day number the month lacks means its last day.
QDate clampedDate(int year, int month, int day)
{
    // For example day 31 in April becomes 30, and day 0 becomes 1.
    const int last = date_utils::getLastDateOfMonth(year, month);
    return QDate(year, month, qBound(1, day, last));
}
} // namespace

// ---- presenter ----

QString CalendarHubPresenterImpl::_getRefreshTimeKey(qint64 bookId, int year, int month)
{
    // Book 5 in March 2024 gives "main_bill_refresh_5_2024_3". The expiry check and the record
    // made after storing must build the same key, or a month would be fetched again on each load.
    return QStringLiteral("main_bill_refresh_%1_%2_%3").arg(bookId).arg(year).arg(month);
}

// Logged out, only the table is read. Logged in, an unforced load shows the table first and then
// asks the server if the month's record has expired; a forced one goes straight to the server, and
// if that fails the page keeps what it shows.
QCoro::Task<> CalendarHubPresenterImpl::loadMonthData(bool force, int year, int month, int day)
{
    // Holds the presenter alive while the coroutine is suspended, so it must be owned by a
    // shared_ptr before this is called.
    auto self = shared_from_this();
    try {
        if (!home_hooks::isLoggedIn()) {
            _loadFromDBOfMonth(year, month, day);
        } else {
            if (!force)
                _loadFromDBOfMonth(year, month, day);
            if (force || functions::isExpired(_getRefreshTimeKey(home_hooks::currentBookId(), year, month), 86400000))
                co_await _loadFromAPI(year, month, day);
        }
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("calendar load of %1-%2 failed: %3").arg(year).arg(month).arg(QString::fromUtf8(e.what())));
    }
    // Whatever happened, the spinner that this load started stops.
    if (auto *v = view())
        v->onLoadFinished();
}

// Reads the month and reports it with the bills of one day. An empty month reports no day bills at
// all, which makes the page clear its day list without a second query.
void CalendarHubPresenterImpl::_loadFromDBOfMonth(int year, int month, int day)
{
    DateFilter f;
    f.setMonthFilter(year, month, false);
    BookFilter bf(currentBookOrDefault());
    const QList<BillPtr> bills = BillDao().listByTimeShared(home_hooks::userId(), bf, f, std::nullopt);
    auto list = std::make_shared<RangeBillListDay>();
    list->refresh(bills);
    if (auto *v = view()) {
        if (!bills.isEmpty())
            v->onGetData(year, month, day, list, _loadFromDBOfDay(year, month, day));
        else
            v->onGetData(year, month, day, list, std::nullopt);
    }
}

// The filter gets the first second of the day in local time. The day is clamped first, so asking
// for 30 February reads the month's last day instead of building an invalid date.
QList<BillPtr> CalendarHubPresenterImpl::_loadFromDBOfDay(int year, int month, int day)
{
    DateFilter f;
    f.setSingleDayFilter(QDateTime(clampedDate(year, month, day), QTime(0, 0)).toSecsSinceEpoch());
    BookFilter bf(currentBookOrDefault());
    return toBillPtrs(BillDao().listByDay(home_hooks::userId(), f, bf));
}

// Runs from query to callback without suspending, so the page has its new rows by the time this
// returns. Callers must set the chosen date first, because the callback compares against it.
void CalendarHubPresenterImpl::loadBillsByDay(int year, int month, int day)
{
    const QList<BillPtr> bills = _loadFromDBOfDay(year, month, day);
    if (auto *v = view())
        v->onGetBillsOfDay(year, month, day, bills);
}

// Fetches, stores and shows one month. User and book are fixed in the request at the start and
// compared again after each wait, since either can change while the coroutine is suspended.
QCoro::Task<> CalendarHubPresenterImpl::_loadFromAPI(int year, int month, int day)
{
    auto self = shared_from_this();
    ++apiLoads;
    MonthListRequest req;
    req.uid = home_hooks::userId();
    req.bookId = home_hooks::currentBookId();
    req.year = year;
    req.month = month;
    const qint64 bookId = req.bookId;
    // The answer replaces the month's synchronised bills, so no sync pass may end between the
    // request and storing it: a bill it marked synchronised meanwhile is missing from the answer
    // and would be removed.
    const SyncPass pass = co_await DataSyncer::instance().acquirePass();
    // The default book has the same id in every session: the user is checked too.
    const auto left = [&req, bookId] {
        // Capturing the request by reference is fine because both live in the same coroutine
        // frame.
        return home_hooks::userId() != req.uid || home_hooks::currentBookId() != bookId;
    };
    if (left()) {
        // The slot may be held for a while: a month asked for another session or book is not sent.
        logger::d(QStringLiteral("calendar month of book %1 not asked: session or book changed").arg(bookId));
        // The caller still reports the load as finished, so leaving early here does not keep the
        // spinner running.
        co_return;
    }
    APIResult<MonthBillList> res = co_await month_list_api::fetch(req);
    // A reply without the month's list replaces nothing.
    if (!res.isSuccess() || !res.data || !res.data->listGiven)
        co_return;
    if (left()) {
        logger::d(QStringLiteral("calendar month of book %1 dropped: session or book changed").arg(bookId));
        // Leaving before the expiry is recorded means the next unforced load of this month asks
        // the server again. The same holds for a failed or incomplete reply above.
        co_return;
    }
    QList<Bill> bills;
    // Null entries are skipped and the others copied, as the table access takes bills by value.
    for (const BillPtr &b : res.data->dayList.billList)
        if (b)
            bills << *b;
    DateFilter f;
    f.setMonthFilter(year, month, false);
    // Rows waiting for sync keep their local state: the table access skips them.
    BillDao().saveMonthBillList(bills, f, std::nullopt);
    // Recorded only once the bills are stored, and under the book of the request. Recording
    // earlier would suppress the next fetch even if storing had thrown.
    functions::recordExpire(_getRefreshTimeKey(bookId, year, month));
    // The month is read back from the table rather than taken from the reply: the reply lacks the
    // bills still waiting for sync (added, changed or deleted here), which the table keeps, and the
    // day totals must agree with the day's bill list below them.
    _loadFromDBOfMonth(year, month, day);
}

// ---- page ----

CalendarHubPage::CalendarHubPage(int year, int month, QWidget *parent)
    : BasePage(parent)
    , m_dayList(std::make_shared<RangeBillListDay>())
{
    setObjectName(QStringLiteral("calendarHubPage"));
    m_chosen = QDateTime::fromMSecsSinceEpoch(kclock::nowMs());
    // Opening on a given month keeps today's day number as far as that month has it: opened for
    // February 2023 on the 31st, the 28th is chosen. Zero or negative values leave today chosen.
    if (year > 0 && month > 0)
        m_chosen = QDateTime(clampedDate(year, month, m_chosen.date().day()), QTime(0, 0));
    // Read once here; afterwards the member decides, and the stored switch is only written when
    // the guide goes away.
    m_guideHidden = KV::getSysBool(QStringLiteral("calendar_slide_guide"), false);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Until the presenter exists the page is only its titled bar.
    m_lazy = new LazyLoadEmptyPage(S::calendar_hub_title(), true, this);
    col->addWidget(m_lazy, 1);

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = S::calendar_hub_title();
    bar.centerTitle = true;
    m_locate = new LocateButton;
    m_locate->setObjectName(QStringLiteral("locateToday"));
    m_locate->setToolTip(S::date_today());
    connect(m_locate, &QAbstractButton::clicked, this, [this] { locateToday(); });
    bar.actions << m_locate;
    // Where pulling down is the way to refresh, no button is made and the pointer stays null, so
    // its users test it first.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [this] { refresh(true); }, this);
        m_refresh->setObjectName(QStringLiteral("calendarRefresh"));
        bar.actions << m_refresh;
    }
    // The list is created only below; the callback reads the member when the bar is tapped, by
    // which time it is set.
    bar.onTap = [this] { m_view->scrollToTop(); };
    body->addWidget(new KLAppBar(bar, m_body));
    m_view = new BillListView(m_body);
    m_view->setObjectName(QStringLiteral("calendarList"));
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->model()->rowOptions.showDate = true;
    // Heights must match what the painters fill. The calendar row has a gap of 12 above its card,
    // which the painter and calendarRect() both skip; the summary is 16 above, 52 of text and 12
    // below, 80 in all.
    m_view->delegate()->headerHeight = [this](int kind, int w) {
        return kind == kCalendarRow ? 12 + calendarHeight(w) : 16 + 52 + 12;
    };
    m_view->delegate()->headerPainter = [this](QPainter &p, const QRect &r, int kind) {
        if (kind == kCalendarRow)
            paintCalendar(p, r.adjusted(0, 12, 0, 0));
        else
            paintSummary(p, r);
    };
    connect(m_view, &BillListView::rowClicked, this, &CalendarHubPage::onRowClicked);
    // Drags and horizontal scrolls over the grid, and the month keys while the list has focus.
    m_view->canvas()->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and the hand cursor over days
    // and arrows would never appear.
    m_view->canvas()->setMouseTracking(true);
    m_view->installEventFilter(this);
    // Pulling the list down at its top asks the server for the month.
    m_indicator = KLRefreshIndicator::around(
        m_view, this, [this] { return _autoRefresh(true); }, "calendar pull", true);
    body->addWidget(m_indicator, 1);
    m_body->hide();
    col->addWidget(m_body, 1);

    auto *fab = new FabButton(S::add_bill(), this);
    fab->setObjectName(QStringLiteral("addBill"));
    connect(fab, &QAbstractButton::clicked, this, &CalendarHubPage::openAddBill);
    // Stays hidden along with the body until the page becomes ready.
    fab->hide();
    m_fab = fab;
    m_floating = new FloatingButtons(this, FloatingButtons::Anchor::BottomRight, 24);
    m_floating->setButtons({fab});
    m_floating->addList(m_view);

    // Runs from 0 to 1 as the share of the grid's width already covered. The start value and
    // duration set here are replaced for each slide, which may begin where a drag ended.
    m_slide = new QVariantAnimation(this);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { m_view->canvas()->update(); });
    // The old month's picture is needed only during the slide. Dropping it frees the memory, and
    // the last repaint then draws the plain grid.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        m_slideFrom = QPixmap();
        m_view->canvas()->update();
    });
    m_wheelQuiet = new QTimer(this);
    m_wheelQuiet->setObjectName(QStringLiteral("calendarWheelQuiet"));
    m_wheelQuiet->setSingleShot(true);
    m_wheelQuiet->setInterval(kWheelQuietMs);
    // Devices that report no scroll phases send no end event, so a pause in the events ends the
    // gesture for them.
    connect(m_wheelQuiet, &QTimer::timeout, this, &CalendarHubPage::endWheelGesture);

    // The page is the timer's context object, so nothing fires if it is destroyed within the
    // delay.
    QTimer::singleShot(250, this, &CalendarHubPage::becomeReady);
}

CalendarHubPage::~CalendarHubPage() = default;

// Nothing is loaded here; the first load starts from becomeReady(), once there is a presenter.
void CalendarHubPage::onStart() {}

// The presenter comes first because both the locate button's update and the load do nothing
// without one. The rows are built before loading, so an empty grid is already on screen while the
// data comes.
void CalendarHubPage::becomeReady()
{
    m_presenter = std::make_shared<CalendarHubPresenterImpl>();
    m_presenter->setView(this);
    m_lazy->hide();
    m_body->show();
    m_fab->show();
    rebuild();
    updateLocate();
    m_locate->setShown(m_locateShown, false);
    // The month keys are caught on the list, so it needs the focus for them to work at once. A
    // page in the background does not take it.
    if (isVisible())
        m_view->setFocus(Qt::OtherFocusReason);
    refresh(false);
}

// Any change to the bills reloads the month unforced: the table is read again at once, and the
// server is asked only if the month has expired. Events before the page is ready are dropped in
// _autoRefresh().
page_events::EventMap CalendarHubPage::initEventBus()
{
    auto reload = [this](const QVariant &) { refresh(false); };
    return {qMakePair(QStringLiteral("bill.on_sync_success"), page_events::Handler(reload)),
            qMakePair(QStringLiteral("bill.add"), page_events::Handler(reload)),
            qMakePair(QStringLiteral("bill.edit"), page_events::Handler(reload)),
            qMakePair(QStringLiteral("bill.delete"), page_events::Handler(reload))};
}

// The parts are not padded: 5 March 2024 gives "2024-3-5". The day map is filled and read through
// this method only, so the form matters just for both sides agreeing.
QString CalendarHubPage::getSchemaKey(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
}

// Reflects the button alone: where there is none this is false, even during a load.
bool CalendarHubPage::isRefreshing() const { return m_refresh && m_refresh->isRefreshing(); }

bool CalendarHubPage::isSliding() const { return m_slide->state() == QAbstractAnimation::Running; }

void CalendarHubPage::openAddBill()
{
    home_hooks::EditorArgs args;
    args.initType = 0;
    // The new bill starts on the chosen day. Choosing a day by click also sets the current time of
    // day, so the editor opens with a usable time rather than midnight.
    args.billTime = m_chosen;
    home_hooks::openBillEditor(this, args);
}

void CalendarHubPage::refresh(bool force)
{
    async::startDetached(_autoRefresh(force), "calendar load");
}

// The counter rises here and falls in onLoadFinished(), which the presenter calls at the end of a
// load. Returning before the increment when there is no presenter keeps the two balanced.
QCoro::Task<> CalendarHubPage::_autoRefresh(bool force)
{
    if (!m_presenter)
        co_return;
    // Loads are not serialised: the spinner runs until the last one started has ended.
    ++m_loadsRunning;
    if (m_refresh)
        m_refresh->startRefresh();
    // Taken by value before the wait: the user may choose another date meanwhile, and the result
    // must name the date it was asked for.
    const QDate d = m_chosen.date();
    // The presenter outlives a page closed meanwhile; nothing of the page is touched after the load.
    const std::shared_ptr<CalendarHubPresenterImpl> presenter = m_presenter;
    co_await presenter->loadMonthData(force, d.year(), d.month(), d.day());
}

// Takes a month only if it is still the shown one. A slow load of March that ends after the user
// moved to April is dropped here, as April has its own load.
void CalendarHubPage::onGetData(int year, int month, int day,
                                const std::shared_ptr<RangeBillListDay> &dayList,
                                const std::optional<QList<BillPtr>> &dayBills)
{
    const QDate chosen = m_chosen.date();
    if (chosen.year() != year || chosen.month() != month)
        return;
    // Another day chosen while the month loaded: the bills that came are not the shown day's.
    const bool otherDay = chosen.day() != day;
    // A null list becomes an empty one, so the painting code can use the member without a check.
    m_dayList = dayList ? dayList : std::make_shared<RangeBillListDay>();
    m_dayMap.clear();
    // Passing nothing empties the day list, so bills of the day originally asked for never appear
    // under another day's title.
    processBillList(otherDay ? std::nullopt : dayBills);
    for (const BillListItem &it : m_dayList->itemList) {
        if (auto *g = dynamic_cast<BillGroupDay *>(it.group.get())) {
            const QDate d = QDateTime::fromSecsSinceEpoch(g->time).date();
            const QString key = getSchemaKey(d.year(), d.month(), d.day());
            // The first group met for a day wins; later list items that carry a group for the same
            // day change nothing.
            if (!m_dayMap.contains(key))
                m_dayMap.insert(key, it.group);
        }
    }
    // The chosen day's bills from the table, which now holds the month just loaded.
    if (otherDay && m_presenter) {
        // This calls back into onGetBillsOfDay() before returning, and that rebuilds the rows, so
        // no rebuild is needed on this path.
        m_presenter->loadBillsByDay(chosen.year(), chosen.month(), chosen.day());
        return;
    }
    rebuild();
}

// With a first load still running and a second started, the first to end lowers the count from 2
// to 1 and the button keeps spinning; only the second stops it. The lower bound keeps the count
// from going negative.
void CalendarHubPage::onLoadFinished()
{
    m_loadsRunning = qMax(0, m_loadsRunning - 1);
    if (m_loadsRunning == 0 && m_refresh)
        m_refresh->stopRefresh();
}

void CalendarHubPage::onGetBillsOfDay(int year, int month, int day, const QList<BillPtr> &bills)
{
    const QDate d = m_chosen.date();
    if (d.year() != year || d.month() != month || d.day() != day)
        return;
    processBillList(bills);
    rebuild();
}

// Replaces the day's bills with copies, because the last-in-group mark is set on them below and
// the originals may be shared with others. The list passed in must hold no null pointers.
void CalendarHubPage::processBillList(const std::optional<QList<BillPtr>> &bills)
{
    m_dayBills.clear();
    if (bills)
        for (const BillPtr &b : *bills)
            m_dayBills << std::make_shared<Bill>(*b);
    // After this just the final row carries the mark: three bills end up as false, false, true,
    // whatever the copies brought along.
    for (const BillPtr &b : m_dayBills)
        b->lastInGroup = false;
    if (!m_dayBills.isEmpty())
        m_dayBills.last()->lastInGroup = true;
}

// The calendar must stay row 0, since calendarRect() asks for the top of that row. The heading and
// bills follow only if the day has any: three bills give six rows, none gives two.
void CalendarHubPage::rebuild()
{
    QList<BillListRow> rows;
    BillListRow cal;
    cal.kind = BillListRow::Header;
    cal.headerKind = kCalendarRow;
    rows << cal;
    BillListRow sum;
    sum.kind = BillListRow::Header;
    sum.headerKind = kSummaryRow;
    rows << sum;
    if (!m_dayBills.isEmpty()) {
        BillListRow head;
        head.kind = BillListRow::CommonGroup;
        head.title = S::bill_list_title() + QLatin1Char(' ') + date_utils::date2Short(m_chosen);
        rows << head;
        for (int i = 0; i < m_dayBills.size(); ++i) {
            BillListRow r;
            r.kind = BillListRow::BillRow;
            r.bill = m_dayBills[i];
            // Counts within the day's bills, not within the rows, so the first bill has index 0
            // although three rows stand above it.
            r.listIndex = i;
            rows << r;
        }
    }
    // No spacer at the end: the view ends above the add button where it lies over it.
    m_view->model()->setRows(std::move(rows));
    updateLocate();
}

// Compares dates without the time, so any moment of today hides the button. Before the page is
// ready only the member is updated.
void CalendarHubPage::updateLocate()
{
    m_locateShown = m_chosen.date() != today();
    if (m_presenter)
        m_locate->setShown(m_locateShown);
}

// Each way of moving about the calendar calls this, but the setting is written only the first
// time.
void CalendarHubPage::hideSlideGuide()
{
    if (m_guideHidden)
        return;
    m_guideHidden = true;
    KV::saveSysBool(QStringLiteral("calendar_slide_guide"), true);
}

// ---- geometry ----

double CalendarHubPage::cellRatio() const
{
    // The result is width divided by height, so a smaller value gives taller cells. A column 50
    // wide is 62 high at 0.8 and 22 high at 2.2.
    const QSizeF s = Responsive::windowSize(this);
    const bool landscape = Responsive::isLandscape(s);
    if (!landscape && Responsive::isMobile(s))
        return Responsive::isSmallPhone(s) ? 0.8 : 0.8666666666666667;
    if (landscape && s.width() > 800)
        return 2.2;
    return 1.5555555555555554;
}

// Qt counts Monday as 1 and Sunday as 7, and the remainder turns Sunday into 0. 1 March 2024 was a
// Friday, so five days back the grid begins on Sunday 25 February. An invalid month means the
// chosen one.
QDate CalendarHubPage::firstShownDay(const QDate &month) const
{
    const QDate first = firstOfMonth(month.isValid() ? month : m_chosen.date());
    return first.addDays(-(first.dayOfWeek() % 7)); // weeks start on Sunday
}

// Counts the leading days of the previous month too and rounds up to whole weeks. March 2024 needs
// 5 + 31 = 36 cells, so (36 + 6) / 7 gives 6 rows; a 28-day February starting on a Sunday needs 4.
int CalendarHubPage::rowsShown(const QDate &month) const
{
    const QDate first = firstOfMonth(month.isValid() ? month : m_chosen.date());
    const int cells = first.dayOfWeek() % 7 + first.daysInMonth();
    return (cells + 6) / 7;
}

// For a width of 358 the columns are 350 / 7 = 50 wide. At a ratio of 0.8667 a row is 57 high, so
// five rows give 44 + 24 + 285 + 8 = 361. The height therefore changes with the month, and the row
// must be measured again after each change.
int CalendarHubPage::calendarHeight(int width) const
{
    const int cw = (width - 8) / 7;
    return kGridHeader + kWeekLabels + rowsShown() * int(cw / cellRatio()) + 8;
}

// The card's place on the canvas, without the gap above it. It is empty while there are no rows or
// the row has no usable top, so callers that derive further rectangles test for that.
QRect CalendarHubPage::calendarRect() const
{
    if (m_view->model()->size() == 0)
        return {};
    const int top = m_view->rowTop(0);
    if (top < 0)
        return {};
    const int w = m_view->canvas()->width() - 2 * m_view->delegate()->horizontalInset;
    return QRect(m_view->delegate()->horizontalInset, top + 12, w, calendarHeight(w));
}

// Takes the card as an argument so that painting can pass the rectangle it was given while clicks
// pass calendarRect(). Row heights are truncated exactly as in calendarHeight(), or the grid would
// outgrow its card.
QRect CalendarHubPage::daysRect(const QRect &card) const
{
    const int cw = (card.width() - 8) / 7;
    const int ch = int(cw / cellRatio());
    return QRect(card.left(), card.top() + kGridHeader + kWeekLabels, card.width(), rowsShown() * ch);
}

// Works from the distance to the first cell. In March 2024, which starts on 25 February, the 10th
// is 14 days on, so it lies in column 0 of row 2. Days of neighbouring months in the grid have a
// cell as well; others get an empty rectangle.
QRect CalendarHubPage::dayCellRect(const QDate &day) const
{
    const QRect card = calendarRect();
    if (card.isEmpty())
        return {};
    const QRect days = daysRect(card);
    const int cw = (card.width() - 8) / 7;
    const int ch = int(cw / cellRatio());
    const int idx = int(firstShownDay().daysTo(day));
    if (idx < 0 || idx >= rowsShown() * 7)
        return {};
    return QRect(days.left() + 4 + (idx % 7) * cw, days.top() + (idx / 7) * ch, cw, ch);
}

QRect CalendarHubPage::titleRect() const
{
    const QRect card = calendarRect();
    if (card.isEmpty())
        return {};
    return QRect(card.left() + kArrowWidth, card.top(), card.width() - 2 * kArrowWidth, kGridHeader);
}

QRect CalendarHubPage::arrowRect(int delta) const
{
    const QRect card = calendarRect();
    if (card.isEmpty())
        return {};
    const int x = delta < 0 ? card.left() : card.left() + card.width() - kArrowWidth;
    return QRect(x, card.top(), kArrowWidth, kGridHeader);
}

// Spend comes before income and an amount of zero or less is left out, so the list has up to two
// entries. paintDays() walks it in the same order under the same conditions; change both together.
QStringList CalendarHubPage::cellTexts(const QDate &day) const
{
    QStringList out;
    if (day.month() != m_chosen.date().month() || day.year() != m_chosen.date().year())
        return out;
    const auto g = m_dayMap.value(getSchemaKey(day.year(), day.month(), day.day()));
    if (!g)
        return out;
    if (g->getTotalSpend() > 0)
        out << QStringLiteral("-") + date_utils::formatMoney(g->getTotalSpend(), -1, QString(), 2, true, false);
    if (g->getTotalIncome() > 0)
        out << QStringLiteral("+") + date_utils::formatMoney(g->getTotalIncome(), -1, QString(), 2, true, false);
    return out;
}

QString CalendarHubPage::titleText() const
{
    const QDate d = m_chosen.date();
    return QString::number(d.year()) + S::date_year_suffix() + QString::number(d.month()) + S::date_month_suffix();
}

// ---- painting ----

void CalendarHubPage::paintCalendar(QPainter &p, const QRect &r) const
{
    const Theme &t = AppTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(base::roundedPath(QRectF(r), base::buildRoundCorner(true)), t.cardColor);
    p.setFont(pixelFont(16, 700));
    p.setPen(t.textMain);
    p.drawText(QRect(r.left() + kArrowWidth, r.top(), r.width() - 2 * kArrowWidth, kGridHeader), Qt::AlignCenter,
               titleText());
    QColor off = t.hintColor;
    off.setAlphaF(0.3);
    icons::paint(p, QRectF(r.left() + 14, r.top() + 12, 20, 20), KIcon::ChevronLeft,
                 canStepMonth(-1) ? t.hintColor : off);
    icons::paint(p, QRectF(r.left() + r.width() - 34, r.top() + 12, 20, 20), KIcon::ChevronRight,
                 canStepMonth(1) ? t.hintColor : off);
    const int cw = (r.width() - 8) / 7;
    // Sunday first, to agree with the columns firstShownDay() lays out.
    static const char *const kWeek[] = {"日", "一", "二", "三", "四", "五", "六"};
    p.setFont(pixelFont(12));
    p.setPen(t.hintColor);
    for (int i = 0; i < 7; ++i)
        p.drawText(QRect(r.left() + 4 + i * cw, r.top() + kGridHeader, cw, kWeekLabels), Qt::AlignCenter,
                   QString::fromUtf8(kWeek[i]));
    const QRect days = daysRect(r);
    if (m_dragging && m_dragDx != 0) {
        // The days follow the pointer; the month that would come in shows beside them.
        const int w = days.width();
        // Dragging left uncovers the next month, which is painted one width to the right; dragging
        // right uncovers the previous one on the left.
        const int dir = m_dragDx < 0 ? 1 : -1;
        p.save();
        // Clipping keeps the moving days inside the card and below the weekday names. It also cuts
        // a neighbouring month with more rows than the shown one at the card's lower edge. The + 1
        // is there because QRect's bottom is the last line inside it.
        p.setClipRect(QRect(r.left(), days.top(), r.width(), r.bottom() - days.top() + 1), Qt::IntersectClip);
        p.translate(m_dragDx, 0);
        paintDays(p, days);
        if (canStepMonth(dir))
            paintDays(p, days.translated(dir * w, 0), firstOfMonth(m_chosen.date()).addMonths(dir));
        p.restore();
    } else if (!m_slideFrom.isNull() && isSliding()) {
        // The month left slides out on one side while the shown one comes in from the other.
        const int w = days.width();
        // With a width of 358 and the animation half way, this is 179. Going to the next month,
        // the old picture lies 179 to the left and the new days 179 to the right, so the two stay
        // edge to edge.
        const int moved = int(m_slide->currentValue().toDouble() * w);
        p.save();
        p.setClipRect(QRect(r.left(), days.top(), r.width(), r.bottom() - days.top() + 1), Qt::IntersectClip);
        p.drawPixmap(days.left() - m_slideDir * moved, days.top(), m_slideFrom);
        p.translate(m_slideDir * (w - moved), 0);
        paintDays(p, days);
        p.restore();
    } else {
        paintDays(p, days);
    }
    if (!m_guideHidden) {
        // Lies over the top of the grid; clicks go through to the days below it.
        const QFont f = pixelFont(13);
        const QFontMetrics fm(f);
        const QString tips = S::calendar_hub_slide_tips();
        // The text gets a padding of 24 on each side. On a narrow card the box stops 12 short of
        // either edge and the text is cut with an ellipsis.
        const int w = qMin(fm.horizontalAdvance(tips) + 48, r.width() - 24);
        const int h = fm.height() + 32;
        const QRect guide(r.left() + (r.width() - w) / 2, days.top() + 4, w, h);
        // On the dark card an outline keeps the black box apart from it.
        p.setPen(t.dark ? QPen(t.dividerColor, 1) : QPen(Qt::NoPen));
        p.setBrush(QColor(0, 0, 0, 0xAA));
        p.drawRoundedRect(QRectF(guide).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(guide, Qt::AlignCenter, fm.elidedText(tips, Qt::ElideRight, w - 24));
    }
    p.restore();
}

// Paints one month at the given place. Only the shown month has amounts and a selected day,
// because the day map holds no other; a neighbour seen during a drag shows just its day numbers.
void CalendarHubPage::paintDays(QPainter &p, const QRect &days, const QDate &month) const
{
    const Theme &t = AppTheme::current();
    const QDate chosen = m_chosen.date();
    const bool shown = !month.isValid() || firstOfMonth(month) == firstOfMonth(chosen);
    const QDate monthFirst = firstOfMonth(shown ? chosen : month);
    const int cw = (days.width() - 8) / 7;
    const int ch = int(cw / cellRatio());
    const QDate first = firstShownDay(monthFirst);
    for (int i = 0; i < rowsShown(monthFirst) * 7; ++i) {
        const QDate d = first.addDays(i);
        // Smaller than the click area by 2 on each side and 4 above and below, which leaves space
        // between marked days. The origin and step must stay those of dayCellRect().
        const QRect cell(days.left() + 4 + (i % 7) * cw + 2, days.top() + (i / 7) * ch + 4, cw - 4, ch - 8);
        const bool inMonth = d.month() == monthFirst.month();
        const bool sel = shown && inMonth && d == chosen;
        QColor c = sel ? t.secondary : (inMonth ? t.textMain : t.bodySmall.color);
        if (!inMonth)
            c.setAlphaF(0.5);
        if (sel) {
            QColor bg = t.secondary;
            bg.setAlphaF(0.2);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(cell, 2, 2);
        }
        // Three lines, centred: the day, its spend, its income (blank when absent).
        const int dayH = 20, lineH = 14;
        // Room for all three lines is reserved whether or not there are amounts, so the numbers of
        // a week line up. A row 62 high leaves a cell of 54, and the 48 of text starts 3 below its
        // top.
        int y = cell.top() + (cell.height() - (dayH + 2 * lineH)) / 2;
        p.setFont(pixelFont(14, 500));
        p.setPen(c);
        p.drawText(QRect(cell.left(), y, cell.width(), dayH), Qt::AlignCenter, date_utils::twoDigits(d.day()));
        y += dayH;
        const auto g = shown && inMonth ? m_dayMap.value(getSchemaKey(d.year(), d.month(), d.day())) : nullptr;
        if (!g)
            continue;
        const QStringList texts = cellTexts(d);
        const QFont f = pixelFont(10);
        const QFontMetrics fm(f);
        p.setFont(f);
        int line = 0;
        // The line index moves only when something is drawn. On a day with income alone, the
        // income is the first text and takes the line directly under the day number.
        if (g->getTotalSpend() > 0) {
            p.setPen(sel ? t.secondary : base::getBillColor(0));
            p.drawText(QRect(cell.left(), y, cell.width(), lineH), Qt::AlignCenter,
                       fm.elidedText(texts.value(line++), Qt::ElideRight, cell.width()));
            y += lineH;
        }
        if (g->getTotalIncome() > 0) {
            p.setPen(sel ? t.secondary : base::getBillColor(1));
            p.drawText(QRect(cell.left(), y, cell.width(), lineH), Qt::AlignCenter,
                       fm.elidedText(texts.value(line++), Qt::ElideRight, cell.width()));
        }
    }
}

void CalendarHubPage::paintSummary(QPainter &p, const QRect &r) const
{
    const Theme &t = AppTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(base::roundedPath(QRectF(r), base::buildRoundCorner(false, true)), t.cardColor);
    p.setPen(QPen(t.dividerColor, 0.5));
    p.drawLine(QPointF(r.left() + 16, r.top() + 0.5), QPointF(r.right() - 16, r.top() + 0.5));
    // Never null: the constructor, showMonth() and onGetData() each put a list in place. Right
    // after a month change it is a fresh one, so no totals of the month left remain.
    const StatSet &s = m_dayList->statSet;
    const QString sign = CurrencyHelper::getCommonCurrencySign();
    const QList<QPair<QString, double>> items = {{S::month_income(), s.totalIncome()},
                                                 {S::month_spend(), s.totalSpend()},
                                                 {S::month_balance(), s.jieYu()}};
    // The card less 16 on each side, in three equal columns: 358 gives 326 / 3 = 108. The outer
    // two align to the card's edges and the middle one is centred.
    const int w = (r.width() - 32) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRect cell(r.left() + 16 + i * w, r.top() + 16, w, 52);
        const Qt::Alignment a = i == 0 ? Qt::AlignLeft : (i == 1 ? Qt::AlignHCenter : Qt::AlignRight);
        p.setFont(pixelFont(12));
        p.setPen(t.hintColor);
        p.drawText(QRect(cell.left(), cell.top(), cell.width(), 18), a | Qt::AlignVCenter, items[i].first);
        const QFont f = pixelFont(16, 700);
        p.setFont(f);
        p.setPen(t.textSubtitle);
        p.drawText(QRect(cell.left(), cell.top() + 22, cell.width(), 24), a | Qt::AlignVCenter,
                   QFontMetrics(f).elidedText(date_utils::formatMoney(items[i].second, -1, sign), Qt::ElideRight, cell.width()));
    }
    p.restore();
}

// ---- what the user does ----

void CalendarHubPage::clickDay(const QDate &day)
{
    // Clicking the day already chosen neither reloads nor hides the guide.
    if (!day.isValid() || day == m_chosen.date())
        return;
    const QDateTime chosen(day, nowTime());
    hideSlideGuide();
    if (firstOfMonth(day) != firstOfMonth(m_chosen.date())) {
        // A day of a neighbouring month shown in the grid: that month, with the day chosen.
        showMonth(chosen, day < m_chosen.date() ? -1 : 1);
        return;
    }
    // The date is set before the bills are asked for, because onGetBillsOfDay() ignores bills of
    // any day but the chosen one. The first rebuild moves the mark and the title date, the second
    // brings the bills.
    m_chosen = chosen;
    rebuild();
    if (m_presenter)
        m_presenter->loadBillsByDay(day.year(), day.month(), day.day());
}

// Chooses the first day of the month. Asking for the month already shown reloads it without a
// slide, and an invalid month such as 13 is ignored.
void CalendarHubPage::changeMonth(int year, int month)
{
    const QDate target(year, month, 1);
    if (!target.isValid())
        return;
    hideSlideGuide();
    const QDate shown = firstOfMonth(m_chosen.date());
    showMonth(QDateTime(target, nowTime()), target == shown ? 0 : (target < shown ? -1 : 1));
}

bool CalendarHubPage::canStepMonth(int delta) const
{
    // The grid spans 1 January twelve years back to 1 January twelve years ahead.
    const int year = today().year();
    // In 2024 a step back is allowed while the shown month is after January 2012, and a step ahead
    // while it is before January 2036, so stepping reaches both of those months but goes no
    // further.
    const QDate shown = firstOfMonth(m_chosen.date());
    return delta < 0 ? shown > QDate(year - 12, 1, 1) : shown < QDate(year + 12, 1, 1);
}

// The result tells whether the month changed, which the drag code uses to spring back at the ends
// of the range.
bool CalendarHubPage::stepMonth(int delta)
{
    if (delta == 0 || !canStepMonth(delta))
        return false;
    const QDate target = firstOfMonth(m_chosen.date()).addMonths(delta);
    changeMonth(target.year(), target.month());
    return true;
}

// Unlike changeMonth(), picking the month already shown keeps the chosen day and loads nothing.
void CalendarHubPage::chooseMonth(int year, int month)
{
    const QDate target(year, month, 1);
    const QDate shown = firstOfMonth(m_chosen.date());
    if (!target.isValid() || target == shown)
        return;
    hideSlideGuide();
    showMonth(QDateTime(target, QTime(0, 0)), target < shown ? -1 : 1);
}

void CalendarHubPage::locateToday()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kclock::nowMs());
    const QDate shown = firstOfMonth(m_chosen.date());
    if (firstOfMonth(now.date()) != shown) {
        // The grid moves to today's month: a month change whose load brings today's bills.
        hideSlideGuide();
        showMonth(now, firstOfMonth(now.date()) < shown ? -1 : 1);
        return;
    }
    // Today is in the shown month, so only the day moves: the totals stay and just the day's bills
    // are read again.
    m_chosen = now;
    rebuild();
    if (m_presenter)
        m_presenter->loadBillsByDay(now.date().year(), now.date().month(), now.date().day());
}

// The slide must be prepared before the date changes, as its picture is painted from the month
// still shown. It starts only after the rebuild, when the new month is in place to come in.
void CalendarHubPage::showMonth(const QDateTime &chosen, int slideDir)
{
    if (slideDir != 0)
        startSlide(slideDir);
    m_chosen = chosen;
    // Nothing of the month left stays shown while the new one loads.
    m_dayList = std::make_shared<RangeBillListDay>();
    m_dayMap.clear();
    m_dayBills.clear();
    rebuild();
    // No picture means the slide was ruled out, and the new month simply appears. After a drag
    // over 40% of the width the slide starts at 0.4 and takes 60% of its normal time, though at
    // least 60 ms.
    if (slideDir != 0 && !m_slideFrom.isNull()) {
        m_slide->setStartValue(m_slideStart);
        m_slide->setDuration(qMax(60, int(kSlideMs * (1.0 - m_slideStart))));
        m_slide->start();
    }
    refresh(false);
}

// Leaves the picture empty when there is nothing to slide: animations off, the body hidden or the
// card not laid out.
void CalendarHubPage::startSlide(int dir)
{
    // Stopping halfway does not emit finished, so the picture of an interrupted slide has to be
    // dropped here.
    m_slide->stop();
    m_slideFrom = QPixmap();
    m_slideDir = dir;
    const QRect card = calendarRect();
    if (!kit_anim::enabled() || !m_body->isVisible() || card.isEmpty())
        return;
    // A picture of the days as they are now, to slide out.
    const QRect days = daysRect(card);
    const qreal dpr = m_view->canvas()->devicePixelRatioF();
    // Sized in device pixels to stay sharp: 358 wide at a ratio of 2 makes 716. It reaches down to
    // the card's lower edge, past the last row of days.
    QPixmap pm((QSizeF(days.width(), card.bottom() - days.top() + 1) * dpr).toSize());
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter pp(&pm);
    pp.setRenderHint(QPainter::Antialiasing);
    // paintDays() draws in canvas coordinates; this moves the grid's corner to the corner of the
    // picture.
    pp.translate(-days.topLeft());
    paintDays(pp, days);
    pp.end();
    m_slideFrom = pm;
}

void CalendarHubPage::onRowClicked(int row, QPoint pos)
{
    const BillListRow &r = m_view->model()->row(row);
    if (r.kind == BillListRow::BillRow && r.bill) {
        BillPreviewSheet::show(this, *r.bill);
        return;
    }
    if (r.kind != BillListRow::Header || r.headerKind != kCalendarRow)
        return;
    // The click comes relative to its row, while the rectangles below are on the canvas, so the
    // row's top is added.
    const QPoint canvasPos(pos.x(), pos.y() + m_view->rowTop(row));
    if (arrowRect(-1).contains(canvasPos)) {
        stepMonth(-1);
        return;
    }
    if (arrowRect(1).contains(canvasPos)) {
        stepMonth(1);
        return;
    }
    if (titleRect().contains(canvasPos)) {
        const QDate d = m_chosen.date();
        // The sheet's callback may run after the page is gone; the guarded pointer is then null
        // and the choice is ignored.
        QPointer<CalendarHubPage> self = this;
        QWidget *sheet = base::buildChooseMonthSheet(d.year(), d.month(), std::nullopt, false, [self](int y, int m) {
            if (self && m > 0)
                self->chooseMonth(y, m);
        });
        base::showSheet(this, sheet);
        return;
    }
    const QDate first = firstShownDay();
    // Only the cells of the days match, so a click on the weekday names or the margins ends the
    // loop without effect.
    for (int i = 0; i < rowsShown() * 7; ++i) {
        const QDate d = first.addDays(i);
        if (dayCellRect(d).contains(canvasPos)) {
            clickDay(d);
            return;
        }
    }
}

// ---- gestures and keys ----

bool CalendarHubPage::eventFilter(QObject *watched, QEvent *event)
{
    // Until there is a presenter, events pass on untouched and no gesture can start. Afterwards a
    // handler that returns true keeps the event from the list, and false lets the list act on it
    // as usual.
    if (m_presenter && watched == m_view->canvas()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return handleMouse(static_cast<QMouseEvent *>(event));
        case QEvent::Wheel:
            return handleWheel(static_cast<QWheelEvent *>(event));
        default:
            break;
        }
    } else if (m_presenter && watched == m_view && event->type() == QEvent::KeyPress) {
        return handleKey(static_cast<QKeyEvent *>(event));
    }
    return BasePage::eventFilter(watched, event);
}

bool CalendarHubPage::handleMouse(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // Only notes where the press began and lets it through, since it may still become a click
        // or a scroll of the list. Clearing the drag state drops anything left from a gesture that
        // never got its release.
        if (e->button() == Qt::LeftButton) {
            m_pressPos = pos;
            m_pressInGrid = calendarRect().contains(pos);
            m_dragging = false;
            m_dragDx = 0;
        }
        return false;
    case QEvent::MouseMove: {
        if (!(e->buttons() & Qt::LeftButton)) {
            // The arrows, the title and the days take clicks: show it.
            const QRect card = calendarRect();
            const QRect header(card.left(), card.top(), card.width(), kGridHeader);
            const bool clickable = header.contains(pos) || (!card.isEmpty() && daysRect(card).contains(pos));
            if (clickable)
                m_view->canvas()->setCursor(Qt::PointingHandCursor);
            else
                m_view->canvas()->unsetCursor();
            return false;
        }
        if (!m_pressInGrid)
            return false;
        const QPoint d = pos - m_pressPos;
        // A move of 10 sideways and 4 down starts a drag; 10 sideways and 12 down does not. Once
        // begun, a drag stays one however the pointer moves on.
        if (!m_dragging && qAbs(d.x()) >= kDragStart && qAbs(d.x()) > qAbs(d.y()))
            m_dragging = true;
        if (m_dragging) {
            // The offset is kept within one card width either way. Where no month follows it is a
            // quarter of the pointer's path, so a pull of 200 shifts the days by 50.
            const int w = calendarRect().width();
            // At the ends of the grid it only gives a little.
            m_dragDx = canStepMonth(d.x() < 0 ? 1 : -1) ? qBound(-w, d.x(), w) : d.x() / 4;
            m_view->canvas()->update();
        }
        return m_dragging;
    }
    case QEvent::MouseButtonRelease: {
        if (e->button() != Qt::LeftButton)
            return false;
        const bool wasDrag = m_dragging;
        const bool inGrid = m_pressInGrid;
        // Cleared before the step below, because paintCalendar() prefers the drag picture to the
        // slide.
        m_dragging = false;
        m_pressInGrid = false;
        if (!wasDrag) {
            // A press that wandered off over the grid is no click on the day under the release.
            return inGrid && (pos - m_pressPos).manhattanLength() >= kDragStart;
        }
        const int dx = pos.x() - m_pressPos.x();
        const int w = qMax(1, calendarRect().width());
        // Taken before the offset is reset: days dragged 179 on a card 358 wide give 0.5, and the
        // slide goes on from there without a jump. stepMonth() reaches showMonth(), which reads
        // it.
        m_slideStart = qBound(0.0, double(qAbs(m_dragDx)) / w, 1.0);
        m_dragDx = 0;
        // Measures the pointer's own path rather than the offset drawn. A short drag never calls
        // stepMonth(), and one beyond the range gets false from it; both only repaint.
        if (qAbs(dx) < kDragThreshold || !stepMonth(dx < 0 ? 1 : -1)) // to the left: the next month
            m_view->canvas()->update();                                 // springs back
        // Reset so that the next change by arrow or key slides over the full width.
        m_slideStart = 0;
        return true; // a drag is never a click on a day
    }
    default:
        return false;
    }
}

// Turns a sideways scroll into one month step. True keeps the event from the list, so the list
// does not scroll while a month gesture is active.
bool CalendarHubPage::handleWheel(QWheelEvent *e)
{
    const QPoint d = e->angleDelta();
    if (e->phase() == Qt::ScrollBegin)
        endWheelGesture();
    // The end event is consumed only if the gesture was ours; otherwise the list gets the end of
    // its own scroll.
    if (e->phase() == Qt::ScrollEnd) {
        const bool was = m_wheelActive;
        endWheelGesture();
        return was;
    }
    if (!m_wheelActive) {
        // Only a mainly sideways scroll over the grid starts a month gesture; the rest scrolls the list.
        if (qAbs(d.x()) <= qAbs(d.y()) || !calendarRect().contains(e->position().toPoint()))
            return false;
        m_wheelActive = true;
        m_wheelSwitched = false;
        m_wheelSum = 0;
    }
    // Restarted by every event of the gesture, momentum included, so the tail of a swipe cannot
    // pass for a new gesture and step a second month.
    m_wheelQuiet->start();
    if (!m_wheelSwitched && e->phase() != Qt::ScrollMomentum) {
        // Touchpads send many small steps, so they are added up until they reach the threshold.
        // Moving back the other way takes away from the sum.
        m_wheelSum += d.x();
        if (qAbs(m_wheelSum) >= kWheelThreshold) {
            m_wheelSwitched = true; // one month per gesture
            stepMonth(m_wheelSum > 0 ? -1 : 1);
        }
    }
    return true;
}

// Also called when a new gesture begins, so a sum left from an unfinished one does not count
// towards it.
void CalendarHubPage::endWheelGesture()
{
    m_wheelQuiet->stop();
    m_wheelActive = false;
    m_wheelSwitched = false;
    m_wheelSum = 0;
}

bool CalendarHubPage::handleKey(QKeyEvent *e)
{
    // Combinations such as Ctrl+Left are left to others. The keypad flag is allowed, so arrow and
    // page keys on the number pad work too.
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        // The key counts as handled even at the end of the range, so it does not fall through to
        // the list there.
        stepMonth(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        stepMonth(1);
        return true;
    default:
        return false;
    }
}

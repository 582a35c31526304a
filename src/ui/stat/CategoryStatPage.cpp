/*
 * Shows one category's totals, charts and bill list for a chosen date range, reading the local
 * database first and the server when needed. A range picked in the month slider or the drop-down
 * panel goes through setDateFilter(), which redraws the bar and starts a load. Each load swaps in
 * a new list object and takes the next generation number, and refresh() compares that number after
 * its waits so that a superseded load stays off the screen. Results reach the widgets through
 * onGetData(), which fills the list and has rebuild() recreate the rows from scratch.
 */
#include "ui/stat/CategoryStatPage.h"

#include "bean/billlist/RangeBillListDay.h"
#include "bean/billlist/RangeBillListMonth.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/network/api/BillAPI.h"
#include "core/sync/DataSyncer.h"
#include "currency/CurrencyHelper.h"
#include "database/BillDao.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/common/DimVeil.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/stat/FilterPanels.h"
#include "ui/stat/StatCards.h"
#include "ui/stat/StatCharts.h"
#include "ui/stat/StatTopItemsWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// A category without a type counts as 0 and is therefore treated as spending.
bool isIncome(const Category &c) { return c.type.value_or(0) == 1; }

} // namespace

// The list object exists from the start, so m_list can be read before the first load; m_ready, not
// a null list, tells that nothing has been loaded yet.
CategoryStatPage::CategoryStatPage(const Category &category, QWidget *parent)
    : BasePage(parent)
    , m_category(category)
    , m_list(std::make_unique<RangeBillListMonth>())
{
    setObjectName(QStringLiteral("categoryStatPage"));
    m_date.setYearFilter(date_utils::fromSec(kclock::nowSec()).date().year(), false);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // A lasting slot for the app bar: buildAppBar() empties and refills it whenever the range
    // changes, without touching the page's outer layout.
    m_barHost = new QWidget(this);
    new QVBoxLayout(m_barHost);
    m_barHost->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_barHost);
    auto *body = new QWidget(this);
    col->addWidget(body, 1);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("categoryStatList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(host);
    // The slider lies over the top 56 pixels of the scroll area, so the 68 pixel top margin leaves
    // the first card 12 pixels below it.
    m_rows->setContentsMargins(12, 68, 12, 0);
    m_rows->setSpacing(0);
    m_scroll->setWidget(host);
    // Pulling the list reloads it from the server whatever the stamp says.
    m_indicator = KLRefreshIndicator::around(
        m_scroll, this, [this] { return load(true); }, "category pull", true);
    m_indicator->setObjectName(QStringLiteral("categoryRefreshIndicator"));
    m_indicator->setParent(body); // under the slider, the veil and the panel made below
    // The slider holds no range of its own here: it asks for the period through the first
    // callback, where -1 stands for a year or month that is not set, and reports a pick through
    // the second.
    m_slider = new MonthSlider(
        [this] {
            return MonthSlider::Period{m_date.year > 0 ? int(m_date.year) : -1, m_date.month > 0 ? int(m_date.month) : -1};
        },
        [this](const MonthSlider::Period &p) {
            // Month 0 or below means a whole year was picked. For example, year 2024 with month 5
            // sets a month filter, while 2024 with month -1 sets a year filter.
            DateFilter f;
            if (p.month > 0)
                f.setMonthFilter(p.year, p.month, false);
            else
                f.setYearFilter(p.year, false);
            setDateFilter(f);
        },
        body);
    m_slider->setObjectName(QStringLiteral("categoryMonthSlider"));
    // togglePanel() flips the state, so without the isPanelOpen() test a tap on the veil could
    // open the panel instead of closing it.
    m_veil = new DimVeil([this] {
        if (isPanelOpen())
            togglePanel();
    }, body);
    QPointer<CategoryStatPage> self(this);
    m_panel = new CategoryDateFilterPanel([self](const DateFilter &f) {
        if (!self)
            return;
        logger::d(QStringLiteral("==========日期变化 ") + f.getValue().value_or(QString()));
        // Works on a copy, because f refers to the filter the panel itself keeps. The all-dates
        // choice is written out again as a range with neither end.
        DateFilter copy;
        copy.copy(&f, false);
        if (f.isAll())
            copy.setTimeRangeFilter(std::nullopt, std::nullopt, false);
        self->setDateFilter(copy);
        if (self->isPanelOpen())
            self->togglePanel();
    }, m_date, true, body);
    // Nothing is loaded yet, so this first rebuild() only adds a stretch; the figures come with
    // the first onGetData().
    buildAppBar();
    rebuild();
}

CategoryStatPage::~CategoryStatPage() = default;

// Names the stamp that tells when this category and range were last fetched. Category 12 gives
// "refresh_cate_12_time_" followed by the filter's value, so each range expires on its own; a
// filter without a value leaves that part empty.
QString CategoryStatPage::refreshKey(qint64 cateId, const DateFilter &date)
{
    return QStringLiteral("refresh_cate_") + QString::number(cateId) + QStringLiteral("_time_")
        + date.getValue().value_or(QString());
}

// The four bill events share one handler that ignores the payload and reloads without force. The
// local database is read again each time, while the server is asked only under the conditions in
// load() and refresh().
page_events::EventMap CategoryStatPage::initEventBus()
{
    page_events::EventMap map;
    for (const char *name : {"bill.on_sync_success", "bill.add", "bill.edit", "bill.delete"})
        map << qMakePair(QString::fromLatin1(name), page_events::Handler([this](const QVariant &) { loadData(); }));
    return map;
}

// The first load waits 250 ms. The timer is bound to the page, so it does not fire if the page is
// destroyed before then.
void CategoryStatPage::onStart()
{
    QTimer::singleShot(250, this, [this] { loadData(); });
}

// The indicator, slider, veil and panel overlap inside the body and belong to no layout, so they
// are placed by hand. The panel is only resized, never moved, because its vertical position
// belongs to its slide animation.
void CategoryStatPage::resizeEvent(QResizeEvent *)
{
    QWidget *body = m_indicator->parentWidget();
    m_indicator->setGeometry(body->rect());
    m_slider->setGeometry(0, 0, body->width(), 56);
    m_veil->setGeometry(body->rect());
    m_panel->resize(body->width(), m_panel->sizeHint().height());
}

bool CategoryStatPage::isPanelOpen() const { return m_panel->isOpen(); }

// The target state is read once at the top, since setOpen() changes it. The veil is raised before
// the panel, so the panel ends up above it and stays clickable while the veil covers the rest.
void CategoryStatPage::togglePanel()
{
    const bool open = !m_panel->isOpen();
    m_veil->setVisible(open);
    m_veil->raise();
    if (open)
        m_panel->setFilter(m_date);
    m_panel->setOpen(open);
    m_panel->raise();
}

// The year, month and both range ends are emptied before the copy, so no part of the previous
// choice can survive beside the new one. The slider, the bar and the data all read m_date, which
// is why they are refreshed only after it is complete.
void CategoryStatPage::setDateFilter(const DateFilter &f)
{
    m_date.year = -1;
    m_date.month = -1;
    m_date.setTimeRangeFilter(std::nullopt, std::nullopt, false);
    m_date.copy(&f, false);
    logger::d(QStringLiteral("========日期变化 ") + m_date.getValue().value_or(QString()));
    m_slider->refresh();
    buildAppBar();
    loadData();
}

// Built anew for each range, because both the period under the title and the colour of the filter
// icon depend on m_date.
void CategoryStatPage::buildAppBar()
{
    QLayout *l = m_barHost->layout();
    base::clearLayout(l);
    auto *title = new QWidget;
    auto *tl = new QVBoxLayout(title);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    tl->addWidget(new StyledLabel(m_category.name.value_or(QString()), [](const Theme &t) { return t.appBarTitle; }, title));
    // The kinds of range are tested in turn: the year 2024 reads "2024年度", December of it
    // "2024.12", and a range with both ends shows the two dates joined by "~". Whatever is left,
    // including a range with one end, reads as all dates.
    QString period;
    if (m_date.isYearFilter())
        period = QString::number(m_date.year) + QStringLiteral("年度");
    else if (m_date.isMonthFilter())
        period = QString::number(m_date.year) + QLatin1Char('.') + date_utils::twoDigits(m_date.month);
    else if (m_date.start && m_date.end)
        period = date_utils::format2Date(*m_date.start) + QLatin1Char('~') + date_utils::format2Date(*m_date.end);
    else
        period = S::all_date();
    auto *p = new StyledLabel(period, roles::bodySmall, title);
    p->setObjectName(QStringLiteral("categoryPeriod"));
    tl->addWidget(p);
    KLAppBar::Options o;
    o.titleWidget = title;
    o.withDivider = false;
    o.onTap = [this] { base::commonScrollToTop(m_scroll); };
    KLAppBar::BarAction a;
    a.iconAsset = QStringLiteral("assets/icons/ic_appbar_filter.png");
    // The icon is coloured when the range is neither a year nor a month, the two kinds the slider
    // can set, which hints that the choice was made in the panel.
    if (!m_date.isYearFilter() && !m_date.isMonthFilter())
        a.iconColor = swatch::shade(500);
    QWidget *filter = KLAppBar::buildSimpleBarAction([this] { togglePanel(); }, a);
    filter->setObjectName(QStringLiteral("categoryFilterButton"));
    o.actions << filter;
    l->addWidget(new KLAppBar(o, m_barHost));
}

// Starts the load without waiting for it; callers learn of the result only through the redrawn
// page.
void CategoryStatPage::loadData(bool refreshForce)
{
    async::startDetached(load(refreshForce), "category statistics");
}

// A plain function that returns the task of refresh(), so the list is swapped and the generation
// raised at the call itself. The pull indicator awaits the same task that loadData() detaches.
QCoro::Task<> CategoryStatPage::load(bool refreshForce)
{
    // The list type decides the grouping: by day inside a single month, by month for anything
    // longer. The new list stays empty until onGetData() fills it.
    if (m_date.isMonthFilter())
        m_list = std::make_unique<RangeBillListDay>();
    else
        m_list = std::make_unique<RangeBillListMonth>();
    // A range with both ends and the all-dates choice go to the server on every load, whatever
    // their stamp says; year and month ranges do so only when asked.
    const bool force = refreshForce || (m_date.start && m_date.end) || m_date.isAll();
    logger::d(QStringLiteral("========是否强制刷新 ") + (force ? QStringLiteral("true") : QStringLiteral("false")));
    // If load 3 is still waiting when another begins, m_generation becomes 4, and load 3 finds 3
    // != 4 and leaves the screen alone.
    return refresh(force, ++m_generation);
}

// Shows the local bills, decides whether the server is needed, then fetches, stores and shows the
// answer. The page may be destroyed or given another range during any wait, so self and the
// generation are tested before members are used again.
QCoro::Task<> CategoryStatPage::refresh(bool force, quint64 generation)
{
    QPointer<CategoryStatPage> self(this);
    const qint64 cateId = m_category.id.value_or(-1);
    // The range and the user are fixed here, so the request, the stamp key and the stored answer
    // belong together even if m_date or the session changes during a wait.
    DateFilter date;
    date.copy(&m_date, false);
    const QString uid = session_hooks::userIdOrEmpty();
    QList<Bill> local;
    // A failed read leaves the local list empty, and a logged-in user then gets the bills from the
    // server just as if none had been stored.
    try {
        local = BillDao().listByCategory(uid, m_category.bookId.value_or(-1), cateId, date, std::nullopt, true);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("category bills failed: ") + QString::fromUtf8(e.what()));
    }
    // A later load (another range) has started: this one's list stays off the screen.
    if (!self || generation != m_generation)
        co_return;
    // The stored bills appear at once, so the page is usable while the server is still being
    // asked.
    onGetData(local);
    const QString key = refreshKey(cateId, date);
    // Without a logged-in user the local bills are the final result.
    if (!session_hooks::loggedInUserId())
        co_return;
    // The server is skipped only if all three hold: no force, some local bills, and a stamp that
    // has not expired. An empty local list is always worth a request, since the bills may simply
    // not have been fetched.
    if (!force && !local.isEmpty() && !functions::isExpired(key, 86400000))
        co_return;
    // The answer is stored over the category's synchronised bills: no sync pass may end between
    // the request and storing it (an edit it confirmed would get the older copy back).
    SyncPass pass = co_await DataSyncer::instance().acquirePass();
    if (!self || generation != m_generation)
        co_return;
    if (session_hooks::userIdOrEmpty() != uid) {
        // Logged out (or in as someone else) while waiting for the slot: not asked for that session.
        onGetData(std::nullopt);
        co_return;
    }
    // Not one conditional expression with a co_await in each branch: GCC 12 destroys the
    // branches' temporaries wrongly there, and the page crashed on every server answer.
    APIResult<QList<Bill>> res;
    // m_category can be read here because self was tested after the last wait and nothing suspends
    // in between. A parent category uses the call that lists by parent.
    if (m_category.isParent())
        res = co_await BillAPI().listByParentCategory(uid, cateId, date, std::nullopt);
    else
        res = co_await BillAPI().listByCategory(uid, cateId, date, std::nullopt);
    // A success that carries no data counts as unanswered: it is neither stored nor stamped.
    const bool answered = res.isSuccess() && res.data;
    // Stored whether or not a later load began or the page is still there; only the screen
    // leaves a stale answer out.
    if (answered && session_hooks::userIdOrEmpty() == uid) {
        try {
            BillDao().saveAll(*res.data);
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("category bills cache failed: ") + QString::fromUtf8(e.what()));
        }
        // The stamp is set only after an answer for the same user, so a failed request leaves the
        // next load free to try again.
        functions::recordExpire(key);
    }
    // The sync slot is needed for the request and the storing only, so it is released before the
    // screen work.
    pass.reset();
    if (!self || generation != m_generation)
        co_return;
    // Without an answer this passes nothing instead of an empty list, which leaves the local bills
    // shown above in place.
    onGetData(answered ? res.data : std::nullopt);
}

// No value and an empty list differ: no value redraws what m_list already holds, while an empty
// list replaces it and leads to the no-data label. Either one marks the page as ready.
void CategoryStatPage::onGetData(const std::optional<QList<Bill>> &bills)
{
    m_ready = true;
    if (!bills) {
        rebuild();
        return;
    }
    QList<BillPtr> shared;
    for (const Bill &b : *bills)
        shared << std::make_shared<Bill>(b);
    m_list->refresh(shared);
    rebuild();
    // New bills bring the list back to the top; with an empty result there is nothing to scroll.
    if (!bills->isEmpty())
        m_scroll->verticalScrollBar()->setValue(0);
}

// Builds the card from m_list and m_date alone, taking the income or the spending side throughout
// according to the category's type.
QWidget *CategoryStatPage::buildStatLayout(QWidget *parent)
{
    const bool income = isIncome(m_category);
    const StatSet &set = m_list->statSet;
    const double total = income ? set.totalIncome() : set.totalSpend();
    const qint64 count = income ? set.incomeCount : set.spendCount;
    auto *c = new CardBox(parent);
    c->setObjectName(QStringLiteral("categoryStatCard"));
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    const QString sign = CurrencyHelper::getCommonCurrencySign();
    // With a total of 90 over 3 bills the average reads 30; with no bills it reads 0 instead of
    // dividing by zero.
    QList<stat_cards::Cell> cells{
        {S::total_amount(), date_utils::formatMoney(total, -1, sign), {}},
        {S::total_count(), QString::number(count), {}},
        {S::average_per_count(), date_utils::formatMoney(count > 0 ? total / double(count) : 0, -1, sign), {}}};
    // A bar is its group's side of the totals, so the bars add up to the total above them.
    QMap<int, double> values;
    for (const BillListItem &row : m_list->itemList) {
        if (!row.isGroup())
            continue;
        // The start time sits in the two concrete group types, not in their common base, so the
        // cast finds which one this is. A group without a time gets no bar.
        std::optional<qint64> time;
        if (auto *day = dynamic_cast<const BillGroupDay *>(row.group.get()))
            time = day->time;
        else if (auto *month = dynamic_cast<const BillGroupMonth *>(row.group.get()))
            time = month->time;
        if (!time)
            continue;
        // Bars are keyed by day number in a month range and by month number otherwise: a group
        // dated 17 May goes to 17 or to 5. The numbers are unambiguous because bars are drawn only
        // for a single month or a single year.
        const QDate d = date_utils::fromSec(*time).date();
        values.insert(m_date.isMonthFilter() ? d.day() : d.month(),
                      income ? row.group->getTotalIncome() : row.group->getTotalSpend());
    }
    // Stays null for custom ranges and all dates, where the card has three figures and no bars.
    QWidget *chart = nullptr;
    if (m_date.isYearFilter()) {
        // The average divides by the count the filter gives, while the chart has 12 slots in any
        // case; a count of 0 yields 0.
        const int n = m_date.getMonthCountOfYearFilter();
        cells << stat_cards::Cell{S::average_per_month(), date_utils::formatMoney(n > 0 ? total / n : 0, -1, sign), {}};
        chart = stat_charts::buildCategoryBars(this, values, 12, income ? 1 : 0, true, int(m_date.year), -1);
    } else if (m_date.isMonthFilter()) {
        // The same split by day: the chart runs to the last date of the month, the average uses
        // the filter's own day count.
        const int n = m_date.getDayCountOfMonthFilter();
        cells << stat_cards::Cell{S::average_per_day(), date_utils::formatMoney(n > 0 ? total / n : 0, -1, sign), {}};
        chart = stat_charts::buildCategoryBars(this, values,
                                               date_utils::getLastDateOfMonth(m_date.year, m_date.month),
                                               income ? 1 : 0, false, int(m_date.year), int(m_date.month));
    }
    const bool phonePortrait = Responsive::isMobile(this) && !Responsive::isLandscape(Responsive::windowSize(this));
    QWidget *grid = new StatTopItemsWidget(QString(), cells, phonePortrait ? 2 : 4, 3, c);
    col->addWidget(grid);
    if (chart)
        col->addWidget(chart);
    if (!m_list->cateStatMap.empty()) {
        std::vector<std::shared_ptr<CategoryStat>> stats;
        for (const auto &e : m_list->cateStatMap)
            stats.push_back(e.second);
        // Largest share first. The stable sort keeps equal values in map order, so values 50, 80,
        // 50 become 80 and then the two 50s in their former order.
        std::stable_sort(stats.begin(), stats.end(),
                         [](const auto &a, const auto &b) { return a->getValue() > b->getValue(); });
        col->addWidget(stat_charts::buildCategoryPieChart(this, stats, total, income ? 1 : 0, 0, m_showValue, true));
        auto *sw = new SwitchButton({QStringLiteral(" % "), QStringLiteral(" ¥ ")}, m_showValue ? 1 : 0, [this](int i) {
            const bool on = i == 1;
            // The change waits for the next turn of the event loop, because rebuild() clears the
            // layout that holds this very switch while its callback is still running. Choosing the
            // option already shown does nothing.
            if (on != m_showValue)
                QTimer::singleShot(0, this, [this, on] {
                    m_showValue = on;
                    rebuild();
                });
        }, c);
        sw->setObjectName(QStringLiteral("pieValueSwitch"));
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(sw);
        row->addStretch(1);
        col->addLayout(row);
    }
    return c;
}

// Recreates every row from the current members, so it can be called at any time after m_rows
// exists. Nothing in the old rows is reused, and state that must outlast it, such as m_showValue,
// lives in the page.
void CategoryStatPage::rebuild()
{
    base::clearLayout(m_rows);
    QWidget *host = m_rows->parentWidget();
    if (!m_ready) {
        m_rows->addStretch(1);
        return;
    }
    // The figures head the page also for a period without bills: they read 0.
    m_rows->addWidget(buildStatLayout(host));
    m_rows->addSpacing(12);
    if (m_list->billList.isEmpty()) {
        auto *empty = new StyledLabel(S::no_bill_data(), roles::hint, host);
        empty->setObjectName(QStringLiteral("noBillData"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(240);
        m_rows->addWidget(empty);
        m_rows->addStretch(1);
        return;
    }
    // Counts bills only, across group headers: a header, two bills, another header and one bill
    // give the rows 0, 1 and 2.
    int index = 0;
    for (const BillListItem &item : m_list->itemList) {
        if (item.isGroup()) {
            auto *header = new QWidget(host);
            header->setObjectName(QStringLiteral("billGroupHeader"));
            auto *hl = new QHBoxLayout(header);
            hl->setContentsMargins(4, 8, 4, 4);
            hl->addWidget(new StyledLabel(item.group->getTitle(), [](const Theme &t) { return t.bodySmall.withWeight(700); },
                                          header));
            hl->addStretch(1);
            hl->addWidget(new StyledLabel(item.group->getTotal(), roles::bodySmall, header));
            m_rows->addWidget(header);
        } else if (item.bill) {
            m_rows->addWidget(bill_item::buildBillItemRow(index++, *item.bill, Responsive::getItemSlideRatio(this)));
        }
    }
    m_rows->addSpacing(48);
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_rows->addStretch(1);
}

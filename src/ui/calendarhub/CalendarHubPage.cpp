#include "ui/calendarhub/CalendarHubPage.h"

#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "core/Clock.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "currency/CurrencyHelper.h"
#include "database/BillDao.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/Decorations.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/list/mvp/MonthListApi.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
enum { kCalendarRow = 1, kSummaryRow = 2 };
constexpr int kGridHeader = 44;
constexpr int kWeekLabels = 24;

QFont px(int size, int weight = 0)
{
    QFont f;
    f.setPixelSize(size);
    if (weight)
        f.setWeight(QFont::Weight(weight));
    return f;
}

QList<BillPtr> toPtrs(const QList<Bill> &bills)
{
    QList<BillPtr> out;
    out.reserve(bills.size());
    for (const Bill &b : bills)
        out << std::make_shared<Bill>(b);
    return out;
}

Book currentBookOrDefault() { return home_hooks::currentBook().value_or(Book(home_hooks::currentBookId())); }

// A day of a month; a day number the month lacks means its last day.
QDate clampedDate(int year, int month, int day)
{
    const int last = date_utils::getLastDateOfMonth(year, month);
    return QDate(year, month, qBound(1, day, last));
}
} // namespace

// ---- presenter ----

QString CalendarHubPresenterImpl::_getRefreshTimeKey(qint64 bookId, int year, int month)
{
    return QStringLiteral("main_bill_refresh_%1_%2_%3").arg(bookId).arg(year).arg(month);
}

QCoro::Task<> CalendarHubPresenterImpl::loadMonthData(bool force, int year, int month, int day)
{
    auto self = shared_from_this();
    if (!home_hooks::isLoggedIn()) {
        _loadFromDBOfMonth(year, month, day);
    } else {
        if (!force)
            _loadFromDBOfMonth(year, month, day);
        if (force || functions::isExpired(_getRefreshTimeKey(home_hooks::currentBookId(), year, month), 86400000))
            co_await _loadFromAPI(year, month, day);
    }
    if (auto *v = view())
        v->onLoadFinished();
}

void CalendarHubPresenterImpl::_loadFromDBOfMonth(int year, int month, int day)
{
    DateFilter f;
    f.setMonthFilter(year, month, false);
    BookFilter bf(currentBookOrDefault());
    const QList<Bill> bills = BillDao().listByTime(home_hooks::userId(), bf, f, std::nullopt);
    auto list = std::make_shared<RangeBillListDay>();
    list->refresh(toPtrs(bills));
    if (auto *v = view()) {
        if (!bills.isEmpty())
            v->onGetData(year, month, list, _loadFromDBOfDay(year, month, day));
        else
            v->onGetData(year, month, list, std::nullopt);
    }
}

QList<BillPtr> CalendarHubPresenterImpl::_loadFromDBOfDay(int year, int month, int day)
{
    DateFilter f;
    f.setSingleDayFilter(QDateTime(clampedDate(year, month, day), QTime(0, 0)).toSecsSinceEpoch());
    BookFilter bf(currentBookOrDefault());
    return toPtrs(BillDao().listByDay(home_hooks::userId(), f, bf));
}

void CalendarHubPresenterImpl::loadBillsByDay(int year, int month, int day)
{
    const QList<BillPtr> bills = _loadFromDBOfDay(year, month, day);
    if (auto *v = view())
        v->onGetBillsOfDay(year, month, day, bills);
}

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
    APIResult<MonthBillList> res = co_await month_list_api::fetch(req);
    if (!res.isSuccess() || !res.data)
        co_return;
    if (home_hooks::currentBookId() != bookId) {
        logger::d(QStringLiteral("calendar month of book %1 dropped: book switched").arg(bookId));
        co_return;
    }
    QList<Bill> bills;
    for (const BillPtr &b : res.data->dayList.billList)
        if (b)
            bills << *b;
    DateFilter f;
    f.setMonthFilter(year, month, false);
    // Rows waiting for sync keep their local state: the table access skips them.
    BillDao().saveMonthBillList(bills, f, std::nullopt);
    functions::recordExpire(_getRefreshTimeKey(bookId, year, month));
    auto list = std::make_shared<RangeBillListDay>();
    list->refresh(res.data->dayList.billList);
    if (auto *v = view())
        v->onGetData(year, month, list, _loadFromDBOfDay(year, month, day));
}

// ---- page ----

CalendarHubPage::CalendarHubPage(int year, int month, QWidget *parent)
    : BasePage(parent)
    , m_dayList(std::make_shared<RangeBillListDay>())
{
    setObjectName(QStringLiteral("calendarHubPage"));
    m_chosen = QDateTime::fromMSecsSinceEpoch(kclock::nowMs());
    if (year > 0 && month > 0)
        m_chosen = QDateTime(clampedDate(year, month, m_chosen.date().day()), QTime(0, 0));
    m_guideHidden = KV::getSysBool(QStringLiteral("calendar_slide_guide"), false);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = S::calendar_hub_title();
    bar.centerTitle = true;
    m_locate = KLAppBar::buildSimpleBarAction([this] { locateToday(); }, KIcon::Calendar, QString(),
                                              QStringLiteral("今天"));
    m_locate->setObjectName(QStringLiteral("locateToday"));
    bar.actions << m_locate;
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [this] { refresh(true); }, this);
        m_refresh->setObjectName(QStringLiteral("calendarRefresh"));
        bar.actions << m_refresh;
    }
    bar.onTap = [this] { m_view->scrollToTop(); };
    col->addWidget(new KLAppBar(bar, this));
    m_view = new BillListView(this);
    m_view->model()->rowOptions.showDate = true;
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
    col->addWidget(m_view, 1);
    auto *fab = new FabButton(S::add_bill(), this);
    fab->setObjectName(QStringLiteral("addBill"));
    connect(fab, &QAbstractButton::clicked, this, [this] {
        home_hooks::EditorArgs args;
        args.initType = 0;
        args.billTime = m_chosen;
        home_hooks::openBillEditor(this, args);
    });
    fab->resize(fab->sizeHint());
    fab->setParent(this);
    QTimer::singleShot(0, this, [this, fab] {
        fab->move(width() - fab->width() - 24, height() - fab->height() - 24);
        fab->raise();
    });
    rebuild();
    QTimer::singleShot(250, this, [this] {
        m_presenter = std::make_shared<CalendarHubPresenterImpl>();
        m_presenter->setView(this);
        rebuild();
        refresh(false);
    });
}

CalendarHubPage::~CalendarHubPage() = default;

void CalendarHubPage::onStart() {}

page_events::EventMap CalendarHubPage::initEventBus()
{
    auto reload = [this](const QVariant &) { refresh(false); };
    return {qMakePair(QStringLiteral("bill.on_sync_success"), page_events::Handler(reload)),
            qMakePair(QStringLiteral("bill.add"), page_events::Handler(reload)),
            qMakePair(QStringLiteral("bill.edit"), page_events::Handler(reload)),
            qMakePair(QStringLiteral("bill.delete"), page_events::Handler(reload))};
}

QString CalendarHubPage::getSchemaKey(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
}

bool CalendarHubPage::isRefreshing() const { return m_refresh && m_refresh->isRefreshing(); }

void CalendarHubPage::refresh(bool force)
{
    if (!m_presenter)
        return;
    if (m_refresh)
        m_refresh->startRefresh();
    const QDate d = m_chosen.date();
    async::startDetached(m_presenter->loadMonthData(force, d.year(), d.month(), d.day()), "calendar load");
}

void CalendarHubPage::onGetData(int year, int month, const std::shared_ptr<RangeBillListDay> &dayList,
                                const std::optional<QList<BillPtr>> &dayBills)
{
    if (m_chosen.date().year() != year || m_chosen.date().month() != month)
        return;
    m_dayList = dayList ? dayList : std::make_shared<RangeBillListDay>();
    m_dayMap.clear();
    processBillList(dayBills);
    for (const BillListItem &it : m_dayList->itemList) {
        if (auto *g = dynamic_cast<BillGroupDay *>(it.group.get())) {
            const QDate d = QDateTime::fromSecsSinceEpoch(g->time).date();
            const QString key = getSchemaKey(d.year(), d.month(), d.day());
            if (!m_dayMap.contains(key))
                m_dayMap.insert(key, it.group);
        }
    }
    if (m_refresh)
        m_refresh->stopRefresh();
    rebuild();
}

void CalendarHubPage::onLoadFinished()
{
    if (m_refresh)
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

void CalendarHubPage::processBillList(const std::optional<QList<BillPtr>> &bills)
{
    m_dayBills.clear();
    if (bills)
        for (const BillPtr &b : *bills)
            m_dayBills << std::make_shared<Bill>(*b);
    for (const BillPtr &b : m_dayBills)
        b->lastInGroup = false;
    if (!m_dayBills.isEmpty())
        m_dayBills.last()->lastInGroup = true;
}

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
            r.listIndex = i;
            rows << r;
        }
    }
    BillListRow footer;
    footer.kind = BillListRow::Footer;
    footer.height = 96;
    rows << footer;
    m_view->model()->setRows(std::move(rows));
    if (m_locate)
        m_locate->setVisible(m_chosen.date() != QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date());
}

double CalendarHubPage::cellRatio() const
{
    const QSizeF s = Responsive::windowSize(this);
    const bool landscape = Responsive::isLandscape(s);
    if (!landscape && Responsive::isMobile(s))
        return Responsive::isSmallPhone(s) ? 0.8 : 0.8666666666666667;
    if (landscape && s.width() > 800)
        return 2.2;
    return 1.5555555555555554;
}

QDate CalendarHubPage::firstShownDay() const
{
    const QDate first(m_chosen.date().year(), m_chosen.date().month(), 1);
    return first.addDays(-(first.dayOfWeek() % 7)); // weeks start on Sunday
}

int CalendarHubPage::rowsShown() const
{
    const QDate first(m_chosen.date().year(), m_chosen.date().month(), 1);
    const int cells = first.dayOfWeek() % 7 + first.daysInMonth();
    return (cells + 6) / 7;
}

int CalendarHubPage::calendarHeight(int width) const
{
    const int cw = (width - 8) / 7;
    return kGridHeader + kWeekLabels + rowsShown() * int(cw / cellRatio()) + 8;
}

QRect CalendarHubPage::dayCellRect(const QDate &day) const
{
    const int w = m_view->canvas()->width() - 24;
    const int cw = (w - 8) / 7;
    const int ch = int(cw / cellRatio());
    const int idx = int(firstShownDay().daysTo(day));
    if (idx < 0 || idx >= rowsShown() * 7)
        return {};
    return QRect(12 + 4 + (idx % 7) * cw, 12 + kGridHeader + kWeekLabels + (idx / 7) * ch, cw, ch);
}

QStringList CalendarHubPage::cellTexts(const QDate &day) const
{
    QStringList out;
    if (day.month() != m_chosen.date().month())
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

void CalendarHubPage::paintCalendar(QPainter &p, const QRect &r) const
{
    const Theme &t = AppTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(base::roundedPath(QRectF(r), base::buildRoundCorner(true)), t.cardColor);
    const QDate chosen = m_chosen.date();
    p.setFont(px(16, 700));
    p.setPen(t.textMain);
    p.drawText(QRect(r.left(), r.top(), r.width(), kGridHeader), Qt::AlignCenter,
               QStringLiteral("%1年%2月").arg(chosen.year()).arg(date_utils::twoDigits(chosen.month())));
    icons::paint(p, QRectF(r.left() + 12, r.top() + 12, 20, 20), KIcon::ChevronLeft, t.hintColor);
    icons::paint(p, QRectF(r.right() - 32, r.top() + 12, 20, 20), KIcon::ChevronRight, t.hintColor);
    const int cw = (r.width() - 8) / 7;
    const int ch = int(cw / cellRatio());
    static const char *const kWeek[] = {"日", "一", "二", "三", "四", "五", "六"};
    p.setFont(px(12));
    p.setPen(t.hintColor);
    for (int i = 0; i < 7; ++i)
        p.drawText(QRect(r.left() + 4 + i * cw, r.top() + kGridHeader, cw, kWeekLabels), Qt::AlignCenter,
                   QString::fromUtf8(kWeek[i]));
    const QDate first = firstShownDay();
    for (int i = 0; i < rowsShown() * 7; ++i) {
        const QDate d = first.addDays(i);
        const QRect cell(r.left() + 4 + (i % 7) * cw + 2, r.top() + kGridHeader + kWeekLabels + (i / 7) * ch + 4,
                         cw - 4, ch - 8);
        const bool inMonth = d.month() == chosen.month();
        const bool sel = inMonth && d == chosen;
        QColor c = sel ? t.secondary : (inMonth ? t.textMain : t.textCaption);
        if (!inMonth)
            c.setAlphaF(0.5);
        if (sel) {
            QColor bg = t.secondary;
            bg.setAlphaF(0.2);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(cell, 2, 2);
        }
        const QStringList texts = inMonth ? cellTexts(d) : QStringList();
        const int lineH = 14;
        int y = cell.top() + (cell.height() - (20 + 2 * lineH)) / 2;
        p.setFont(px(14, 500));
        p.setPen(c);
        p.drawText(QRect(cell.left(), y, cell.width(), 20), Qt::AlignCenter, date_utils::twoDigits(d.day()));
        y += 20;
        const auto g = m_dayMap.value(getSchemaKey(d.year(), d.month(), d.day()));
        int line = 0;
        if (g && inMonth) {
            const QFontMetrics fm(px(10));
            p.setFont(px(10));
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
    if (!m_guideHidden) {
        const QRect guide(r.left() + 24, r.top() + kGridHeader + 8, r.width() - 48, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0xAA));
        p.drawRoundedRect(guide, 8, 8);
        p.setFont(px(13));
        p.setPen(Qt::white);
        p.drawText(guide, Qt::AlignCenter, S::calendar_hub_slide_tips());
    }
    p.restore();
}

void CalendarHubPage::paintSummary(QPainter &p, const QRect &r) const
{
    const Theme &t = AppTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(base::roundedPath(QRectF(r), base::buildRoundCorner(false, true)), t.cardColor);
    p.setPen(QPen(t.dividerColor, 0.5));
    p.drawLine(QPointF(r.left() + 16, r.top() + 0.5), QPointF(r.right() - 16, r.top() + 0.5));
    const StatSet &s = m_dayList->statSet;
    const QString sign = CurrencyHelper::getCommonCurrencySign();
    const QList<QPair<QString, double>> items = {{S::month_income(), s.totalIncome()},
                                                 {S::month_spend(), s.totalSpend()},
                                                 {S::month_balance(), s.jieYu()}};
    const int w = (r.width() - 32) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRect cell(r.left() + 16 + i * w, r.top() + 16, w, 52);
        const Qt::Alignment a = i == 0 ? Qt::AlignLeft : (i == 1 ? Qt::AlignHCenter : Qt::AlignRight);
        p.setFont(px(12));
        p.setPen(t.hintColor);
        p.drawText(QRect(cell.left(), cell.top(), cell.width(), 18), a | Qt::AlignVCenter, items[i].first);
        const QFont f = px(16, 700);
        p.setFont(f);
        p.setPen(t.textSubtitle);
        p.drawText(QRect(cell.left(), cell.top() + 22, cell.width(), 24), a | Qt::AlignVCenter,
                   QFontMetrics(f).elidedText(date_utils::formatMoney(items[i].second, -1, sign), Qt::ElideRight, cell.width()));
    }
    p.restore();
}

void CalendarHubPage::clickDay(const QDate &day)
{
    if (day == m_chosen.date())
        return;
    if (day.month() != m_chosen.date().month() || day.year() != m_chosen.date().year()) {
        changeMonth(day.year(), day.month());
        return;
    }
    const QTime now = QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).time();
    m_chosen = QDateTime(day, now);
    if (!m_guideHidden) {
        m_guideHidden = true;
        KV::saveSysBool(QStringLiteral("calendar_slide_guide"), true);
    }
    rebuild();
    if (m_presenter)
        m_presenter->loadBillsByDay(day.year(), day.month(), day.day());
}

void CalendarHubPage::changeMonth(int year, int month)
{
    if (!m_guideHidden) {
        m_guideHidden = true;
        KV::saveSysBool(QStringLiteral("calendar_slide_guide"), true);
    }
    const QTime now = QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).time();
    m_chosen = QDateTime(QDate(year, month, 1), now);
    m_dayList = std::make_shared<RangeBillListDay>();
    m_dayMap.clear();
    m_dayBills.clear();
    rebuild();
    refresh(false);
}

void CalendarHubPage::locateToday()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kclock::nowMs());
    const bool otherMonth = now.date().month() != m_chosen.date().month() || now.date().year() != m_chosen.date().year();
    m_chosen = now;
    if (otherMonth) {
        m_dayList = std::make_shared<RangeBillListDay>();
        m_dayMap.clear();
        m_dayBills.clear();
        rebuild();
        refresh(false);
        return;
    }
    rebuild();
    if (m_presenter)
        m_presenter->loadBillsByDay(now.date().year(), now.date().month(), now.date().day());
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
    const QPoint canvasPos(pos.x(), pos.y() + m_view->rowTop(row));
    const int w = m_view->canvas()->width() - 24;
    if (pos.y() >= 12 && pos.y() < 12 + kGridHeader) {
        const QDate d = m_chosen.date();
        if (pos.x() < 12 + 48) {
            const QDate prev = QDate(d.year(), d.month(), 1).addMonths(-1);
            changeMonth(prev.year(), prev.month());
        } else if (pos.x() > 12 + w - 48) {
            const QDate next = QDate(d.year(), d.month(), 1).addMonths(1);
            changeMonth(next.year(), next.month());
        } else {
            QPointer<CalendarHubPage> self = this;
            QWidget *sheet = base::buildChooseMonthSheet(d.year(), d.month(), std::nullopt, false, [self](int y, int m) {
                if (self && m > 0 && (y != self->m_chosen.date().year() || m != self->m_chosen.date().month()))
                    self->changeMonth(y, m);
            });
            base::showSheet(this, sheet);
        }
        return;
    }
    const QDate first = firstShownDay();
    for (int i = 0; i < rowsShown() * 7; ++i) {
        const QDate d = first.addDays(i);
        if (dayCellRect(d).contains(canvasPos)) {
            clickDay(d);
            return;
        }
    }
}

#include "ui/stat/BillStatPage.h"

#include "book/BookManager.h"
#include "core/async/Detach.h"
#include "core/kv/KV.h"
#include "core/stat/LocalStatHelper.h"
#include "core/stat/StatFigures.h"
#include "currency/CurrencyHelper.h"
#include "database/BookMemberDao.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/book/BookItems.h"
#include "ui/common/Decorations.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/Tappable.h"
#include "ui/stat/FilterPanels.h"
#include "ui/stat/StatCards.h"
#include "ui/stat/StatCharts.h"
#include "ui/stat/StatPresenter.h"
#include "ui/stat/StatSheets.h"
#include "ui/stat/StatTitleWidget.h"
#include "ui/stat/StatTitleWidgetPC.h"
#include "ui/stat/StatTopItemsWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "utils/date_utils.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

// ---- filters ----

StatFilters::StatFilters(QObject *parent)
    : QObject(parent)
    , books(BookManager::instance().currentBook)
{
}

void StatFilters::bump()
{
    ++refreshCount;
    emit refreshRequested();
}

bool StatFilters::forceRule() const
{
    return (date.start && date.end) || books.books.size() > 1 || !members.members.isEmpty();
}

namespace {
QWidget *card(QWidget *parent, QVBoxLayout **inner, const base::CornerRadii &corners = base::buildRoundCorner())
{
    auto *c = new CardBox(parent);
    c->setCorners(corners);
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(12, 12, 12, 12);
    l->setSpacing(8);
    *inner = l;
    return c;
}

QWidget *boldTitle(const QString &text, QWidget *parent)
{
    auto *l = new StyledLabel(text, [](const Theme &t) { return t.bodyMedium.withWeight(700); }, parent);
    return l;
}

// A plain box that calls back when tapped (the book block's header row).
using TapArea = Tappable<QWidget>;

} // namespace

// ---- filter list ----

BillStatFilterList::BillStatFilterList(StatFilters *filters, bool isWide, QWidget *parent)
    : QWidget(parent)
    , m_filters(filters)
    , m_wide(isWide)
{
    setObjectName(isWide ? QStringLiteral("statFilterListWide") : QStringLiteral("statFilterListNarrow"));
    const QDate today = date_utils::fromSec(kclock::nowSec()).date();
    m_panelDate.setMonthFilter(today.year(), today.month(), false);
    if (!isWide && filters)
        m_panelDate.copy(&filters->date, false);
    // Beside the statistics the chips mark the period shown, also in a list made anew when the
    // window's width class changed.
    followShownDate();
    if (filters) {
        m_books.copy(filters->books, false);
        m_members.copy(filters->members, false);
    }
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 12, 0, 64);
    m_col->setSpacing(12);
    rebuild();
    // Beside the statistics the blocks show the statistics filters, whoever changed them.
    if (filters && isWide)
        connect(filters, &StatFilters::refreshRequested, this, [this] {
            const std::optional<QString> shownMembers = m_members.getValue();
            if (m_filters)
                m_members.copy(m_filters->members, false);
            const bool periodChanged = followShownDate();
            // The book block holds the column's own choice; the member block reads the members
            // of the books: both stay unless the members changed.
            if (m_members.getValue() != shownMembers)
                rebuild();
            else if (periodChanged)
                rebuildTimePanel();
        });
    // The books arrive after the first frame: the stored list, then the server's when it is old.
    m_bookPresenter.setView(this);
    QPointer<BillStatFilterList> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            async::startDetached(self->m_bookPresenter.refresh(-1, false), "statistics book list");
    });
}

bool BillStatFilterList::followShownDate()
{
    if (!m_wide || !m_filters)
        return false;
    const DateFilter &d = m_filters->date;
    const auto shown = std::make_tuple(d.year, d.month, d.start, d.end);
    // A custom range being picked stays until the shown period itself changes.
    if (m_followed && *m_followed == shown)
        return false;
    m_followed = shown;
    m_panelDate.year = d.year;
    m_panelDate.month = d.month;
    m_panelDate.start = d.start;
    m_panelDate.end = d.end;
    return true;
}

const DateFilter &BillStatFilterList::getDateFilter() const
{
    return m_wide && m_filters ? m_filters->date : m_panelDate;
}

void BillStatFilterList::rebuild()
{
    base::clearLayout(m_col, base::LayoutClear::Hidden);
    m_timePanel = buildTimePanel();
    m_col->addWidget(m_timePanel);
    if (QWidget *books = buildBookBlock())
        m_col->addWidget(books);
    if (QWidget *members = buildMemberBlock())
        m_col->addWidget(members);
    m_col->addStretch(1);
}

void BillStatFilterList::rebuildTimePanel()
{
    if (!m_timePanel) {
        rebuild();
        return;
    }
    QWidget *panel = buildTimePanel();
    // The chip tapped may still be running its handler: the old panel goes later.
    delete m_col->replaceWidget(m_timePanel, panel);
    m_timePanel->hide();
    m_timePanel->deleteLater();
    m_timePanel = panel;
}

void BillStatFilterList::onDateChanged(int year, int month)
{
    if (month < 1)
        m_panelDate.setYearFilter(year, false);
    else
        m_panelDate.setMonthFilter(year, month, false);
    if (m_wide && m_filters) {
        if (month < 1)
            m_filters->date.setYearFilter(year);
        else
            m_filters->date.setMonthFilter(year, month);
        // The column follows the statistics' period on its own; the period already shown
        // still clears a custom range being picked.
        const QPointer<QWidget> panel = m_timePanel;
        m_filters->bump();
        if (m_timePanel != panel)
            return;
    }
    rebuildTimePanel();
}

void BillStatFilterList::pickCustom(bool isStart, const QDateTime &date)
{
    logger::d(QStringLiteral("======newDate ") + date.toString(Qt::ISODate));
    std::optional<QDateTime> start = m_panelDate.start;
    std::optional<QDateTime> end = m_panelDate.end;
    // Whole days: the picker keeps a time of day, which the range does not count.
    if (isStart) {
        start = date;
        if (end && date.date() > end->date())
            end.reset();
    } else {
        end = date;
        if (start && date.date() < start->date())
            start.reset();
    }
    m_panelDate.year = -1;
    m_panelDate.month = -1;
    m_panelDate.setTimeRangeFilter(start, end, false);
    rebuildTimePanel();
}

QWidget *BillStatFilterList::buildTimePanel()
{
    QVBoxLayout *l = nullptr;
    QWidget *c = card(this, &l);
    c->setObjectName(QStringLiteral("statFilterTimePanel"));
    l->addWidget(boldTitle(S::date(), c));
    const QDate today = date_utils::fromSec(kclock::nowSec()).date();
    const QDate lastMonth = today.addMonths(-1);
    if (m_wide) {
        auto *grid = new QGridLayout;
        grid->setSpacing(8);
        QList<QWidget *> chips{
            new FilterDatePeriodButton(S::date_filter_this_month(), m_panelDate.isThisMonth(),
                                       [this, today] { onDateChanged(today.year(), today.month()); }, {}, c),
            new FilterDatePeriodButton(S::date_filter_last_month(),
                                       m_panelDate.year == lastMonth.year() && m_panelDate.month == lastMonth.month(),
                                       [this, lastMonth] { onDateChanged(lastMonth.year(), lastMonth.month()); }, {}, c),
            new FilterDatePeriodButton(S::date_filter_this_year(), m_panelDate.isThisYear(),
                                       [this, today] { onDateChanged(today.year(), -1); }, {}, c),
            new FilterDatePeriodButton(S::date_filter_last_year(), m_panelDate.isLastYear(),
                                       [this, today] { onDateChanged(today.year() - 1, -1); }, {}, c),
            new FilterDatePeriodButton(QString::number(today.year() - 1) + QLatin1Char('-') + QString::number(today.year()),
                                       m_panelDate.isLast2Year(),
                                       [this] {
                                           if (!m_filters)
                                               return;
                                           m_filters->date.year = -1;
                                           m_filters->date.month = -1;
                                           m_filters->date.convertLast2Year();
                                           m_filters->bump();
                                       },
                                       {}, c),
            new FilterDatePeriodButton(S::date_filter_more(), false,
                                       [this, today] {
                                           const int y = m_panelDate.year > 0 ? int(m_panelDate.year) : today.year();
                                           const int m = m_panelDate.month > 0 ? int(m_panelDate.month) : -1;
                                           QPointer<BillStatFilterList> self(this);
                                           QWidget *sheet = base::buildChooseMonthSheet(
                                               y, m, today.year() + 1, true, [self](int year, int month) {
                                                   if (self)
                                                       self->onDateChanged(year, month);
                                               });
                                           base::showSheet(this, sheet);
                                       },
                                       {}, c)};
        for (int i = 0; i < chips.size(); ++i) {
            chips[i]->setObjectName(QStringLiteral("timeChip%1").arg(i));
            grid->addWidget(chips[i], i / 2, i % 2);
        }
        l->addLayout(grid);
        l->addWidget(new Divider(Qt::Horizontal, c));
        l->addWidget(new StyledLabel(S::date_title_custom(), roles::bodySmall, c));
    }
    // The custom row.
    const Theme &t = AppTheme::current();
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto chip = [&](bool isStart) {
        const std::optional<QDateTime> d = (m_panelDate.start || m_panelDate.end)
            ? (isStart ? m_panelDate.start : m_panelDate.end)
            : std::nullopt;
        auto *b = new FilterDatePeriodButton(d ? date_utils::format2Date(*d)
                                               : (isStart ? S::common_start_date() : S::common_end_date()),
                                             bool(d), {}, t.hintColor, c);
        b->setObjectName(isStart ? QStringLiteral("customStart") : QStringLiteral("customEnd"));
        QPointer<BillStatFilterList> self(this);
        connect(b, &QAbstractButton::clicked, this, [self, isStart, d] {
            date_utils::showCupertinoDatePicker(self, d ? d : std::optional<QDateTime>(date_utils::fromSec(kclock::nowSec())),
                                                [self, isStart](const QDateTime &picked) {
                                                    if (self)
                                                        self->pickCustom(isStart, picked);
                                                });
        });
        return b;
    };
    row->addWidget(chip(true));
    row->addWidget(new StyledLabel(QStringLiteral("-"), roles::bodyMedium, c));
    row->addWidget(chip(false));
    if (m_wide && m_panelDate.start && m_panelDate.end) {
        auto *ok = new FilterDatePeriodButton(S::common_confirm(), true, [this] {
            if (!m_filters)
                return;
            m_filters->date.year = -1;
            m_filters->date.month = -1;
            m_filters->date.setTimeRangeFilter(m_panelDate.start, m_panelDate.end);
            m_filters->bump();
        }, {}, c);
        ok->setObjectName(QStringLiteral("customConfirm"));
        row->addWidget(ok);
    }
    row->addStretch(1);
    l->addLayout(row);
    return c;
}

void BillStatFilterList::onGetList(const QList<Book> &list, bool)
{
    m_offeredBooks = list;
    rebuild();
}

void BillStatFilterList::_toggleBookList()
{
    m_booksExpanded = !m_booksExpanded;
    rebuild();
}

QWidget *BillStatFilterList::buildBookBlock()
{
    QList<Book> books = m_offeredBooks;
    // A chosen book the list does not hold (the local default book) is still offered.
    for (const Book &b : m_books.books) {
        bool listed = false;
        for (const Book &o : books)
            listed = listed || o.bookid == b.bookid;
        if (!listed)
            books.prepend(b);
    }
    if (books.isEmpty())
        return nullptr;
    QVBoxLayout *l = nullptr;
    QWidget *c = card(this, &l);
    c->setObjectName(QStringLiteral("statFilterBookList"));
    l->setSpacing(12);
    auto *header = new TapArea([this] { _toggleBookList(); }, c);
    header->setObjectName(QStringLiteral("bookListHeader"));
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(boldTitle(S::title_choose_book(), header));
    titles->addWidget(new StyledLabel(S::hint_choose_book_more(), roles::bodySmall, header));
    hl->addLayout(titles, 1);
    if (m_booksExpanded && m_wide && m_bookChanged) {
        auto *ok = new FilterDatePeriodButton(S::common_confirm(), true, [this] {
            if (!m_filters)
                return;
            m_filters->books.copy(m_books);
            m_filters->bump();
        }, {}, header);
        ok->setObjectName(QStringLiteral("bookConfirm"));
        hl->addWidget(ok);
    }
    auto *arrow = new ArrowIndicator(header);
    arrow->setObjectName(QStringLiteral("bookListArrow"));
    arrow->setPointingDown(m_booksExpanded);
    hl->addWidget(arrow);
    l->addWidget(header);
    if (!m_booksExpanded)
        return c;
    const int cols = std::min<int>(2, int(books.size()));
    QList<QWidget *> cells;
    for (const Book &b : books) {
        BookItemWidget::Options o;
        o.book = b;
        o.isChecked = m_books.contains(b.bookid.value_or(-1));
        o.onClick = [this](const Book &book) {
            if (m_books.books.size() == 1 && m_books.contains(book.bookid.value_or(-1)))
                return;  // at least one book stays chosen
            m_books.toggle(book);
            m_bookChanged = true;
            rebuild();
        };
        o.checkCentered = true;
        o.alwaysClickable = true;
        cells << new BookItemWidget(o);
    }
    auto *grid = new BookGrid(c);
    grid->setObjectName(QStringLiteral("statBookGrid"));
    grid->setCells(cells, cols, std::max(Book::getBookRatio(this, cols), 3.0));
    l->addWidget(grid);
    return c;
}

QList<BookMember> BillStatFilterList::_loadMemberList() const
{
    QList<BookMember> offered;
    QSet<QString> seen;
    try {
        for (const Book &b : m_books.books)
            for (const BookMember &m : BookMemberDao().listByBook(b.bookid))
                if (m.id && !seen.contains(*m.id)) {
                    seen.insert(*m.id);
                    offered << m;
                }
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("book members unreadable: ") + QString::fromUtf8(e.what()));
    }
    return offered;
}

void BillStatFilterList::_onChooseUser(const BookMember &member)
{
    m_members.toggle(member);
    if (m_wide && m_filters) {
        m_filters->members.copy(m_members, false);
        m_filters->bump();
    }
    rebuild();
}

QWidget *BillStatFilterList::buildMemberBlock()
{
    if (!session_hooks::loggedInUserId())
        return nullptr;
    const QList<BookMember> offered = _loadMemberList();
    QVBoxLayout *l = nullptr;
    QWidget *c = card(this, &l);
    c->setObjectName(QStringLiteral("bookMemberFilterList"));
    l->setSpacing(2);
    l->addWidget(boldTitle(S::book_member_title(), c));
    l->addWidget(new StyledLabel(S::member_filter_hint(), roles::bodySmall, c));
    if (offered.isEmpty())
        return c;
    l->addSpacing(10);
    QList<QWidget *> cells;
    for (const BookMember &m : offered)
        cells << new BookMemberForChoose(m, m_members.contains2(m), [this, m] { _onChooseUser(m); });
    auto *grid = new BookGrid(c);
    grid->setObjectName(QStringLiteral("statMemberGrid"));
    grid->setCells(cells, 5, 0.5);
    l->addWidget(grid);
    return c;
}

// ---- filter page ----

StatFilterPageForMobile::StatFilterPageForMobile(StatFilters *filters, OnFilter onFilterSelected, QWidget *parent)
    : BasePage(parent)
    , m_onFilter(std::move(onFilterSelected))
{
    setObjectName(QStringLiteral("statFilterPageForMobile"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options o;
    o.title = S::stat_title_custom();
    auto *ok = KLAppBar::buildSimpleBarAction([this] { confirm(); }, KIcon::None, S::common_confirm());
    ok->setObjectName(QStringLiteral("filterPageConfirm"));
    o.actions << ok;
    col->addWidget(new KLAppBar(o, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *wrap = new QWidget(scroll);
    auto *wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(12, 0, 12, 0);
    m_list = new BillStatFilterList(filters, false, wrap);
    wl->addWidget(m_list);
    scroll->setWidget(wrap);
    col->addWidget(scroll, 1);
}

void StatFilterPageForMobile::confirm()
{
    if (m_onFilter && m_list)
        m_onFilter(&m_list->getDateFilter(), &m_list->getBookFilter(), &m_list->getMemberFilter());
    base::popPage(this);
}

// ---- page ----

BillStatPage::BillStatPage(int year, int month, QWidget *parent)
    : BasePage(parent)
    , m_filters(new StatFilters(this))
{
    setObjectName(QStringLiteral("billStatPage"));
    m_stat = LocalStatHelper::zero();
    if (year > 0 && month > 0)
        m_filters->date.setMonthFilter(year, month, false);
    QPointer<BillStatPage> self(this);
    m_presenter = new StatPresenterImpl(this, [self](const std::optional<TimeRangeStatistics> &s) {
        if (self)
            self->onGetData(s);
    });
    connect(m_filters, &StatFilters::refreshRequested, this, &BillStatPage::onFilterChanged);
    // A timer rather than a queued call: the layout and paint of one part, queued meanwhile,
    // come in a turn before the next part, not in the same one.
    m_partTimer = new QTimer(this);
    m_partTimer->setSingleShot(true);
    m_partTimer->setInterval(0);
    connect(m_partTimer, &QTimer::timeout, this, &BillStatPage::appendNextPart);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    buildFrame();
}

BillStatPage::~BillStatPage() = default;

bool BillStatPage::isNarrow() const
{
    const QSizeF s = Responsive::windowSize(this);
    return (Responsive::isMobile(s) && !Responsive::isLandscape(s)) || Responsive::isSmallTablet(s);
}

void BillStatPage::onStart()
{
    QTimer::singleShot(0, this, [this] { refresh(false); });
}

void BillStatPage::resizeEvent(QResizeEvent *)
{
    const int cls = (isNarrow() ? 0 : 1) + (Responsive::isDesktop(this) ? 2 : 0) + (Responsive::isMobile(this) ? 4 : 0);
    if (cls != m_layoutClass)
        QTimer::singleShot(0, this, [this] { buildFrame(); });
}

void BillStatPage::refresh(bool force)
{
    m_forceRefresh = force;
    if (m_refreshButton)
        m_refreshButton->startRefresh();
    async::startDetached(m_presenter->refresh(m_filters->date, m_filters->books, m_filters->members, m_forceRefresh),
                         "statistics refresh");
}

void BillStatPage::onFilterChanged()
{
    // Only the title bar follows the filters; the filter column beside the statistics stays as
    // it is (its scroll position, folded book grid and confirm chip), the list follows the data.
    // The title follows the period on its own: the bar is made anew only for the filter
    // button's mark of filters that only the server answers.
    if (!m_appBar || !m_frame) {
        buildFrame();
    } else if (m_appBarMarksForce != (isNarrow() && m_filters->forceRule())) {
        KLAppBar *bar = buildAppBar();
        if (QLayout *col = m_frame->layout())
            delete col->replaceWidget(m_appBar, bar);
        m_appBar->hide();
        m_appBar->deleteLater();
        m_appBar = bar;
        bar->show();
    }
    // The figures shown give way to those of the new filters: their rows below the first
    // screen are not built in the meantime.
    if (m_partTimer->isActive()) {
        m_partTimer->stop();
        m_detailsHeld = true;
    }
    refresh(m_filters->forceRule());
}

void BillStatPage::onGetFilter(const DateFilter *date, const BookFilter *books, const BookMemberFilter *members)
{
    if (date && ((date->start && date->end) || date->year > 0 || date->isAll()))
        m_filters->date.copy(date);
    if (date && date->isAll()) {
        m_filters->date.year = -1;
        m_filters->date.month = -1;
        m_filters->date.setTimeRangeFilter(std::nullopt, std::nullopt);
    }
    if (books)
        m_filters->books.copy(*books);
    if (members)
        m_filters->members.copy(*members);
    m_filters->bump();
}

void BillStatPage::onGetData(const std::optional<TimeRangeStatistics> &s)
{
    // The spinner stops after the new figures are painted: stopped before, it had the
    // summary's paint take the app bar along.
    const auto stopSpinner = qScopeGuard([this] {
        if (m_refreshButton)
            m_refreshButton->stopRefresh();
    });
    // The list stays as it is: it gets the rows it held back.
    auto keepList = [this] {
        if (m_detailsHeld) {
            m_detailsHeld = false;
            queueNextPart();
        }
    };
    if (!s) {
        keepList();
        return;
    }
    TimeRangeStatistics stat = *s;
    stat.prepare();
    m_forceRefresh = true;
    // The server's figures mostly repeat the local ones just shown: the list stays as it is.
    const QString key = StatPresenterImpl::filtersKey(m_filters->date, m_filters->books, m_filters->members);
    if (m_hasData && key == m_shownKey && stat_figures::of(stat) == stat_figures::of(m_stat)) {
        keepList();
        return;
    }
    m_shownKey = key;
    // The other kind's categories when the chosen kind has none; with none of either, the
    // choice stays (flipping it on each such answer left it to how many answers came).
    if (const int other = 1 - m_cateType;
        stat.getCateStatCount(m_cateType) < 1 && stat.getCateStatCount(other) > 0)
        m_cateType = other;
    m_stat = std::move(stat);
    m_hasData = true;
    rebuildList();
    paintSummaryNow();
}

namespace {
// Places the widgets inside w now, from the outside in, as their layouts would in later turns.
void layOutNow(QWidget *w)
{
    if (QLayout *l = w->layout())
        l->activate();
    for (QObject *o : w->children())
        if (auto *child = qobject_cast<QWidget *>(o); child && !child->isWindow() && child->layout())
            layOutNow(child);
}
} // namespace

void BillStatPage::paintSummaryNow()
{
    // The new figures are painted in this turn, laid out and shown at once rather than by the
    // events that would place and show them later: other work waiting in the queue (the cards
    // of the figures before going away) would otherwise come first. The cards after the
    // summary follow from the next turn on.
    if (!m_scroll || !m_listLayout || !m_scroll->isVisible())
        return;
    QList<QWidget *> shown;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (QWidget *w = m_listLayout->itemAt(i)->widget(); w && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            w->show();
            shown << w;
        }
    layOutListNow();
    for (QWidget *w : std::as_const(shown))
        layOutNow(w);
    m_scroll->viewport()->repaint();
}

void BillStatPage::setCateType(int type)
{
    if (type == m_cateType)
        return;
    m_cateType = type;
    rebuildList();
}

KLAppBar *BillStatPage::buildAppBar()
{
    const bool narrow = isNarrow();
    m_appBarMarksForce = false;
    KLAppBar::Options o;
    o.titleWidget = narrow ? static_cast<QWidget *>(new StatTitleWidget(m_filters))
                           : new StatTitleWidgetPC(*m_filters);
    o.centerTitle = true;
    o.withDivider = true;
    o.onTap = [this] {
        if (m_scroll)
            base::commonScrollToTop(m_scroll);
    };
    auto *refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [this] { this->refresh(true); }, m_frame);
    refresh->setObjectName(QStringLiteral("statRefresh"));
    m_refreshButton = refresh;
    o.actions << refresh;
    if (narrow) {
        KLAppBar::BarAction a;
        a.iconAsset = QStringLiteral("assets/icons/ic_appbar_filter.png");
        m_appBarMarksForce = m_filters->forceRule();
        if (m_appBarMarksForce)
            a.iconColor = AppTheme::current().secondary;
        a.tooltips = S::stat_title_custom();
        QWidget *filterButton = KLAppBar::buildSimpleBarAction(
            [this] {
                QPointer<BillStatPage> self(this);
                base::gotoPage(this, new StatFilterPageForMobile(
                                         m_filters, [self](const DateFilter *d, const BookFilter *b,
                                                           const BookMemberFilter *m) {
                                             if (self)
                                                 self->onGetFilter(d, b, m);
                                         }));
            },
            a);
        filterButton->setObjectName(QStringLiteral("statFilterButton"));
        o.actions << filterButton;
    }
    return new KLAppBar(o, m_frame);
}

void BillStatPage::buildFrame()
{
    m_layoutClass = (isNarrow() ? 0 : 1) + (Responsive::isDesktop(this) ? 2 : 0) + (Responsive::isMobile(this) ? 4 : 0);
    if (m_frame) {
        layout()->removeWidget(m_frame);
        m_frame->deleteLater();
    }
    m_frame = new QWidget(this);
    auto *col = new QVBoxLayout(m_frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const bool narrow = isNarrow();
    m_appBar = buildAppBar();
    col->addWidget(m_appBar);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(12, 0, 12, 0);
    body->setSpacing(12);
    m_scroll = new QScrollArea(m_frame);
    m_scroll->setObjectName(QStringLiteral("statList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listHost = new QWidget(m_scroll);
    m_listLayout = new QVBoxLayout(listHost);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(12);
    m_scroll->setWidget(listHost);
    body->addWidget(m_scroll, 7);
    if (!narrow) {
        auto *side = new QScrollArea(m_frame);
        side->setWidgetResizable(true);
        side->setFrameShape(QFrame::NoFrame);
        side->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        side->setWidget(new BillStatFilterList(m_filters, true, side));
        const bool desktop = Responsive::isDesktop(this);
        side->setMinimumWidth(desktop ? 250 : 200);
        side->setMaximumWidth(desktop ? 350 : 300);
        body->addWidget(side, 3);
    }
    col->addLayout(body, 1);
    layout()->addWidget(m_frame);
    rebuildList();
}

void BillStatPage::rebuildList()
{
    if (!m_listLayout)
        return;
    // What the cards chose, read before they go; a member card that was not shown held no pick.
    if (!m_memberCard)
        m_memberType = 0;
    // The empty card shown before the first figures holds no choice of the person's; a card not
    // built yet leaves the choice of the one before it.
    if (m_chartCard && m_chartHadData)
        m_chartChoice = ChartChoice{m_chartCard->isDaily(), m_chartPlace, m_chartCard->type(), m_chartCard->mode()};
    m_memberCard = nullptr;
    m_chartCard = nullptr;
    m_categoryCard = nullptr;
    m_chartPlace = -1;
    // The summary of this list takes the new figures in its cells when they fit them: no grid
    // is made, styled and laid out anew before the figures are painted.
    QPointer<StatTopItemsWidget> summary = m_summary;
    if (summary && m_listLayout->indexOf(summary) >= 0)
        m_listLayout->removeWidget(summary);
    else
        summary = nullptr;
    QWidget *host = m_listLayout->parentWidget();
    // The list keeps its height until its last card is back: the scroll bar stays as it was, and
    // with it the width the cards get, so that no chart is laid out at one width and again at the
    // other once the cards outgrow the window. The scroll position stays as well.
    host->setMinimumHeight(host->height());
    // The cards of the figures before are hidden at once: none of them is painted beside the
    // new figures while they wait to be deleted. They go before the summary takes the figures:
    // a cell it adds lays out the list as it shows, which would squeeze the old charts into
    // the list's height and lay each of them out once more. They are deleted one per turn,
    // before the new parts: all at once, right after the new figures, they held the window
    // as long again as the figures did.
    for (QWidget *w : base::takeWidgets(m_listLayout))
        m_leaving << w;
    if (summary && !summary->showFigures(m_stat)) {
        summary->hide();
        m_leaving << summary.data();
        summary = nullptr;
    }
    const TimeRangeStatistics &s = m_stat;
    const DateFilter &date = m_filters->date;
    // 1: the note on books whose months start on different days.
    if (date.isMonthFilter() && m_filters->books.books.size() > 1 && !m_filters->books.getBookConfig()) {
        auto *note = new StyledLabel(S::book_range_multiple_not_same(), roles::bodySmall, host);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        m_listLayout->addWidget(note);
    } else {
        m_listLayout->addSpacing(0);
    }
    if (!summary)
        summary = new StatTopItemsWidget(m_stat, m_filters, this);
    m_summary = summary;
    m_listLayout->addWidget(summary);
    QPointer<BillStatPage> self(this);
    // The member card is the row after the summary whenever it shows; the chart follows it.
    const bool members = s.memberdata && s.memberdata->size() >= 2;
    if (members) {
        m_memberCard = new stat_cards::MemberPieChartWrapper(
            s,
            [self](const std::shared_ptr<MemberStat> &m) {
                if (!self || !m)
                    return;
                base::showSheet(self,
                                new BillListByMemberSheet(
                                    m->name.value_or(QString()) + S::member_stat_list_prefix(),
                                    m->userid.value_or(QString()), self->m_filters->books.getBookConfig(),
                                    self->m_filters->date, self->m_filters->books));
            },
            m_memberType, host);
        // The pick is the page's: a tap on a card that is being replaced still reaches the new one.
        connect(m_memberCard, &stat_cards::MemberPieChartWrapper::typeChosen, this, [this](int type) {
            m_memberType = type;
            if (m_memberCard && m_memberCard->type() != type)
                m_memberCard->switchType(type);
        });
        m_listLayout->addWidget(m_memberCard);
    }
    // The room below the cards: the summary keeps its own height while the cards after it come.
    m_listLayout->addStretch(1);
    // The chart, the category card and the table stand also for a period without bills, with
    // their empty state. Each follows in a turn of its own, so that the figures above are
    // painted first and no turn holds the window for long.
    m_chartPlace = members ? 3 : 2;
    m_nextPart = 0;
    m_detailsHeld = false;
    queueNextPart();
}

void BillStatPage::queueNextPart()
{
    m_partTimer->start();
}

void BillStatPage::appendNextPart()
{
    if (!m_listLayout)
        return;
    while (!m_leaving.isEmpty()) {
        if (QWidget *w = m_leaving.takeFirst()) {
            delete w;
            queueNextPart();
            return;
        }
    }
    switch (m_nextPart++) {
    case 0:
        appendChart();
        break;
    case 1:
        appendCategories();
        break;
    case 2:
        appendCategoryRows();
        break;
    case 3:
        appendTable();
        break;
    default:
        // Every part made and every card of the figures before gone.
        return;
    }
    queueNextPart();
}

void BillStatPage::appendPart(QWidget *part, int spaceAfter)
{
    m_listLayout->insertWidget(m_listLayout->count() - 1, part);
    if (spaceAfter > 0)
        m_listLayout->insertSpacing(m_listLayout->count() - 1, spaceAfter);
    showGrown({part});
}

void BillStatPage::showGrown(const QList<QWidget *> &added)
{
    // The list grows by the widgets before they are shown: shown first, they would be laid out
    // in the list's old height, every chart squeezed, and again once the list took its new
    // height. A chart's layout costs milliseconds.
    auto retainSize = [&added](bool retain) {
        for (QWidget *w : added) {
            QSizePolicy policy = w->sizePolicy();
            policy.setRetainSizeWhenHidden(retain);
            w->setSizePolicy(policy);
        }
    };
    retainSize(true);
    // A card's own layout would tell the list of its new height only in a later turn.
    QWidget *host = m_listLayout->parentWidget();
    for (QWidget *w : added)
        for (QWidget *p = w->parentWidget(); p && p != host; p = p->parentWidget())
            p->updateGeometry();
    layOutListNow();
    for (QWidget *w : added)
        w->show();
    retainSize(false);
}

void BillStatPage::layOutListNow()
{
    // The list takes its new height as the scroll area would give it on the posted request, and
    // is laid out also when it kept its height (so a card has its new height before its rows
    // show in it).
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
    m_listLayout->activate();
}

void BillStatPage::appendChart()
{
    QWidget *host = m_listLayout->parentWidget();
    const bool daily = showsDays();
    const TimeRangeStatistics &s = m_stat;
    int type = s.kindTotal(0) > 0 ? 0 : 1;
    std::optional<int> mode;
    if (m_chartChoice && m_chartChoice->daily == daily && m_chartChoice->place == m_chartPlace) {
        type = m_chartChoice->type;
        mode = m_chartChoice->mode;
    }
    m_chartCard = new stat_cards::ChartWrapper(daily, type, m_filters->date,
                                               daily ? m_filters->books.getBookConfig() : std::nullopt, s, host, mode);
    m_chartHadData = m_hasData;
    appendPart(m_chartCard);
}

bool BillStatPage::showsDays() const
{
    return m_stat.getDayStatCount() > 0 || (m_stat.getMonthStatCount() == 0 && !m_filters->date.isYearFilter());
}

void BillStatPage::appendCategories()
{
    QWidget *host = m_listLayout->parentWidget();
    const TimeRangeStatistics &s = m_stat;
    QPointer<BillStatPage> self(this);
    const bool both = !s.catebills.empty() && s.incatebills && !s.incatebills->empty();
    auto *pie = new stat_cards::CategoryPieChartWrapper(
        both, m_cateType, s,
        [self](int type) {
            if (self)
                QTimer::singleShot(0, self, [self, type] {
                    if (self)
                        self->setCateType(type);
                });
        },
        host);
    auto *group = new QWidget(host);
    auto *gl = new QVBoxLayout(group);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    gl->addWidget(pie);
    m_categoryCard = group;
    appendPart(group);
}

void BillStatPage::appendCategoryRows()
{
    // Its own turn: a row per category, each styled as it shows, after the pie's.
    QWidget *group = m_categoryCard;
    auto *gl = group ? qobject_cast<QVBoxLayout *>(group->layout()) : nullptr;
    if (!gl)
        return;
    const TimeRangeStatistics &s = m_stat;
    const int C = s.getCateStatCount(m_cateType);
    QPointer<BillStatPage> self(this);
    const double total = s.kindTotal(m_cateType);
    QList<QWidget *> rows;
    for (int i = 0; i < C; ++i) {
        auto stat = s.getCateStat(m_cateType, i);
        rows << new CategoryStatWidget(
            stat, m_cateType, stat ? stat->getValue() : 0, total, i, i == C - 1,
            [self](const std::shared_ptr<CategoryStat> &c, int index) {
                if (self)
                    self->onClickCateStatLayout(c, index);
            },
            group);
        gl->addWidget(rows.last());
    }
    if (!rows.isEmpty())
        showGrown(rows);
}

void BillStatPage::appendTable()
{
    QWidget *host = m_listLayout->parentWidget();
    const TimeRangeStatistics &s = m_stat;
    const int D = s.getDayStatCount();
    const int M = s.getMonthStatCount();
    const bool daily = showsDays();
    QPointer<BillStatPage> self(this);
    // The day or month table: its header card, then one row per day or month, or the empty state.
    auto *table = new QWidget(host);
    table->setObjectName(QStringLiteral("statTable"));
    auto *tl = new QVBoxLayout(table);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    if (daily)
        tl->addWidget(stat_cards::buildStatTitleLayout(
            S::stat_title_table_daily(), std::nullopt,
            S::average_spend_daily() + QStringLiteral(":") + date_utils::formatMoney(s.dayaveragespend.value_or(0))
                + QStringLiteral("  ") + S::income() + QStringLiteral(":")
                + date_utils::formatMoney(s.dayaverageincome.value_or(0)),
            table));
    else
        tl->addWidget(stat_cards::buildStatTitleLayout(S::stat_title_table_month(), QStringLiteral("月份"), std::nullopt,
                                                       table));
    for (int i = 0; i < D; ++i) {
        auto d = s.getDayStat(i);
        const qint64 time = d->datetime.value_or(0);
        tl->addWidget(new stat_cards::StatDetailRowWidget(
            d->date.value_or(QString()), d->incomeWithBaoxiao(), d->spendWithFee(), d->getJieYu(),
            [self, time] {
                if (!self)
                    return;
                DateFilter day;
                day.setSingleDayFilter(time);
                base::showSheet(self, new BillListByDay(S::bill_list_title(), day, self->m_filters->books,
                                                        self->m_filters->members));
            },
            i == D - 1, false, table));
    }
    for (int i = 0; i < M; ++i) {
        auto m = s.getMonthStat(i);
        tl->addWidget(new stat_cards::StatDetailRowWidget(m->isaverage ? S::average() : m->title.value_or(QString()),
                                                          m->incomeWithBaoxiao(), m->spendWithFee(), m->getJieYu(),
                                                          {}, i == M - 1, m->isaverage, table));
    }
    if (D == 0 && M == 0)
        tl->addWidget(stat_cards::buildEmptyTableEnd(table));
    // The last part: the list takes the height of its cards again.
    host->setMinimumHeight(0);
    appendPart(table, 48 + 64);
}

void BillStatPage::onClickCateStatLayout(const std::shared_ptr<CategoryStat> &stat, int index)
{
    if (!stat)
        return;
    if (stat->hasSubList()) {
        QPointer<BillStatPage> self(this);
        base::showSheet(this, new SubCateStatListSheet(stat, index, [self](const std::shared_ptr<CategoryStat> &c, int) {
            if (self)
                self->showBillListByCategory(c);
        }));
        return;
    }
    showBillListByCategory(stat);
}

void BillStatPage::showBillListByCategory(const std::shared_ptr<CategoryStat> &stat)
{
    if (!stat)
        return;
    base::showSheet(this, new BillListByCategorySheet(S::bill_list_title(), m_filters->date, &m_filters->members,
                                                      m_filters->books.getBookConfig(), stat->category, false));
}

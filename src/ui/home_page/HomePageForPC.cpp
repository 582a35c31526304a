/*
 * Builds the desktop home: an app bar with book chip and search box, a dashboard column, and
 * beside it a month calendar above the bill list. The shown month lives in the shared home time
 * filter; changing it makes the page ask its presenter for that month. The result returns through
 * onGetMonth or onGetData into HomePageData, whose changed signal makes the calendar repaint, the
 * list rebuild its rows and the floating buttons update. Bill events edit the held month in place,
 * while account events rebuild the body, so the list pointer is null when nobody is logged in.
 */
#include "ui/home_page/HomePageForPC.h"

#include "ui/common/LayoutClear.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/home_page/MainDashBoard.h"

#include "utils/Clock.h"
#include "core/async/Detach.h"
#include "core/async/ReleaseOffThread.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/PageEvents.h"
#include "ui/common/Decorations.h"
#include "ui/common/FloatingButtons.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "responsive/Responsive.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeMonthView.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/icons/KitIcons.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <algorithm>
#include <utility>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Writes the shared filter only. The calendar and the page follow through DateFilter::changed, so
// the arrows and the month title need no link to the loading code.
void setHomeMonth(int year, int month) { home_page::homeTimeProvider()->setMonthFilter(year, month); }

// The book chip of the desktop bar.
class BookEntryForPC : public QWidget {
public:
    explicit BookEntryForPC(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("bookEntryForPC"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(S::a11y_book_entry_button());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The name is kept for the chip's width: every way the current book changes (a switch,
        // also to the default book when the current one is hidden or deleted; a save; a login or
        // logout) reads it again.
        const page_events::Handler reread([this](const QVariant &) { refresh(); });
        page_events::EventMap map;
        map << qMakePair(QStringLiteral("book.switch"), reread)
            << qMakePair(QStringLiteral("book.submit"), reread)
            << qMakePair(QStringLiteral("account.change"), reread);
        // The handlers capture this, so the registration is a member and does not outlive the
        // chip.
        m_events = std::make_unique<page_events::Registration>(map);
        refresh();
    }
    void refresh()
    {
        // Both a login and a current book are needed. Size, painting and clicks all test this one
        // flag, so they agree until the next refresh.
        m_shown = home_hooks::isLoggedIn() && home_hooks::currentBook().has_value();
        m_name = main_header::bookName();
        // Screen readers announce the book along with the button.
        setAccessibleDescription(m_shown ? m_name : QString());
        // The size policy is fixed, so the layout takes the width from sizeHint(); without this
        // call a longer book name would be drawn into the old width.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        if (!m_shown)
            return {0, 36};
        // The parts match paintEvent: 8 + 28 + 8 puts the name at x 44, and 6 + 16 + 10 leaves 32
        // after it for the arrow. A name 50 wide gives 126: the text ends at 94 and the arrow
        // starts at 126 - 22 = 104.
        return {8 + 28 + 8 + QFontMetrics(pixelFont(13)).horizontalAdvance(m_name) + 6 + 16 + 10, 40};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_shown)
            return;
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.canvasColor);
        p.drawRoundedRect(rect(), 10, 10);
        const auto book = home_hooks::currentBook();
        QRectF cover(8, (height() - 28) / 2.0, 28, 28);
        QPixmap picture;
        // A book whose isPureCover() is false gets the gradient, with its picture on top once
        // there is one. A pure cover, or no book, gets plain grey.
        if (book && !book->isPureCover()) {
            // The cover through the network picture cache; the gradient while it loads.
            const QUrl url(book->getCover());
            if (NetImageLoader::isAllowedUrl(url)) {
                // The picture is requested in device pixels so it stays sharp on dense screens: at
                // a ratio of 2 the 28 unit cover asks for 56 by 56.
                const int px = int(28 * devicePixelRatioF());
                picture = NetImageLoader::instance()->pixmap(url, QSize(px, px), NetImageLoader::Fit::Cover);
                if (picture.isNull())
                    NetImageLoader::instance()->repaintWhenReady(url, this);
            }
            QLinearGradient g(cover.topLeft(), cover.bottomRight());
            g.setColorAt(0, QColor(0x4A, 0x9D, 0xFF));
            g.setColorAt(1, QColor(0x6C, 0x63, 0xF0));
            p.setBrush(g);
        } else {
            p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        }
        p.drawRoundedRect(cover, 6, 6);
        if (!picture.isNull()) {
            // A pixmap has square corners, so it is clipped to the same rounded shape as the
            // background. The save and restore pair keeps the clip from cutting off the name and
            // arrow drawn afterwards.
            QPainterPath clip;
            clip.addRoundedRect(cover, 6, 6);
            p.save();
            p.setClipPath(clip);
            p.drawPixmap(cover, picture, QRectF(picture.rect()));
            p.restore();
        }
        p.setFont(pixelFont(13));
        p.setPen(t.textMain);
        p.drawText(QRect(44, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, m_name);
        QPainterPath arrow;
        const qreal ax = width() - 22, ay = height() / 2.0 - 2;
        arrow.moveTo(ax, ay);
        arrow.lineTo(ax + 4, ay + 4);
        arrow.lineTo(ax + 8, ay);
        p.setPen(QPen(t.hintColor, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_shown && e->button() == Qt::LeftButton)
            base::gotoPage(this, home_hooks::makePage(QStringLiteral("books"), S::title_choose_book(),
                                                      {{QStringLiteral("mode"), 1}}));
    }

private:
    bool m_shown = false;
    QString m_name;
    std::unique_ptr<page_events::Registration> m_events;
};

// The search box of the desktop bar: takes no input, a tap opens the search page.
class SearchBox : public QWidget {
public:
    explicit SearchBox(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("searchBox"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(200, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.canvasColor);
        p.drawRoundedRect(rect(), 18, 18);
        p.setPen(QPen(t.hintColor, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(14, 11, 11, 11));
        p.drawLine(QPointF(23.5, 20.5), QPointF(27, 24));
        p.setFont(pixelFont(12));
        p.setPen(t.textCaption);
        p.drawText(QRect(34, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, S::common_search());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            base::gotoPage(this, home_hooks::makePage(QStringLiteral("search"), S::search_title()));
    }
};

// A round card-coloured arrow button.
class RoundArrow : public QAbstractButton {
public:
    // The direction picks only the icon; what a click does is connected by the owner.
    RoundArrow(bool left, QWidget *parent) : QAbstractButton(parent), m_left(left)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(underMouse() ? t.canvasColor : t.cardColor);
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        icons::paint(p, QRectF(8, 8, 20, 20), m_left ? KIcon::ChevronLeft : KIcon::ChevronRight, t.hintColor);
    }
    // paintEvent picks the fill from underMouse(), so entering and leaving must each ask for a
    // repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    bool m_left;
};
} // namespace

// ---- HomePageData ----

void HomePageData::updateBillList(const std::shared_ptr<MonthBillList> &list, std::shared_ptr<const HomeMonthView> made)
{
    // A null list keeps the month already held and emits nothing, so the views stay as they are.
    if (!list)
        return;
    // The month left may be the last holder of thousands of bills: freed elsewhere.
    async::releaseOffThread(std::exchange(m_list, list));
    // The prepared rows are replaced together with their list, even by null, so rows of the former
    // month cannot be paired with the new one. Both are in place before changed goes out, because
    // the list's rebuild() reads them from that signal.
    async::releaseOffThread(std::exchange(m_made, std::move(made)));
    emit changed();
}

void HomePageData::dropMade()
{
    // Made for the list as it was; thousands of rows, freed elsewhere.
    async::releaseOffThread(std::exchange(m_made, nullptr));
}

// Returns false when applyAdded reports that the bill did not alter this month. The prepared rows
// then still fit the list, so they are kept and no view is rebuilt.
bool HomePageData::append(const Bill &bill)
{
    if (!home_events::applyAdded(*m_list, bill))
        return false;
    // Must come before the signal: rebuild() prefers prepared rows, and would otherwise show the
    // month without the new bill.
    dropMade();
    emit changed();
    return true;
}

// Works as append() does; the page uses the result to refresh the widget only when a bill really
// left the month.
bool HomePageData::remove(const Bill &bill)
{
    if (!home_events::applyDeleted(*m_list, bill))
        return false;
    dropMade();
    emit changed();
    return true;
}

void HomePageData::update(const Bill &bill)
{
    if (!home_events::applyEdited(*m_list, bill))
        return;
    dropMade();
    emit changed();
}

// ---- CalendarDataDashBoard ----

CalendarDataDashBoard::CalendarDataDashBoard(HomePageData *data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("calendarDashboard"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height follows from the width and from the number of weeks in the month, so the layout
    // has to ask heightForWidth().
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    const DateFilter *f = home_page::homeTimeProvider();
    const QDate today = QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date();
    // Today is preselected only when the filter already stands on the current month; otherwise the
    // member keeps its initial value.
    if (f->year == today.year() && f->month == today.month())
        m_selected = today.day();

    m_header = new QWidget(this);
    auto *hl = new QHBoxLayout(m_header);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *prev = new RoundArrow(true, m_header);
    prev->setObjectName(QStringLiteral("prevMonth"));
    auto *next = new RoundArrow(false, m_header);
    next->setObjectName(QStringLiteral("nextMonth"));
    m_title = new AppBarChoseMonthWidget(
        [](const DateFilter &, const DateFilter &n) {
            // A choice without a month (month 0) is ignored, since the calendar can only show a
            // single month.
            if (n.month > 0)
                setHomeMonth(int(n.year), int(n.month));
        },
        {}, int(f->year), int(f->month), std::nullopt, false, true, true, m_header);
    hl->addWidget(prev);
    hl->addStretch(1);
    hl->addWidget(m_title);
    hl->addStretch(1);
    hl->addWidget(next);
    // The filter is read at the click, not captured, so repeated clicks keep stepping. January
    // wraps to the year before: from 2024-1 to 2023-12.
    connect(prev, &QAbstractButton::clicked, this, [] {
        const DateFilter *f = home_page::homeTimeProvider();
        if (f->month == 1)
            setHomeMonth(int(f->year) - 1, 12);
        else
            setHomeMonth(int(f->year), int(f->month) - 1);
    });
    connect(next, &QAbstractButton::clicked, this, [] {
        const DateFilter *f = home_page::homeTimeProvider();
        if (f->month == 12)
            setHomeMonth(int(f->year) + 1, 1);
        else
            setHomeMonth(int(f->year), int(f->month) + 1);
    });
    connect(home_page::homeTimeProvider(), &DateFilter::changed, this, [this] {
        const DateFilter *f = home_page::homeTimeProvider();
        m_title->setMonth(int(f->year), int(f->month));
        // The new month may need another number of week rows, so the layout must ask for the
        // height again; a repaint alone would keep the old one.
        updateGeometry();
        update();
    });
    connect(m_data, &HomePageData::changed, this, [this] { update(); });
}

// Weeks start on Monday, which Qt numbers 1. 1 May 2024 is a Wednesday, number 3, so two cells
// stay blank before it.
int CalendarDataDashBoard::leadingBlanks(int year, int month) { return QDate(year, month, 1).dayOfWeek() - 1; }

// Takes the window's width, not the calendar's, and returns cell width divided by cell height, so
// a smaller ratio means taller cells. The wide limits are tested from the largest down, since 1600
// would also pass the tests for 1300 and 1100. Widths from 960 to 1100 reach the last return.
double CalendarDataDashBoard::cellRatio(int w)
{
    if (w < 930)
        return 0.7;
    if (w < 960)
        return 0.75;
    if (w > 1500)
        return 1.35;
    if (w > 1300)
        return 1.1;
    if (w > 1100)
        return 1.0;
    return 0.85;
}

// The sign comes from the flag, not from the value, so callers pass positive amounts.
QString CalendarDataDashBoard::valueText(double v, bool spend)
{
    return (spend ? QStringLiteral("-") : QStringLiteral("+")) + date_utils::formatMoney(v, -1, QString(), 2, true);
}

int CalendarDataDashBoard::cellHeight(int w) const
{
    const int ww = int(Responsive::windowSize(this).width());
    // A window without a width yet counts as 1280, which gives ratio 1.0 and square cells. A cell
    // 60 wide is then 60 high; in a 900 wide window it would be 60 / 0.7, rounded to 86.
    return qRound(cellWidth(w) / cellRatio(ww > 0 ? ww : 1280));
}

int CalendarDataDashBoard::heightForWidth(int w) const
{
    const DateFilter *f = home_page::homeTimeProvider();
    const int days = date_utils::getLastDateOfMonth(f->year, f->month);
    const int cells = days + leadingBlanks(int(f->year), int(f->month));
    // Rounds up to whole weeks. May 2024 has 2 blanks and 31 days: (33 + 6) / 7 = 5 rows.
    // September 2024 starts on a Sunday: 6 + 30 = 36 cells, so (36 + 6) / 7 = 6 rows.
    const int rows = (cells + 6) / 7;
    // Top margin, header, gap and weekday line, then the weeks and the bottom margin. dayRect(),
    // paintEvent() and resizeEvent() place things by the same numbers, so a change here must be
    // made there too.
    return 8 + 40 + 8 + 28 + rows * cellHeight(w) + 8;
}

// The height of the width it has: a fixed height is also the most the layout gives, and the
// height of another width would cut the sixth week or leave a gap under the fifth.
QSize CalendarDataDashBoard::sizeHint() const
{
    const int w = width() > 0 ? width() : 360;
    return {360, heightForWidth(w)};
}

void CalendarDataDashBoard::resizeEvent(QResizeEvent *e)
{
    m_header->setGeometry(8, 8, width() - 16, 40);
    // Only the width affects the wanted height. Asking again after a mere height change would
    // trigger needless layout passes.
    if (e->oldSize().width() != width())
        updateGeometry();
}

QRect CalendarDataDashBoard::dayRect(int day) const
{
    const DateFilter *f = home_page::homeTimeProvider();
    // The cell index counts from 0 at the first Monday column, blanks included. For 10 May 2024 it
    // is 2 + 10 - 1 = 11, which is column 4 (Friday) of row 1, the second week.
    const int idx = leadingBlanks(int(f->year), int(f->month)) + day - 1;
    const int cw = cellWidth(width()), ch = cellHeight(width());
    return QRect(8 + (idx % 7) * cw, 8 + 40 + 8 + 28 + (idx / 7) * ch, cw, ch);
}

// Maps the day of the month to its group. The pointers are borrowed from the list, so the map may
// be used only while that list is alive and unchanged. Groups that are not day groups, and days
// outside the given month, are left out.
QHash<int, AbsBillGroup *> CalendarDataDashBoard::dayGroups(const MonthBillList &list, int year, int month)
{
    QHash<int, AbsBillGroup *> days;
    for (const BillListItem &it : list.dayList.itemList)
        if (auto *g = dynamic_cast<BillGroupDay *>(it.group.get())) {
            const QDate d = QDateTime::fromSecsSinceEpoch(g->time).date();
            if (d.year() == year && d.month() == month)
                days.insert(d.day(), g);
        }
    return days;
}

void CalendarDataDashBoard::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(base::roundedPath(QRectF(rect()), base::buildRoundCorner()), t.cardColor);
    const DateFilter *f = home_page::homeTimeProvider();
    const int year = int(f->year), month = int(f->month);
    const int days = date_utils::getLastDateOfMonth(year, month);
    const MonthBillList &list = m_data->list();
    // The filter changes before the new month has loaded, so the data may still belong to the
    // former month. The grid is then drawn without amounts instead of putting them on the wrong
    // days.
    const QHash<int, AbsBillGroup *> dayMap = list.year == year && list.month == month
                                                  ? dayGroups(list, year, month)
                                                  : QHash<int, AbsBillGroup *>();
    static const char *const kWeek[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    const int cw = cellWidth(width());
    p.setFont(pixelFont(12));
    p.setPen(t.textCaption);
    for (int i = 0; i < 7; ++i)
        p.drawText(QRect(8 + i * cw, 8 + 40 + 8, cw, 28), Qt::AlignCenter, QString::fromUtf8(kWeek[i]));
    // A selected 31 is shown on day 30 in a month of 30 days, while m_selected itself stays 31 and
    // applies again in a longer month. A value below 1 passes through and highlights nothing.
    const int selected = qMin(m_selected, days);
    for (int d = 1; d <= days; ++d) {
        const QRect cell = dayRect(d).adjusted(2, 2, -2, -2);
        const bool sel = d == selected && m_selected > 0;
        if (sel) {
            QColor c = t.secondary;
            c.setAlphaF(0.2);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(cell, 4, 4);
        }
        p.setFont(pixelFont(14, 700));
        p.setPen(sel ? t.secondary : t.textMain);
        p.drawText(QRect(cell.left(), cell.top() + 4, cell.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(d));
        if (AbsBillGroup *g = dayMap.value(d)) {
            const double s = g->getTotalSpend(), in = g->getTotalIncome();
            // The spending takes the first line and pushes the income 12 lower; a day with income
            // alone shows it on the first line.
            int y = cell.top() + 26;
            p.setFont(pixelFont(9));
            const QFontMetrics fm(pixelFont(9));
            if (s > 0) {
                p.setPen(sel ? t.secondary : base::getBillColor(0));
                p.drawText(QRect(cell.left() + 1, y, cell.width() - 2, 12), Qt::AlignHCenter,
                           fm.elidedText(valueText(s, true), Qt::ElideRight, cell.width() - 2));
                y += 12;
            }
            if (in > 0) {
                p.setPen(sel ? t.secondary : base::getBillColor(1));
                p.drawText(QRect(cell.left() + 1, y, cell.width() - 2, 12), Qt::AlignHCenter,
                           fm.elidedText(valueText(in, false), Qt::ElideRight, cell.width() - 2));
            }
        }
    }
}

void CalendarDataDashBoard::clickDay(int day)
{
    const DateFilter *f = home_page::homeTimeProvider();
    const int days = date_utils::getLastDateOfMonth(f->year, f->month);
    // The selection survives month changes; a day number the shorter month lacks means its last day.
    const int current = m_selected > 0 ? qMin(m_selected, days) : m_selected;
    // Clicking the selected day clears the selection. With 31 stored and a month of 30 days, a
    // click on 30 counts as that same day and clears it.
    m_selected = current == day ? -1 : day;
    update();
    // Sent when the day is deselected too, so the list scrolls to it either way.
    emit dayClicked(int(f->year), int(f->month), day);
}

void CalendarDataDashBoard::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const DateFilter *f = home_page::homeTimeProvider();
    const int days = date_utils::getLastDateOfMonth(f->year, f->month);
    // The hit test uses the whole cell, so the 2 unit border left around the highlight also
    // reacts. The blank cells before day 1 belong to no day and do nothing.
    for (int d = 1; d <= days; ++d)
        if (dayRect(d).contains(e->position().toPoint())) {
            clickDay(d);
            return;
        }
}

// ---- MainBillListForPC ----

MainBillListForPC::MainBillListForPC(HomePageData *data, std::function<QCoro::Task<>()> onRefresh, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_onRefresh(std::move(onRefresh))
{
    setObjectName(QStringLiteral("mainBillListForPC"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(this);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(12, 12, 12, 0);
    col->setSpacing(0);
    m_dash = new CalendarDataDashBoard(data, this);
    col->addWidget(m_dash);
    col->addSpacing(12);
    m_empty = new QWidget(this);
    auto *el = new QVBoxLayout(m_empty);
    el->setContentsMargins(0, 64, 0, 64);
    el->setSpacing(24);
    auto *emptyPicture = new QLabel(m_empty);
    emptyPicture->setObjectName(QStringLiteral("emptyMonthPicture"));
    emptyPicture->setAlignment(Qt::AlignCenter);
    emptyPicture->setPixmap(kit_icons::picture(QStringLiteral("assets/guide/no_data.svg"), QSize(80, 80), devicePixelRatioF()));
    el->addWidget(emptyPicture);
    auto *emptyText = new QLabel(S::main_bill_empty_title(), m_empty);
    emptyText->setAlignment(Qt::AlignCenter);
    // The desktop home stays open for the whole session: its hint follows theme changes.
    AppTheme::follow(emptyText, [emptyText](const Theme &t) {
        QPalette pal = emptyText->palette();
        pal.setColor(QPalette::WindowText, t.hintColor);
        emptyText->setPalette(pal);
    });
    el->addWidget(emptyText);
    // In a short window the notice gives way, not the calendar above it.
    m_empty->setMinimumHeight(1);
    col->addWidget(m_empty);
    m_view = new BillListView(this);
    m_view->delegate()->horizontalInset = 0;
    col->addWidget(m_view, 1);
    // Pulling the list down at its top runs the owner's forced refresh; the spinner shows over
    // the top of the column, the calendar included.
    m_indicator = KLRefreshIndicator::around(
        column, m_view, this, [this] { return pullToRefresh(); }, "desktop list pull", true);
    outer->addWidget(m_indicator);
    // A bill row opens its preview. A day heading opens the editor with that day already set; rows
    // of other kinds ignore the click.
    connect(m_view, &BillListView::rowClicked, this, [this](int row, QPoint) {
        const BillListRow &r = m_view->model()->row(row);
        if (r.kind == BillListRow::BillRow && r.bill) {
            BillPreviewSheet::show(this, *r.bill);
        } else if (r.kind == BillListRow::Group) {
            if (auto *day = dynamic_cast<BillGroupDay *>(r.group.get())) {
                home_hooks::EditorArgs args;
                // The group's time is in seconds and is turned into milliseconds, then moved two
                // seconds on: 1000 becomes 1002000.
                args.billTime = QDateTime::fromMSecsSinceEpoch(day->time * 1000 + 2000);
                home_hooks::openBillEditor(this, args);
            }
        }
    });
    connect(m_dash, &CalendarDataDashBoard::dayClicked, this, &MainBillListForPC::scrollToDay);
    connect(m_data, &HomePageData::changed, this, &MainBillListForPC::rebuild);
    // The data outlives this widget: a list created after an account event must show the month
    // already held without waiting for the next changed signal.
    rebuild();
}

void MainBillListForPC::rebuild()
{
    const MonthBillList &l = m_data->list();
    const bill_item::RowOptions options = HomeMonthView::rowOptionsFor(m_view->model()->rowOptions);
    // Rows made with the list on the reading worker are taken as they are.
    const HomeMonthView *made = m_data->made();
    // No spacer after the last bill: the view itself ends above the floating buttons where they
    // lie over it, and a spacer as well would scroll a short list to an empty view.
    QList<BillListRow> rows = made && made->rowOptions == options ? made->rows : HomeMonthView::rowsOf(l, options);
    m_empty->setVisible(l.size() == 0);
    m_view->model()->setRows(std::move(rows));
}

void MainBillListForPC::scrollToTop() { m_view->scrollToTop(); }

// Empty without a calendar, and below 1 when no day is selected, so callers have to test for both.
// A real selection is cut to the month's length, which makes it a valid day of the filter's month.
std::optional<int> MainBillListForPC::getSelectedDate() const
{
    if (!m_dash)
        return std::nullopt;
    const int sel = m_dash->selectedDay();
    if (sel < 1)
        return sel;
    const DateFilter *f = home_page::homeTimeProvider();
    return qMin(sel, date_utils::getLastDateOfMonth(f->year, f->month));
}

void MainBillListForPC::scrollToDay(int year, int month, int day)
{
    const qint64 start = date_utils::localDateTime(year, month, day).toSecsSinceEpoch();
    const auto idx = m_data->list().dayList.getGroupIndex(start);
    // A day without a group leaves the list where it is.
    if (!idx)
        return;
    // The position in the day list is not a row of the model, so it is translated first; a
    // negative answer means there is no row to scroll to.
    const int row = m_view->model()->modelRowOfListIndex(int(*idx));
    if (row >= 0)
        m_view->scrollToRow(row, 600);
}

QCoro::Task<> MainBillListForPC::pullToRefresh()
{
    const qint64 now = kclock::nowMs();
    // A second pull within 1999 ms only shows a notice. After a refresh at 10000 a pull at 11999
    // is refused and one at 12000 runs. A refused pull does not move the stored time, so repeated
    // pulling cannot extend the wait.
    if (now - m_lastRefresh <= 1999) {
        functions::toast(S::toast_alert_too_frequency());
        co_return;
    }
    m_lastRefresh = now;
    // Awaited, not detached, so the pull indicator's task lasts as long as the refresh it started.
    if (m_onRefresh)
        co_await m_onRefresh();
}

// ---- HomePageForPC ----

HomePageForPC::HomePageForPC(QWidget *parent)
    : QWidget(parent)
    , m_data(new HomePageData(this))
    , m_presenter(std::make_shared<RangeBillListPresenterImpl>())
{
    setObjectName(QStringLiteral("homePageForPC"));
    m_presenter->setView(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_bookEntry = new BookEntryForPC(this);
    KLAppBar::Options bar;
    auto *titleBox = new QWidget(this);
    auto *tl = new QHBoxLayout(titleBox);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(m_bookEntry);
    tl->addStretch(1);
    bar.titleWidget = titleBox;
    bar.implyLeading = false;
    bar.withDivider = true;
    bar.onTap = [this] {
        // The bar outlives the list, which is null while the login card is shown, so the pointer
        // is tested at each tap.
        if (m_list)
            m_list->scrollToTop();
    };
    auto *actions = new QWidget(this);
    actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *al = new QHBoxLayout(actions);
    al->setContentsMargins(0, 0, 8, 0);
    al->setSpacing(8);
    al->addWidget(KLAppBar::buildSimpleBarAction(
        [this] {
            const DateFilter *f = home_page::homeTimeProvider();
            base::gotoPage(this, home_hooks::makePage(QStringLiteral("statistics"), S::statistics_title(),
                                                      {{QStringLiteral("year"), int(f->year)},
                                                       {QStringLiteral("month"), int(f->month)}}));
        },
        KIcon::Chart, QString(), S::statistics_title()));
    al->addWidget(new SearchBox(actions));
    bar.actions << actions;
    col->addWidget(new KLAppBar(bar, this));
    m_body = new QWidget(this);
    new QHBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_body, 1);

    m_refresh = new KLRefreshButton(KLRefreshButton::Style::Floating, [this] { autoRefresh(true); }, this);
    m_refresh->setObjectName(QStringLiteral("refreshFab"));
    m_fab = new FabButton(S::add_bill(), this);
    m_fab->setObjectName(QStringLiteral("addBill"));
    connect(m_fab, &QAbstractButton::clicked, this, &HomePageForPC::openAddBill);
    m_floating = new FloatingButtons(this, FloatingButtons::Anchor::BottomRight, 32);
    m_floating->setButtons({m_refresh, m_fab});
    // When logged out, the add button depends on whether the month holds bills, so each data
    // change has to place the buttons again.
    connect(m_data, &HomePageData::changed, this, &HomePageForPC::placeButtons);

    connect(home_page::homeTimeProvider(), &DateFilter::changed, this, [this] {
        if (!m_monthResetQuietly)
            autoRefresh(false);
    });
    auto local = [this](const QVariant &) { autoRefresh(false); };
    page_events::EventMap map;
    map << qMakePair(QStringLiteral("account.refresh"), page_events::Handler([this](const QVariant &) { rebuildBody(); }))
        << qMakePair(QStringLiteral("account.change"), page_events::Handler([this](const QVariant &arg) {
               // The login or logout changed the current book without "book.switch": its month
               // comes first.
               {
                   // Resetting the month would make the filter listener start a load of its own.
                   // The flag holds that back, and the inner block ends the silence before the
                   // body is rebuilt, so later month changes load again.
                   const QScopedValueRollback quiet(m_monthResetQuietly, true);
                   home_page::resetMonth();
               }
               // The body differs by session (welcome card or bills): rebuild it either way.
               rebuildBody();
               // Only a true argument starts a load, now that the body that will show the result
               // exists.
               if (arg.toBool())
                   autoRefresh(false);
           }))
        << qMakePair(QStringLiteral("bill.add"), page_events::Handler([this](const QVariant &arg) {
               if (const auto b = home_events::billOf(arg))
                   m_data->append(*b);
           }))
        << qMakePair(QStringLiteral("bill.edit"), page_events::Handler([this](const QVariant &arg) {
               if (const auto b = home_events::billOf(arg))
                   m_data->update(*b);
           }))
        << qMakePair(QStringLiteral("bill.delete"), page_events::Handler([this](const QVariant &arg) {
               const auto b = home_events::billOf(arg);
               if (!b)
                   return;
               const DateFilter *f = home_page::homeTimeProvider();
               // The widget is refreshed only if the deleted bill was part of the month held here.
               if (m_data->remove(*b))
                   RangeBillListPresenterImpl::refreshWidget(int(f->year), int(f->month));
           }))
        << qMakePair(QStringLiteral("category.delete"), page_events::Handler(local))
        << qMakePair(QStringLiteral("category.update"), page_events::Handler(local))
        << qMakePair(QStringLiteral("bill.main_refresh_local"), page_events::Handler(local))
        << qMakePair(QStringLiteral("bill.main_refresh_force"),
                     page_events::Handler([this](const QVariant &) { autoRefresh(true); }))
        << qMakePair(QStringLiteral("bill.on_sync_success"), page_events::Handler(local))
        << qMakePair(QStringLiteral("book.switch"), page_events::Handler([this](const QVariant &) {
               // The month is reset before the filter is read, so the presenter gets the new
               // book's month and not the one last viewed.
               home_page::resetMonth();
               const DateFilter *f = home_page::homeTimeProvider();
               async::startDetached(m_presenter->switchBook(int(f->year), int(f->month)), "desktop switch book");
           }))
        << qMakePair(QStringLiteral("book.rangechanged"), page_events::Handler([this](const QVariant &) {
               home_page::resetMonth();
               const DateFilter *f = home_page::homeTimeProvider();
               async::startDetached(m_presenter->switchBook(int(f->year), int(f->month)), "desktop range");
           }));
    m_events = std::make_unique<page_events::Registration>(map);
    // Comes last because it uses the data, the buttons and their floating holder, which all have
    // to exist by now.
    rebuildBody();
}

HomePageForPC::~HomePageForPC() = default;

void HomePageForPC::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The month loads when the page is first shown, before its first frame (see the phone list).
    if (m_firstLoadPending) {
        // Cleared before the load starts, so showing the page again later does not repeat the
        // first load.
        m_firstLoadPending = false;
        autoRefresh(false, true);
    }
}

// Replaces the whole body for the present session. The old list goes with it, so m_list is set
// again in both branches; the held month stays in m_data and fills the new list.
void HomePageForPC::rebuildBody()
{
    QLayout *l = m_body->layout();
    base::clearLayout(l);
    if (!home_hooks::isLoggedIn()) {
        auto *wrap = new QWidget(m_body);
        auto *wl = new QVBoxLayout(wrap);
        wl->setContentsMargins(24, 12, 24, 12);
        auto *tips = new LoginTipsWidget(1, wrap);
        tips->setMinimumWidth(440);
        tips->setMaximumWidth(560);
        wl->addWidget(tips, 0, Qt::AlignHCenter);
        wl->addStretch(1);
        l->addWidget(wrap);
        m_list = nullptr;
    } else {
        // The dashboard column (summaries and budgets) takes the left five parts.
        auto *dash = new QWidget(m_body);
        dash->setObjectName(QStringLiteral("mainDashBoardPage"));
        auto *dl = new QVBoxLayout(dash);
        // Its first cards line up with the calendar card beside it.
        dl->setContentsMargins(24, 8, 12, 12);
        dl->addWidget(new MainDashBoardPage(m_data, dash), 1);
        // Hands over the task itself, so the pull can await the forced refresh.
        m_list = new MainBillListForPC(m_data, [this]() -> QCoro::Task<> { return _autoRefresh(true); }, m_body);
        // The cast holds because the constructor gives the body a QHBoxLayout; QLayout alone has
        // no stretch factors. With 5 to 3, a body 800 wide is shared as about 500 and 300.
        static_cast<QHBoxLayout *>(l)->addWidget(dash, 5);
        static_cast<QHBoxLayout *>(l)->addWidget(m_list, 3);
        // The list view is new after each rebuild, so it has to be made known to the floating
        // buttons again.
        m_floating->addList(m_list->listView());
    }
    placeButtons();
}

void HomePageForPC::placeButtons()
{
    const bool logged = home_hooks::isLoggedIn();
    // Logged out, the add button appears only when the month holds bills, and stands at the bottom
    // centre without the refresh button.
    m_fab->setVisible(logged || !m_data->list().isEmpty());
    m_refresh->setVisible(logged);
    m_floating->setAnchor(logged ? FloatingButtons::Anchor::BottomRight : FloatingButtons::Anchor::BottomCentre, 32);
}

void HomePageForPC::openAddBill()
{
    const DateFilter *f = home_page::homeTimeProvider();
    // Without a selected day the bill goes on the first of the shown month. A selection is already
    // cut to the month's length, so the date below is valid: a selected 31 becomes 30 in June.
    int day = 1;
    if (m_list) {
        const auto sel = m_list->getSelectedDate();
        if (sel && *sel > 0)
            day = *sel;
    }
    const QTime now = QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).time();
    home_hooks::EditorArgs args;
    args.initType = 0;
    // The day comes from the calendar but the time from the clock, with the milliseconds dropped.
    args.billTime = QDateTime(QDate(int(f->year), int(f->month), day), QTime(now.hour(), now.minute(), now.second()));
    home_hooks::openBillEditor(this, args);
}

void HomePageForPC::autoRefresh(bool force, bool init) { async::startDetached(_autoRefresh(force, init), "desktop refresh"); }

QCoro::Task<> HomePageForPC::_autoRefresh(bool force, bool isInitRefresh)
{
    // Started here and stopped in showMonth(), so the button keeps turning until the presenter
    // delivers.
    m_refresh->startRefresh();
    // The local copy keeps the presenter alive across the await even if the page is destroyed
    // meanwhile. Nothing after the await touches the page.
    auto presenter = m_presenter;
    const DateFilter *f = home_page::homeTimeProvider();
    co_await presenter->startRefresh(int(f->year), int(f->month), force, isInitRefresh);
}

void HomePageForPC::onGetData(const std::shared_ptr<MonthBillList> &list, bool fromDB)
{
    Q_UNUSED(fromDB)
    showMonth(list, nullptr);
}

// Returns a function that turns a loaded month into finished rows away from the UI thread. The
// inputs are read here and captured by value, so the function touches no widget. Without a list
// there are no row options to read, and an empty maker is returned.
RangeBillListView::MonthViewMaker HomePageForPC::monthViewMaker() const
{
    if (!m_list)
        return {};
    const HomeMonthView::Inputs in = HomeMonthView::Inputs::current(m_list->listView()->model()->rowOptions);
    return [in](const MonthBillList &list) { return HomeMonthView::make(list, in); };
}

void HomePageForPC::onGetMonth(const std::shared_ptr<MonthBillList> &list,
                               std::shared_ptr<const HomeMonthView> made, bool fromDB)
{
    Q_UNUSED(fromDB)
    showMonth(list, std::move(made));
}

void HomePageForPC::showMonth(const std::shared_ptr<MonthBillList> &list, std::shared_ptr<const HomeMonthView> made)
{
    // Comes before the null test, so a load that brought no list also ends the turning of the
    // button.
    m_refresh->stopRefresh();
    if (!list)
        return;
    logger::d(QStringLiteral("===========刷新列表 %1").arg(list->size()));
    // Has to be compared before the update, which replaces the held list and would make the two
    // months equal.
    const bool otherMonth = m_data->list().year != list->year || m_data->list().month != list->month;
    m_data->updateBillList(list, std::move(made));
    // Another month's rows are painted at once; the dashboard's figures follow (see there).
    if (otherMonth && m_list && m_list->isVisible())
        m_list->repaint();
}

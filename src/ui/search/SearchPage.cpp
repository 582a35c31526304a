/*
 * A bill search page and the filter buttons it uses. Typed text and the two filter panels feed the
 * presenter, whose changed signal brings control back to render(), which rebuilds the buttons, the
 * server offer and the list rows from the presenter and the page's own flags. Bills already held
 * are revealed a page at a time as the list is scrolled; once all are shown, the next step asks
 * the server. The panels and their veil lie over the body outside its layout, so their geometry is
 * set by hand. The constructor has to create the app bar first, because its layout stacks widgets
 * in the order they are added.
 */
#include "ui/search/SearchPage.h"

#include "core/async/Detach.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/common/DimVeil.h"
#include "ui/common/Tappable.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/stat/FilterPanels.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/OpacityFade.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/dialog/KLDialogReact.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Stored in a row's headerKind by rowsFor; the height, painting and click code each branch on it,
// so a new kind needs handling in all of them.
enum HeaderKind { Summary = 1, LoadMore = 2 };

using ClickLabel = Tappable<QLabel, false>;

} // namespace

SearchFilterButton::SearchFilterButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The members drive the painting, while the same flags are also published as dynamic properties
// that can be read from outside by name. The button never changes them itself: render() pushes
// them in.
void SearchFilterButton::setState(const QString &label, bool open, bool active)
{
    setText(label);
    m_open = open;
    m_active = active;
    setProperty("open", open);
    setProperty("active", active);
    update();
}

// Label and arrow are centred as one group: 14 is the 6 px gap plus the 8 px arrow. With a width
// of 200 and a label of 56, x is 65, the arrow spans 127 to 135, and 65 px remain on the right.
void SearchFilterButton::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = (m_open || m_active) ? t.secondary : t.textMain;
    QFont f = font();
    f.setPixelSize(14);
    p.setFont(f);
    const int w = QFontMetrics(f).horizontalAdvance(text());
    const int x = (width() - w - 14) / 2;
    p.setPen(c);
    p.drawText(QRect(x, 0, w, height()), Qt::AlignVCenter, text());
    const qreal ax = x + w + 6;
    const qreal ay = height() / 2.0;
    QPolygonF arrow;
    // The y axis grows downwards, so a tip at ay - 3 points up for an open panel and one at ay + 3
    // points down for a closed one.
    if (m_open)
        arrow << QPointF(ax, ay + 2) << QPointF(ax + 8, ay + 2) << QPointF(ax + 4, ay - 3);
    else
        arrow << QPointF(ax, ay - 2) << QPointF(ax + 8, ay - 2) << QPointF(ax + 4, ay + 3);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(arrow);
}

SearchPage::SearchPage(QWidget *parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("searchPage"));
    const Theme &t = AppTheme::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    placeAppBar();

    auto *entries = new CardBox(this);
    entries->setObjectName(QStringLiteral("searchPanelEntries"));
    entries->setCorners({});
    entries->setBottomDivider(true);
    auto *er = new QHBoxLayout(entries);
    er->setContentsMargins(0, 0, 0, 0);
    m_dateButton = new SearchFilterButton(entries);
    m_dateButton->setObjectName(QStringLiteral("searchDateButton"));
    m_moreButton = new SearchFilterButton(entries);
    m_moreButton->setObjectName(QStringLiteral("searchMoreButton"));
    er->addWidget(m_dateButton, 1);
    er->addWidget(m_moreButton, 1);
    outer->addWidget(entries);
    connect(m_dateButton, &QAbstractButton::clicked, this, [this] { toggleDatePanel(); });
    connect(m_moreButton, &QAbstractButton::clicked, this, [this] { toggleMorePanel(); });

    m_body = new QWidget(this);
    outer->addWidget(m_body, 1);
    auto *bl = new QVBoxLayout(m_body);
    bl->setContentsMargins(12, 12, 12, 0);
    bl->setSpacing(6);
    auto *box = new CardBox(m_body);
    box->setCorners(base::buildRoundCorner());
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 4, 8, 4);
    m_input = new QLineEdit(box);
    m_input->setObjectName(QStringLiteral("searchInput"));
    m_input->setFrame(false);
    m_input->setAlignment(Qt::AlignCenter);
    m_input->setPlaceholderText(S::search_input_hint());
    m_input->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:%1;min-height:32px;}").arg(t.secondary.name()));
    boxRow->addWidget(m_input, 1);
    // Clearing the field emits textChanged, so the presenter hears of the empty keyword through
    // the same connection as typing.
    auto *clear = new ClickLabel([this] {
        m_input->clearFocus();
        m_input->clear();
    }, box);
    clear->setObjectName(QStringLiteral("searchClear"));
    clear->setText(QStringLiteral("✕"));
    AppTheme::follow(clear, [clear](const Theme &th) {
        clear->setStyleSheet(QStringLiteral("color:%1;").arg(th.hintColor.name()));
    });
    m_clear = clear;
    // Faded out it keeps its place, so the centred text does not move.
    m_clearFade = new OpacityFade(clear, false);
    m_clearFade->setShown(false, false);
    // Matches the hidden start state; render() lifts it once there is a keyword.
    clear->setAttribute(Qt::WA_TransparentForMouseEvents);
    boxRow->addWidget(clear);
    bl->addWidget(box);
    m_offer = new ClickLabel([this] {
        m_input->clearFocus();
        searchServer();
    }, m_body);
    m_offer->setObjectName(QStringLiteral("searchServerOffer"));
    // Built as markup with the keyword escaped; said outright rather than guessed from the text.
    m_offer->setTextFormat(Qt::RichText);
    m_offer->setAlignment(Qt::AlignCenter);
    m_offer->setWordWrap(true);
    m_offerFade = new OpacityFade(m_offer, true);
    m_offerFade->setShown(false, false);
    bl->addWidget(m_offer);
    m_list = new BillListView(m_body);
    m_list->setObjectName(QStringLiteral("searchResults"));
    m_list->model()->rowOptions.showDate = true;
    m_list->model()->rowOptions.fullDate = true;
    // Pulling the results down asks the server for its first page, with the spinner until it
    // answers; the server offer shows the same spinner.
    m_indicator = KLRefreshIndicator::around(
        m_list, this, [this] { return m_presenter.loadFromServer(true); }, "search server", true);
    bl->addWidget(m_indicator, 1);
    // Has to agree with headerPainter: the same 12 px font, and width - 32 for its 16 px margins
    // on both sides. The value named lines is a pixel height, not a count. Wrapped text 30 px high
    // gives a row of 78, and the painter then has 78 - 40 = 38 px for it, starting 36 px down.
    m_list->delegate()->headerHeight = [this](int kind, int width) {
        if (kind == LoadMore)
            return 48;
        const QString text = SearchPresenterImpl::summaryText(m_presenter.billList().statSet);
        QFont f;
        f.setPixelSize(12);
        const int lines = QFontMetrics(f).boundingRect(QRect(0, 0, width - 32, 1000), Qt::TextWordWrap, text).height();
        return 12 + 24 + lines + 12;
    };
    m_list->delegate()->headerPainter = [this](QPainter &p, const QRect &r, int kind) {
        const Theme &th = AppTheme::current();
        if (kind == LoadMore) {
            p.setPen(th.hintColor);
            // While the first page is out too: the list's last bill is a local one then.
            p.drawText(r, Qt::AlignCenter,
                       m_presenter.pageLoading() ? QStringLiteral("…") : S::common_load_more());
            return;
        }
        const QRect card = r.adjusted(0, 0, 0, 0);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(th.cardColor);
        // Drawn 8 px taller than the row, which pushes most of the 12 px bottom rounding below the
        // row's edge.
        p.drawRoundedRect(card.adjusted(0, 0, 0, 8), 12, 12);
        QFont f;
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(th.textMain);
        p.drawText(QRect(card.left() + 16, card.top() + 12, card.width() - 32, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   S::search_summary());
        f.setBold(false);
        f.setPixelSize(12);
        p.setFont(f);
        // While further pages exist the totals cover only the bills loaded so far, so their number
        // is shown with a sign that the row can be tapped for an explanation.
        if (m_presenter.hasMore()) {
            p.setPen(th.hintColor);
            p.drawText(QRect(card.left() + 16, card.top() + 12, card.width() - 32, 22), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(m_presenter.billList().billList.size()) + S::search_page_count_suffix() + QStringLiteral(" ⓘ"));
        }
        p.setPen(th.textMain);
        p.drawText(QRect(card.left() + 16, card.top() + 36, card.width() - 32, card.height() - 40), Qt::TextWordWrap,
                   SearchPresenterImpl::summaryText(m_presenter.billList().statSet));
    };
    connect(m_list, &BillListView::rowClicked, this, &SearchPage::onRowClicked);
    // A list that fits its view has a maximum of 0, so without v > 0 a return to the top would
    // count as reaching the end and load more.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (v > 0 && v >= m_list->verticalScrollBar()->maximum())
            showMore();
    });

    m_veil = new DimVeil([this] {
        m_input->clearFocus();
        m_dateOpen = m_moreOpen = false;
        animatePanels();
    }, m_body);
    // The flag drops before the filter is set, so a render caused by the new filter already draws
    // the button as closed. The panel gets the address of the presenter's filter rather than a
    // copy.
    m_datePanel = new DateFilterPanel([this](const DateFilter &f) {
        m_dateOpen = false;
        m_presenter.setDateFilter(f);
        animatePanels();
    }, &m_presenter.dateFilter, true, m_body);
    m_morePanel = new MoreFilterPanel([this](const MoneyFilter &m, const TypesFilter &ty, const BookFilter &b) {
        m_moreOpen = false;
        m_presenter.setMoreFilters(m, ty, b);
        animatePanels();
    }, true, m_body);

    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &text) { m_presenter.setKeyword(text); });
    connect(&m_presenter, &SearchPresenterImpl::changed, this, [this] { render(); });
    // The filter buttons have no label until setState runs, so the first state is drawn here
    // without waiting for a signal.
    render();
}

// Both events share one handler, which ignores the payload and runs the local search again.
page_events::EventMap SearchPage::initEventBus()
{
    page_events::EventMap map;
    const auto again = page_events::Handler([this](const QVariant &) { m_presenter.loadFromLocal(); });
    map << qMakePair(QStringLiteral("bill.edit"), again) << qMakePair(QStringLiteral("bill.delete"), again);
    return map;
}

bool SearchPage::hasLoadMoreRow() const { return m_presenter.fromServer() && m_presenter.hasMore(); }

// Safe to repeat at any time, since everything is derived afresh from current state. Blanks alone
// count as no keyword for the clear icon and the offer, although the presenter receives the text
// untrimmed.
void SearchPage::render()
{
    const QString keyword = m_input->text().trimmed();
    // Both fade in and out rather than jump; a faded-out clear icon takes no taps.
    const bool animate = kit_anim::enabled() && isVisible();
    m_clearFade->setShown(!keyword.isEmpty(), animate);
    m_clear->setAttribute(Qt::WA_TransparentForMouseEvents, keyword.isEmpty());
    const bool offer = home_hooks::isLoggedIn() && !keyword.isEmpty();
    m_offerFade->setShown(offer, animate);
    // Rich text folds a run of spaces into one: the first of the two is non-breaking, so both
    // show and the line may still wrap before the keyword.
    if (offer) {
        // A keyword longer than the page is shortened in its middle: a run without blanks cannot
        // wrap, and the centred line would lose both of its ends.
        QFont bold = m_offer->font();
        // Measured in bold because the keyword is drawn in bold; the normal weight would give too
        // small a width.
        bold.setBold(true);
        // The limit is the page width less 48, but at least 120: a 400 px page allows 352 px, and
        // a 150 px page gets 120 instead of 102.
        const QString shown =
            QFontMetrics(bold).elidedText(m_input->text(), Qt::ElideMiddle, qMax(120, width() - 48));
        // Escaping comes after shortening, so an entity such as &lt; is never cut in two. Both
        // values go into a single arg() call, so a keyword containing %1 is not substituted again.
        m_offer->setText(QStringLiteral("没有找到？从服务器搜索:&nbsp; <b style=\"color:%1\">%2</b>")
                             .arg(AppTheme::current().secondary.name(), shown.toHtmlEscaped()));
    }
    // This button is never marked active; its colour follows the open flag alone, and the chosen
    // dates show in the label.
    m_dateButton->setState(DateFilter::getTitle(this, m_presenter.dateFilter), m_dateOpen, false);
    m_moreButton->setState(QStringLiteral("筛选"), m_moreOpen, m_presenter.moreFilterActive());

    // Result sets are told apart by the address of the list, so a list that grows in place keeps
    // the rows already revealed.
    if (m_shownList != &m_presenter.billList()) {
        m_shownList = &m_presenter.billList();  // other results: from their top again
        m_shownBills = kRowPage;
    }
    m_list->model()->setRows(rowsFor(m_presenter, m_shownBills, hasLoadMoreRow()));
}

// With 45 bills and shownBills 20 this gives 21 rows, the summary and 20 bills, and no load-more
// row yet. With shownBills 60 and loadMoreRow set it gives 47. An empty list has no summary but
// can still get the load-more row, since 0 equals 0.
QList<BillListRow> SearchPage::rowsFor(const SearchPresenterImpl &presenter, int shownBills, bool loadMoreRow)
{
    QList<BillListRow> rows;
    const auto &bills = presenter.billList().billList;
    const int shown = std::min(shownBills, int(bills.size()));
    rows.reserve(shown + 2);
    if (!bills.isEmpty()) {
        BillListRow summary;
        summary.kind = BillListRow::Header;
        summary.headerKind = Summary;
        rows << summary;
        for (int i = 0; i < shown; ++i) {
            BillListRow r;
            r.kind = BillListRow::BillRow;
            r.bill = bills[i];
            // Counted from 1, which is also the row number, as the summary takes row 0.
            r.listIndex = i + 1;
            rows << r;
        }
    }
    // The server's next page comes after every local row.
    if (loadMoreRow && shown == bills.size()) {
        BillListRow more;
        more.kind = BillListRow::Header;
        more.headerKind = LoadMore;
        rows << more;
    }
    return rows;
}

// Bills in memory come first and need no request. The count may overshoot the list, for example 60
// for 45 bills; rowsFor caps it.
void SearchPage::showMore()
{
    if (m_shownBills < m_presenter.billList().billList.size()) {
        m_shownBills += kRowPage;
        render();
    } else if (m_presenter.canLoadMore()) {
        async::startDetached(m_presenter.loadFromServer(false), "search next page");
    }
}

void SearchPage::onRowClicked(int row, QPoint)
{
    const BillListRow &r = m_list->model()->row(row);
    if (r.kind == BillListRow::BillRow && r.bill) {
        BillPreviewSheet::show(this, *r.bill);
    } else if (r.kind == BillListRow::Header && r.headerKind == LoadMore) {
        // A tap while a page is still out is dropped, so the row cannot start a second request.
        if (!m_presenter.pageLoading())
            async::startDetached(m_presenter.loadFromServer(false), "search next page");
    } else if (r.kind == BillListRow::Header && r.headerKind == Summary && m_presenter.hasMore()) {
        platform_utils::DialogReactArgs a;
        a.withCancel = false;
        platform_utils::showDialogReact(this, S::common_tips(),
                                        QStringLiteral("如果搜索出的账单数量较多，则会分页加载，此处汇总数据如果不全，请往下翻页查看"), a);
    }
}

void SearchPage::searchServer()
{
    // The spinner runs the first page, once at a time.
    m_indicator->showIfIdle();
}

// Raising one flag lowers the other, so at most one panel is open; a second tap on the same button
// closes it.
void SearchPage::toggleDatePanel()
{
    m_input->clearFocus();
    m_dateOpen = !m_dateOpen;
    m_moreOpen = false;
    animatePanels();
}

void SearchPage::toggleMorePanel()
{
    m_input->clearFocus();
    m_moreOpen = !m_moreOpen;
    m_dateOpen = false;
    animatePanels();
}

// Call after changing either open flag. The veil is raised before the panels so that they end up
// above it, and each panel has its size before setOpen is told the new state.
void SearchPage::animatePanels()
{
    render();
    m_veil->setGeometry(m_body->rect());
    m_veil->setVisible(m_dateOpen || m_moreOpen);
    m_veil->raise();
    const int w = m_body->width();
    m_datePanel->setGeometry(0, 0, w, m_datePanel->sizeHint().height());
    m_morePanel->setGeometry(0, 0, w, m_morePanel->sizeHint().height());
    m_datePanel->raise();
    m_morePanel->raise();
    m_datePanel->setOpen(m_dateOpen);
    m_morePanel->setOpen(m_moreOpen);
}

// Centring is an option given when the bar is built, so crossing the mobile limit means a new bar;
// otherwise the present one stays.
void SearchPage::placeAppBar()
{
    const bool centred = !Responsive::isMobile(Responsive::windowSize(this));
    if (m_bar && centred == m_barCentred)
        return;
    KLAppBar::Options o;
    o.title = S::search_title();
    o.withDivider = false;
    o.centerTitle = centred;
    // The list is looked up at tap time, which matters because the constructor builds the first
    // bar before the list exists.
    o.onTap = [this] { m_list->scrollToTop(); };
    auto *bar = new KLAppBar(o, this);
    bar->setObjectName(QStringLiteral("searchAppBar"));
    auto *outer = static_cast<QVBoxLayout *>(layout());
    if (m_bar) {
        // Replacing keeps the top slot, where adding would put the bar below the results. A child
        // created under a visible parent stays hidden until shown, hence the show() call.
        outer->replaceWidget(m_bar, bar);
        m_bar->deleteLater();
        bar->show();
    } else {
        outer->addWidget(bar);
    }
    m_bar = bar;
    m_barCentred = centred;
}

// The window may differ from the one measured during construction, so the bar is checked again.
void SearchPage::showEvent(QShowEvent *e)
{
    BasePage::showEvent(e);
    placeAppBar();
}

// While hidden the bar is left alone, since showEvent checks it. The veil and panels are outside
// the layout and would keep their old width without these calls.
void SearchPage::resizeEvent(QResizeEvent *e)
{
    BasePage::resizeEvent(e);
    if (isVisible())
        placeAppBar();
    m_veil->setGeometry(m_body->rect());
    m_datePanel->setGeometry(0, 0, m_body->width(), m_datePanel->sizeHint().height());
    m_morePanel->setGeometry(0, 0, m_body->width(), m_morePanel->sizeHint().height());
}

/*
 * Shows the currency list on a page where it can be refreshed, searched and ticked. Refreshing
 * shows the stored rows first on the first load and then asks the server if needed; later
 * refreshes go straight to the server. m_full holds the whole list and m_shown the rows on screen,
 * which a search replaces and an emptied search field restores from m_full. Both lists hold their
 * own copies, so a tick is written to each of them, then to the model and to storage, and is
 * announced on the event bus.
 */
#include "ui/currency/CurrencyManagePage.h"

#include "core/HelpSite.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/vibrate/vibrate.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/CurrencyDao.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/WebPage.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SmallViews.h"
#include "utils/logger.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The search row: a magnifier box sized like the logos and a borderless field.
class SearchRow : public QWidget {
public:
    explicit SearchRow(QWidget *parent) : QWidget(parent)
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(16, 4, 16, 4);
        h->setSpacing(12);
        m_icon = new QWidget(this);
        // Same width as the logos in the list, so the search text lines up with the names below
        // it.
        m_icon->setFixedSize(currency_views::logoSize(parent));
        h->addWidget(m_icon);
        field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("currencySearch"));
        field->setPlaceholderText(S::common_search());
        field->setFrame(false);
        field->setClearButtonEnabled(true);
        field->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none}"));
        h->addWidget(field, 1);
        setMinimumHeight(48);
    }
    QLineEdit *field;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), t.cardColor);
        // The line starts at 16, the left margin of the row, and runs to the right edge.
        p.fillRect(QRectF(16, height() - 0.5, width() - 16, 0.5), t.dividerColor);
        // A magnifier: a ring and its handle, centred in the icon box.
        const QRectF box = m_icon->geometry();
        const qreal r = 7;
        // Moved up and left by 2 to make room for the handle: the ring reaches 9 to the left of
        // the box centre, and the handle ends about 8 to the right of it (7 * 1.45 - 2).
        const QPointF c = box.center() - QPointF(2, 2);
        p.setPen(QPen(t.hintColor, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(c, r, r);
        // The handle starts just outside the ring: 7 * 0.72 is about 5.04 on each axis, a distance
        // of about 7.1 from the centre against a radius of 7.
        p.drawLine(c + QPointF(r * 0.72, r * 0.72), c + QPointF(r * 1.45, r * 1.45));
    }

private:
    QWidget *m_icon;
};
} // namespace

CurrencyManagePage::CurrencyManagePage(QWidget *parent)
    : BasePage(parent)
{
    setObjectName(QStringLiteral("CurrencyManagePage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    KLAppBar::Options bar;
    bar.title = S::currency_manage_title();
    bar.withDivider = true;
    // Pulling is the phones' gesture; the bar carries a refresh button too.
    m_refreshButton = new KLRefreshButton(KLRefreshButton::Style::AppBar, [this] {
        async::startDetached(_startRefresh(), "currency page refresh");
    });
    m_refreshButton->setObjectName(QStringLiteral("currencyRefresh"));
    bar.actions << m_refreshButton;
    QWidget *help = KLAppBar::buildHelpAction([this] {
        base::openWebPage(this, S::multiple_currency_title(),
                          help_site::url(QStringLiteral("/multiple_currency.html")));
    });
    help->setObjectName(QStringLiteral("currencyHelp"));
    // Without a help site there is no page to open, so the button is hidden.
    help->setVisible(!help_site::site().isEmpty());
    bar.actions << help;

    // Created before the app bar, which needs it as its scroll-to-top target; it enters the page
    // later, inside the refresh indicator.
    m_scroll = new QScrollArea;
    bar.scrollToTopTarget = m_scroll;
    col->addWidget(new KLAppBar(bar, this));

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("currencyContent"));
    auto *cl = new QVBoxLayout(content);
    cl->setContentsMargins(0, 12, 0, 12);
    cl->setSpacing(0);
    auto *inner = new QWidget;
    auto *il = new QVBoxLayout(inner);
    il->setContentsMargins(12, 0, 12, 0);
    il->setSpacing(0);
    il->addWidget(new BaseCurrencyWidget(true, inner));

    auto *hint = new StyledLabel(S::currency_list_switch_hint(), [](const Theme &t) { return t.bodySmall.withColor(t.hintColor); });
    auto *group = new OptionGroup(S::currency_list(), nullptr, inner);
    il->addWidget(group);
    auto *hintRow = new CardBox(inner);
    hintRow->setCorners(base::CornerRadii{});
    auto *hl = new QVBoxLayout(hintRow);
    hl->setContentsMargins(16, 0, 16, 8);
    hl->addWidget(hint);
    il->addWidget(hintRow);
    auto *search = new SearchRow(inner);
    m_search = search->field;
    il->addWidget(search);
    m_list = new CurrencyListView(true, inner);
    // The row number is a position in the model, so the symbol is read from the model and looked
    // up in the lists by _toggleSelected.
    connect(m_list, &CurrencyListView::rowClicked, this, [this](int row) {
        _toggleSelected(m_list->model()->at(row).symbol.value_or(QString()));
    });
    il->addWidget(m_list);
    cl->addWidget(currency_views::centredColumn(inner));
    cl->addStretch(1);
    m_scroll->setWidget(content);

    // Pulling the list down at its top refreshes it from the server.
    m_indicator = KLRefreshIndicator::around(
        m_scroll, this, [this] { return _startRefresh(); }, "currency page refresh", true);
    col->addWidget(m_indicator, 1);

    // textChanged also reports text set or cleared from code, so the list follows the field in
    // those cases too.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) { _doSearch(t); });
    connect(m_search, &QLineEdit::returnPressed, m_search, &QLineEdit::clearFocus);
}

void CurrencyManagePage::onStart()
{
    // As if the user had pulled: the first refresh reads the table first.
    QTimer::singleShot(0, this, [this] { m_indicator->show(); });
}

// Shared by the bar button and the pull gesture. Until one run has finished, m_firstLoad makes it
// unforced, which lets the stored rows show first.
QCoro::Task<> CurrencyManagePage::_startRefresh()
{
    QPointer<CurrencyManagePage> self(this);
    m_refreshButton->startRefresh();
    co_await startRefresh(!m_firstLoad);
    // The page may have been closed during the wait.
    if (self)
        m_firstLoad = false;
}

QCoro::Task<> CurrencyManagePage::startRefresh(bool force)
{
    QPointer<CurrencyManagePage> self(this);
    QList<Currency> stored;
    bool needServer = true;
    if (!force) {
        stored = co_await CurrencyManagePresenterImpl::loadFromDB();
        if (!self)
            co_return;
        // An empty table goes to the server without asking needRefresh.
        needServer = stored.isEmpty() || co_await CurrencyManagePresenterImpl::needRefresh();
        if (!self)
            co_return;
        // Shows the stored rows at once; the button keeps turning if the server is still to be
        // asked.
        onGetCurrencyList(stored, !needServer);
    }
    if (!needServer)
        co_return;
    const std::optional<QList<Currency>> remote = co_await CurrencyManagePresenterImpl::loadFromAPI();
    if (self)
        onGetCurrencyList(remote, true);
}

// A missing list means the load failed: the rows on screen stay, but the button still stops when
// stop is set. An empty list is a valid result and clears the rows.
void CurrencyManagePage::onGetCurrencyList(const std::optional<QList<Currency>> &list, bool stop)
{
    if (list) {
        m_full = *list;
        m_shown = *list;
        showRows();
    }
    if (stop)
        m_refreshButton->stopRefresh();
}

void CurrencyManagePage::_doSearch(const QString &text)
{
    const QString keyword = text.trimmed();
    if (keyword.isEmpty()) {
        m_shown = m_full;
        // Forgotten so that typing the same keyword again after clearing the field searches anew
        // instead of being taken for a repeat.
        m_lastKeyword.reset();
        showRows();
        return;
    }
    async::startDetached(search(keyword), "currency search");
}

QCoro::Task<> CurrencyManagePage::search(QString keyword)
{
    // The keyword arrives trimmed, so adding a space after "usd" does not search again.
    if (m_lastKeyword && *m_lastKeyword == keyword)
        co_return;
    m_lastKeyword = keyword;
    QList<Currency> rows;
    // A failed search is logged and leaves rows empty, so the list shows no matches.
    try {
        rows = CurrencyDao().search(keyword);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("currency search failed: ") + QString::fromUtf8(e.what()));
    }
    // Results for a keyword that has been replaced or cleared meanwhile are dropped.
    if (m_lastKeyword == keyword)
        onSearch(rows);
}

void CurrencyManagePage::onSearch(const QList<Currency> &rows)
{
    m_shown = rows;
    showRows();
}

// Flips the tick of one currency among the shown rows; a symbol that is not shown changes nothing.
void CurrencyManagePage::_toggleSelected(const QString &symbol)
{
    vibrate::vibrate_click();
    std::optional<Currency> changed;
    for (Currency &c : m_shown) {
        if (c.symbol == symbol) {
            // A value of 1 means ticked; whatever else is stored, a missing value included, counts
            // as not ticked and becomes ticked.
            c.setSelected(c.iscommon != 1);
            changed = c;
        }
    }
    if (!changed)
        return;
    // Without this, clearing a search would bring back the old tick from m_full.
    for (Currency &c : m_full)
        if (c.symbol == symbol)
            c.iscommon = changed->iscommon;
    // Updated before the save starts, so the tick shows without waiting for storage.
    m_list->model()->updateCurrency(*changed);
    async::startDetached(CurrencyManagePresenterImpl::setSelect(*changed), "currency choice");
    EventBus::instance().sendEvent(QStringLiteral("currency.select_change"));
}

void CurrencyManagePage::showRows() { m_list->model()->setCurrencies(m_shown); }

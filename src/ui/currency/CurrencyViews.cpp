/*
 * Shows currencies as rows, painted or as widgets, and lets the user pick one, see totals
 * converted or change the base currency. In the painted list, model signals drive the view, which
 * caches one row height and has the delegate paint the rows in the exposed area. The sheets take
 * their lists from CurrencyManagePresenterImpl or from totals handed to them, and the pickers
 * report a choice through a callback. A new base currency passes through picker, confirmation and
 * server request before the shared holder changes, and the label follows that holder.
 */
#include "ui/currency/CurrencyViews.h"

#include "utils/SessionHooks.h"
#include "utils/money/MoneyRange.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/export/CsvExporter.h"
#include "core/functions.h"
#include "core/network/api/UserAPI.h"
#include "core/vibrate/vibrate.h"
#include "currency/CurrencyHelper.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/PressHold.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/TapTracker.h"
#include "ui/common/netimage/NetImageView.h"
#include "ui/currency/CurrencyManagePage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/settings/SettingsHolders.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"

#include <QPaintEvent>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace currency_views {

// Integer division rounds the height down: 42 px gives 28 and 56 px gives 37.
QSize logoSize(const QWidget *context)
{
    const int w = Responsive::isMobile(context) ? 42 : 56;
    return {w, w * 2 / 3};
}

// Drops a trailing ".0", so a text of "7.0" becomes "7" while "7.1" is kept.
QString plainDecimal(double v)
{
    QString t = CsvExporter::numberText(v);
    if (t.endsWith(QLatin1String(".0")))
        t.chop(2);
    return t;
}

// Only the column has a stretch factor, so it takes the full width up to maxWidth and the two
// stretches share the rest: at 1000 px, a 720 px column has 140 px on each side.
QWidget *centredColumn(QWidget *column, int maxWidth)
{
    auto *holder = new QWidget;
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(0);
    column->setMaximumWidth(maxWidth);
    h->addWidget(column, 1);
    h->addStretch(0);
    return holder;
}

// Builds the frame from the outside in and returns only the innermost layout, so the caller can
// add rows later. The page must not have a layout yet, because one is installed here.
QVBoxLayout *scrollColumnPage(QWidget *page, const QString &title, const QMargins &rowMargins,
                              const std::function<QWidget *(QScrollArea *)> &wrap)
{
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *scroll = new QScrollArea;
    KLAppBar::Options bar;
    bar.title = title;
    bar.scrollToTopTarget = scroll;
    col->addWidget(new KLAppBar(bar, page));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *cl = new QVBoxLayout(content);
    cl->setContentsMargins(0, 0, 0, 12);
    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(rowMargins);
    rows->setSpacing(0);
    cl->addWidget(centredColumn(inner));
    cl->addStretch(1);
    scroll->setWidget(content);
    // wrap gets the scroll area with its content already set and must return a widget that holds
    // it, since only that widget joins the page.
    col->addWidget(wrap ? wrap(scroll) : scroll, 1);
    return rows;
}

// A price that isPrice rejects is shown as 0. A missing code or sign leaves its place empty, but
// the brackets stay.
QString priceLine(const Currency &c)
{
    return c.symbol.value_or(QString()) + QLatin1Char('(') + c.sign.value_or(QString()) + QStringLiteral(") ≈")
        + plainDecimal(money_range::isPrice(c.baseprice) ? c.baseprice : 0.0);
}

namespace {
// Installs a layout on the given row, which must not have one yet, and returns the same widget.
// trailing may be null; the texts then reach the right margin.
QWidget *currencyRow(QWidget *row, const Currency &c, QWidget *trailing)
{
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(12);
    auto *logo = new NetImageView(QUrl(c.logo.value_or(QString())), logoSize(row), NetImageLoader::Fit::Cover, 2, row);
    h->addWidget(logo);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new StyledLabel(c.name.value_or(QString()), roles::bodyMedium, row);
    auto *price = new StyledLabel(priceLine(c), [](const Theme &th) { return th.bodySmall.withColor(th.hintColor); }, row);
    price->setObjectName(QStringLiteral("priceLine"));
    texts->addWidget(name);
    texts->addWidget(price);
    h->addLayout(texts, 1);
    if (trailing)
        h->addWidget(trailing);
    row->setCursor(Qt::PointingHandCursor);
    return row;
}
void paintRowLine(QWidget *w)
{
    QPainter p(w);
    const Theme &t = AppTheme::current();
    p.fillRect(w->rect(), t.cardColor);
    p.fillRect(QRectF(16, w->height() - 0.5, w->width() - 16, 0.5), t.dividerColor);
}
} // namespace
} // namespace currency_views

// ---- painted currency list ----

int CurrencyListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_list.size()); }

QVariant CurrencyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.size())
        return {};
    const Currency &c = m_list.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return c.name.value_or(QString());
    case Qt::CheckStateRole:
        return c.iscommon == 1 ? Qt::Checked : Qt::Unchecked;
    case Qt::UserRole:
        return c.symbol.value_or(QString());
    default:
        return {};
    }
}

// The list is replaced between the reset calls, as views must drop their old indexes. The
// modelReset signal then makes CurrencyListView recompute its height.
void CurrencyListModel::setCurrencies(QList<Currency> list)
{
    beginResetModel();
    m_list = std::move(list);
    endResetModel();
}

// Returns the first match if a code occurs twice. An entry without a symbol matches nothing, as an
// empty optional is unequal to every string.
int CurrencyListModel::rowOf(const QString &symbol) const
{
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list.at(i).symbol == symbol)
            return i;
    return -1;
}

// The number of rows stays the same, so dataChanged is enough and the view repaints only that row.
// An unknown code is ignored, not appended.
void CurrencyListModel::updateCurrency(const Currency &currency)
{
    const int row = rowOf(currency.symbol.value_or(QString()));
    if (row < 0)
        return;
    m_list[row] = currency;
    emit dataChanged(index(row), index(row));
}

CurrencyRowDelegate::CurrencyRowDelegate(bool checkable, QWidget *canvas)
    : QStyledItemDelegate(canvas)
    , m_checkable(checkable)
    , m_canvas(canvas)
{
}

// The tallest of the text block, the logo and a 20 px minimum, plus 10 px above and below. With 34
// px of text, a phone layout gives max(34, 28, 20) + 20 = 54 and a wider one max(34, 37, 20) + 20
// = 57.
int CurrencyRowDelegate::rowHeight() const
{
    const Theme &t = AppTheme::current();
    const int texts = QFontMetrics(t.bodyMedium.font()).height() + 2 + QFontMetrics(t.bodySmall.font()).height();
    return 10 + qMax(texts, qMax(currency_views::logoSize(m_canvas).height(), 20)) + 10;
}

QSize CurrencyRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), rowHeight()};
}

// Reads the Currency straight from the model instead of through data(), so it paints nothing for
// another model type. The painter state is saved and restored because CurrencyListView uses one
// painter for all rows of a pass.
void CurrencyRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const CurrencyListModel *>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const Currency &c = model->at(index.row());
    const Theme &t = AppTheme::current();
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, t.cardColor);
    // QRect::bottom() is the last pixel inside the rect, so the line fills its lower half: a 54 px
    // row at 0 has bottom 53 and a line from 53.5 to 54.
    p->fillRect(QRectF(r.left() + 16, r.bottom() + 0.5, r.width() - 16, 0.5), t.dividerColor);

    // The logo, cover-fitted with small round corners; the placeholder until it is loaded.
    const QSize logo = currency_views::logoSize(m_canvas);
    const QRect logoRect(r.left() + 16, r.top() + (r.height() - logo.height()) / 2, logo.width(), logo.height());
    const QUrl url(c.logo.value_or(QString()));
    NetImageLoader *loader = NetImageLoader::instance();
    const qreal dpr = m_canvas->devicePixelRatioF();
    // Requested in device pixels to stay sharp on dense screens: 42 x 28 at a ratio of 2 asks for
    // 84 x 56.
    QPixmap pm = loader->pixmap(url, (QSizeF(logo) * dpr).toSize(), NetImageLoader::Fit::Cover);
    if (pm.isNull()) {
        const NetImageLoader::State state = loader->state(url);
        if (state == NetImageLoader::State::Loading)
            loader->repaintWhenReady(url, m_canvas);
        netimage::paintPlaceholder(*p, logoRect, 2, state == NetImageLoader::State::Failed);
    } else {
        pm.setDevicePixelRatio(dpr);
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(logoRect), 2, 2);
        p->setClipPath(clip);
        p->drawPixmap(logoRect.topLeft(), pm);
        // The clip must be off before the texts are drawn, or they would be cut away outside the
        // logo's outline.
        p->setClipping(false);
    }

    // The last pixel inside the 16 px margin. In a 360 px row at 0 it is 343; the check box then
    // spans 326 to 344, and its 18 px plus a 12 px gap bring right down to 313.
    int right = r.right() - 16;
    if (m_checkable) {
        const QRectF box(right - 17, r.top() + (r.height() - 18) / 2.0, 18, 18);
        base::paintCheckBox(*p, box, c.iscommon == 1, t);
        right -= 18 + 12;
    }
    const int x = logoRect.right() + 1 + 12;
    // Clamped so a very narrow row gives 0, not a negative width. In the 360 px row with a 42 px
    // logo, x is 70, leaving 243 px with a check box and 273 without.
    const int w = qMax(0, right - x);
    const QFont nameFont = t.bodyMedium.font();
    const QFont priceFont = t.bodySmall.font();
    const QFontMetrics nameFm(nameFont), priceFm(priceFont);
    const int top = r.top() + (r.height() - (nameFm.height() + 2 + priceFm.height())) / 2;
    p->setFont(nameFont);
    p->setPen(t.bodyMedium.color.isValid() ? t.bodyMedium.color : t.textMain);
    // Elided to the width already; not clipped to the line, so an underscore or a descender
    // below the font's descent still shows.
    p->drawText(QRect(x, top, w, nameFm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                nameFm.elidedText(c.name.value_or(QString()), Qt::ElideRight, w));
    p->setFont(priceFont);
    p->setPen(t.hintColor);
    p->drawText(QRect(x, top + nameFm.height() + 2, w, priceFm.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                priceFm.elidedText(currency_views::priceLine(c), Qt::ElideRight, w));
    p->restore();
}

CurrencyListView::CurrencyListView(bool checkable, QWidget *parent)
    : QWidget(parent)
    , m_model(new CurrencyListModel(this))
    , m_delegate(new CurrencyRowDelegate(checkable, this))
{
    setObjectName(QStringLiteral("currencyList"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A reset can change the number of rows and so the height; a data change cannot, so it only
    // repaints the span of rows reported.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CurrencyListView::relayout);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { update(rowRect(from.row()).united(rowRect(to.row()))); });
    // The row height follows the text styles of the theme in force.
    AppTheme::follow(this, [this](const Theme &) { relayout(); });
    relayout();
}

// Refreshes the cached row height that rowRect(), rowAt() and painting share, then fixes the view
// to the height of all rows: 20 rows of 54 px make 1080. The cache is set first, so a resize event
// caused by setFixedHeight() finds it current and does not call back here.
void CurrencyListView::relayout()
{
    m_rowHeight = m_delegate->rowHeight();
    setFixedHeight(m_rowHeight * m_model->rowCount());
    update();
}

void CurrencyListView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The logo size follows the window's width class.
    if (m_delegate->rowHeight() != m_rowHeight)
        relayout();
}

QRect CurrencyListView::rowRect(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return QRect(0, row * m_rowHeight, width(), m_rowHeight);
}

// Negative y needs its own check because integer division rounds towards zero: -5 / 54 is 0 and
// would pass for the first row. With 54 px rows, y = 120 is row 2.
int CurrencyListView::rowAt(int y) const
{
    if (m_rowHeight <= 0 || y < 0)
        return -1;
    const int row = y / m_rowHeight;
    return row < m_model->rowCount() ? row : -1;
}

void CurrencyListView::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    int painted = 0;
    QStyleOptionViewItem opt;
    // With no rows or no row height, last is -1 and the loop does not run; the height check also
    // prevents a division by zero.
    const int last = qMin(m_model->rowCount() - 1, m_rowHeight > 0 ? e->rect().bottom() / m_rowHeight : -1);
    for (int row = qMax(0, rowAt(e->rect().top())); row <= last; ++row) {
        opt.rect = rowRect(row);
        m_delegate->paint(&p, opt, m_model->index(row));
        ++painted;
    }
    m_lastPainted = painted;
}

void CurrencyListView::mousePressEvent(QMouseEvent *e)
{
    m_taps.press(e->position().toPoint());
    // Not taken here: the scroll area (and its pull-to-refresh) sees the press too.
    e->ignore();
}

void CurrencyListView::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    if (!m_taps.releaseIsTap(pos))
        return;
    // rowAt() looks only at y, so rect() must rule out a release beyond the left or right edge.
    const int row = rowAt(pos.y());
    if (row >= 0 && rect().contains(pos))
        emit rowClicked(row);
}

CurrencySimpleItemWidget::CurrencySimpleItemWidget(const Currency &currency, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("currency_") + currency.symbol.value_or(QString()));
    currency_views::currencyRow(this, currency, nullptr);
}

void CurrencySimpleItemWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
        m_onTap();
}

void CurrencySimpleItemWidget::paintEvent(QPaintEvent *) { currency_views::paintRowLine(this); }

// ---- sheets ----

ChooseCurrencyListSheet::ChooseCurrencyListSheet(const QString &title, std::function<void(const Currency &)> onChoose,
                                                 QWidget *parent)
    : AbsListSheet<Currency>(Fields{title, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("ChooseCurrencyListSheet"));
}

QCoro::Task<QList<Currency>> ChooseCurrencyListSheet::loadFromDB()
{
    co_return co_await CurrencyManagePresenterImpl::loadFromDB();
}
QCoro::Task<bool> ChooseCurrencyListSheet::needRefresh(const QList<Currency> &)
{
    co_return CurrencyManagePresenterImpl::needRefreshData();
}
QCoro::Task<std::optional<QList<Currency>>> ChooseCurrencyListSheet::loadFromAPI()
{
    co_return co_await CurrencyManagePresenterImpl::loadFromAPI();
}
// The lambda keeps its own copy of the currency, as the tap comes long after this call.
QWidget *ChooseCurrencyListSheet::buildItem(const Currency &item, int)
{
    return new CurrencySimpleItemWidget(item, [this, item] {
        vibrate::vibrate_click();
        if (m_onChoose)
            m_onChoose(item);
    });
}

SelectedCurrencyListSheet::SelectedCurrencyListSheet(const QString &title,
                                                     std::function<void(const Currency &)> onChoose, QWidget *parent,
                                                     bool withBase)
    : AbsListSheet<Currency>(Fields{title, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
    , m_withBase(withBase)
{
    setObjectName(QStringLiteral("SelectedCurrencyListSheet"));
    // Listens for exactly the sheet's life: the owner removes the listener with the sheet.
    EventBus::instance().addListener(
        QStringLiteral("currency.select_change"), [this](const QVariant &) { loadData(); }, this);
}

// Both load paths end here, so a refresh cannot change whether the base currency is offered.
QCoro::Task<QList<Currency>> SelectedCurrencyListSheet::offered() const
{
    if (m_withBase)
        co_return co_await CurrencyManagePresenterImpl::listSelectedWithBase();
    co_return co_await CurrencyManagePresenterImpl::listSelected();
}
QCoro::Task<QList<Currency>> SelectedCurrencyListSheet::loadFromDB()
{
    co_return co_await offered();
}
QCoro::Task<bool> SelectedCurrencyListSheet::needRefresh(const QList<Currency> &)
{
    co_return CurrencyManagePresenterImpl::needRefreshData();
}
// The refresh must finish before the selection is read again. Its own result is dropped, so the
// sheet gets the selection even when the refresh returned nullopt.
QCoro::Task<std::optional<QList<Currency>>> SelectedCurrencyListSheet::loadFromAPI()
{
    co_await CurrencyManagePresenterImpl::loadFromAPI();
    co_return co_await offered();
}
QWidget *SelectedCurrencyListSheet::buildItem(const Currency &item, int)
{
    return new CurrencySimpleItemWidget(item, [this, item] {
        if (m_onChoose)
            m_onChoose(item);
    });
}
QList<ActionItem> SelectedCurrencyListSheet::buildActions()
{
    return {ActionItem{S::common_manage(), KIcon::None, [this] { base::gotoPage(this, new CurrencyManagePage); }}};
}

// ---- conversion details ----

CurrencyConvertItemWidget::CurrencyConvertItemWidget(const QString &code, double amount, const CurrencyMap *map,
                                                     QWidget *parent)
    : QWidget(parent)
{
    // The texts are all made in this constructor and the map pointer is not kept, so the map need
    // not outlive the call.
    setObjectName(QStringLiteral("convert_") + code);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(16, 12, 16, 12);
    h->addWidget(new StyledLabel(code, [](const Theme &t) { return t.bodyMedium.withWeight(700); }, this));
    h->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    auto *money = new StyledLabel(date_utils::formatMoney(amount, -1, CurrencyHelper::getCurrencySign(code)),
                                  roles::bodyMedium, this);
    money->setObjectName(QStringLiteral("amountText"));
    money->setAlignment(Qt::AlignRight);
    auto *line = new StyledLabel(conversionLine(code, amount, map),
                                 [](const Theme &t) { return t.bodySmall.withColor(t.hintColor); }, this);
    line->setObjectName(QStringLiteral("conversionLine"));
    line->setAlignment(Qt::AlignRight);
    right->addWidget(money);
    right->addWidget(line);
    h->addLayout(right);
}

// The price is shown as plain text, while both amounts are formatted as money, the first with the
// code's sign and the result with the base currency's. An amount of 100 at a price of 7.1 converts
// to 710. A null map is passed on to the price lookup.
QString CurrencyConvertItemWidget::conversionLine(const QString &code, double amount, const CurrencyMap *map)
{
    const double price = CurrencyConvertor::getCurrencyPrice(map, code);
    return date_utils::formatMoney(amount, -1, CurrencyHelper::getCurrencySign(code)) + QStringLiteral(" * ")
        + currency_views::plainDecimal(price) + QStringLiteral(" ≈ ")
        + date_utils::formatMoney(Decimal::multiple(amount, price), -1, CurrencyHelper::getBaseCurrencySign());
}

void CurrencyConvertItemWidget::paintEvent(QPaintEvent *) { currency_views::paintRowLine(this); }

CurrencySetDetailSheet::CurrencySetDetailSheet(const QString &title, const QString &subtitle, AmountMap totals,
                                               std::optional<CurrencyMap> map, QWidget *parent)
    : AbsListSheet<QString>(Fields{title, subtitle, true}, std::nullopt, parent)
    , m_totals(std::move(totals))
    , m_map(std::move(map))
{
    setObjectName(QStringLiteral("currencySetDetailSheet"));
}

// Reads nothing from storage: the rows are the codes of the totals given to the constructor, in
// that container's order.
QCoro::Task<QList<QString>> CurrencySetDetailSheet::loadFromDB()
{
    QList<QString> codes;
    for (const auto &entry : m_totals)
        codes << entry.first;
    co_return codes;
}

// The list carries only codes, so the amount is looked up again, with 0 if none matches. The row
// gets a pointer into m_map, or null when the sheet has no map.
QWidget *CurrencySetDetailSheet::buildItem(const QString &code, int)
{
    double amount = 0;
    for (const auto &entry : m_totals)
        if (entry.first == code)
            amount = entry.second;
    return new CurrencyConvertItemWidget(code, amount, m_map ? &*m_map : nullptr);
}

QList<ActionItem> CurrencySetDetailSheet::buildActions()
{
    return {ActionItem{S::currency_price(), KIcon::None, [this] { base::gotoPage(this, new CurrencyManagePage); }}};
}

// ---- base currency row ----

namespace {
// A label that runs onTap on a click and onLongPress after a held press.
class LinkLabel : public StyledLabel {
public:
    LinkLabel(const QString &text, Role role, std::function<void()> onTap, std::function<void()> onLongPress,
              QWidget *parent)
        : StyledLabel(text, std::move(role), parent), m_onTap(std::move(onTap)),
          m_hold(std::move(onLongPress), this)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *) override { m_hold.press(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // release() stands first in the condition so that it runs on each release, even when the
        // pointer has left the label.
        if (m_hold.release() && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    PressHold m_hold;
};
} // namespace

BaseCurrencyWidget::BaseCurrencyWidget(bool boldTitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BaseCurrencyWidget"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(6);

    auto *trailing = new QWidget;
    auto *th = new QHBoxLayout(trailing);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(2);
    m_code = new StyledLabel(QString(), [](const Theme &t) { return t.bodyMedium.withWeight(700).withColor(t.secondary); },
                             trailing);
    m_code->setObjectName(QStringLiteral("baseCurrencyCode"));
    th->addWidget(m_code);
    th->addWidget(new ArrowIndicator(trailing));

    OptionItem::Options o;
    o.title = S::currency_base();
    o.subTitle = S::currency_base_hint();
    o.trailingWidget = trailing;
    o.lastInGroup = true;
    o.onTap = [this] { _chooseBase(); };
    auto *tile = new OptionItem(o, this);
    tile->setObjectName(QStringLiteral("baseCurrencyTile"));
    if (boldTitle) {
        // Takes the first StyledLabel found in the tile as its title, so it depends on the order
        // of OptionItem's children.
        if (auto *title = tile->findChild<StyledLabel *>())
            title->setRole([](const Theme &t) { return t.bodyMedium.withWeight(700); });
    }
    col->addWidget(tile);

    auto *guide = new LinkLabel(
        S::currency_base_guide(), [](const Theme &t) { return t.bodySmall.withColor(t.secondary); },
        [this] { _showBaseCurrencyTips(); },
        [this] {
            vibrate::vibrate_click();
            _showBaseCurrencyTips();
        },
        this);
    guide->setObjectName(QStringLiteral("baseCurrencyGuide"));
    guide->setContentsMargins(16, 0, 16, 0);
    col->addWidget(guide);

    // The holder is that of the user at construction. The label is filled only from it, here and
    // on each change, so _doChangeBaseCurrency() sets the holder and leaves the label alone. The
    // connection ends with this widget.
    settings_page::TextHolder *holder = settings_page::baseCurrencyProvider(session_hooks::userIdOrEmpty());
    m_code->setText(holder->value());
    connect(holder, &settings_page::TextHolder::changed, this,
            [this, holder] { m_code->setText(holder->value()); });
}

QString BaseCurrencyWidget::shownCode() const { return m_code->text(); }

void BaseCurrencyWidget::_showBaseCurrencyTips()
{
    BaseTipsListSheet::Buttons b;
    b.confirmText = S::common_i_see();
    b.onConfirm = [](BaseTipsListSheet *sheet) { closeOverlayOf(sheet); };
    auto *sheet = new IndexTipsListSheet(
        S::currency_base(),
        {S::currency_base_guide_message1(), S::currency_base_guide_message2(), S::currency_base_guide_message3()}, b);
    sheet->setObjectName(QStringLiteral("baseCurrencyTips"));
    base::showSheet(this, sheet);
}

void BaseCurrencyWidget::_chooseBase()
{
    vibrate::vibrate_click();
    QPointer<BaseCurrencyWidget> self(this);
    // The callback must close a sheet that does not exist yet when the callback is built, so it
    // shares a pointer that is filled in after construction. The QPointer inside turns null if the
    // sheet is destroyed.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseCurrencyListSheet(S::currency_base_choose(), [self, sheetRef](const Currency &c) {
        // The picker is closed before _switchBase() opens its confirmation dialog, so the two do
        // not stack.
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (self)
            self->_switchBase(c);
    });
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

// An empty code or the current base currency ends here, with no dialog and no request. Otherwise
// this only asks; the change starts on confirmation.
void BaseCurrencyWidget::_switchBase(const Currency &currency)
{
    const QString code = currency.symbol.value_or(QString());
    if (code.isEmpty() ||
        code == settings_page::baseCurrencyProvider(session_hooks::userIdOrEmpty())->value())
        return;
    QPointer<BaseCurrencyWidget> self(this);
    platform_utils::DialogReactArgs args;
    args.confirmText = S::currency_base_change_confirm();
    args.themeColor = AppTheme::current().errorColor;
    // The row may be gone by the time the user confirms. The task is detached because this
    // callback cannot await it.
    args.confirmCallback = [self, code] {
        if (self)
            async::startDetached(self->_doChangeBaseCurrency(code), "change base currency");
    };
    platform_utils::showDialogReact(this, S::common_tips(), S::currency_base_change_tips(), args);
}

// code is taken by value because the coroutine goes on after its caller has returned. After the
// await no member is used, only locals and shared services, since the row may be destroyed
// meanwhile.
QCoro::Task<> BaseCurrencyWidget::_doChangeBaseCurrency(QString code)
{
    // The reply is applied even when the row or the loading dialog is gone meanwhile.
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, true);
    // Read before the await, so the holder updated below belongs to the user the request was sent
    // for.
    const QString uid = session_hooks::userIdOrEmpty();
    nlohmann::ordered_json v = nlohmann::ordered_json::object();
    v["basecur"] = code.toStdString();
    const auto res = co_await UserAPI().updateConfig(uid, QString::fromStdString(v.dump()));
    // The config and holder are updated before the events go out, so that listeners reloading on
    // them find the new base currency. Any other result code leaves the stored values as they
    // were.
    if (res.ec == 200) {
        UserApiConfigs::updateBaseCurrency(code);
        settings_page::baseCurrencyProvider(uid)->setValue(code);
        EventBus::instance().sendEvent(QStringLiteral("asset.refresh_local"));
        EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
    }
    if (loading)
        loading->dismiss();
}

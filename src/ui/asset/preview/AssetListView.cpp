/*
 * Lays out and paints a whole asset list on a single canvas widget and turns mouse input into
 * callbacks. relayout() converts the AssetStat into a flat table of rows with a kind, an item
 * index, a top and a height. Painting, hit testing and the action buttons all read that table.
 * Rows refer to the stat by index, so setStat() has to run again after the stat changes and before
 * the next paint or click. Mouse events travel from the canvas through press(), move() and
 * release(), which share the press point, the drag flag and the index of the open row.
 */
#include "ui/asset/preview/AssetListView.h"

#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/common/Decorations.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "utils/date_utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {
// Includes the 12 px gap that paintCanvas() leaves above the cards, so a card itself is 72 px
// high.
constexpr int kDebtCardsHeight = 84;
// Smallest margin on each side of the rows, applied in rowRect().
constexpr int kInset = 12;
} // namespace

// Scrolled content of the view. It holds no list state and forwards painting and mouse events to
// the view's private methods. Positions arrive in canvas coordinates, the same ones the row tops
// use, so no scroll offset has to be added.
class AssetListCanvas : public QWidget {
public:
    explicit AssetListCanvas(AssetListView *view) : QWidget(view), m_view(view) { setObjectName(QStringLiteral("assetListCanvas")); }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        m_view->paintCanvas(p, e->rect());
    }
    void mousePressEvent(QMouseEvent *e) override { m_view->press(e->position().toPoint(), e->button()); }
    void mouseMoveEvent(QMouseEvent *e) override { m_view->move(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *e) override { m_view->release(e->position().toPoint(), e->button()); }

private:
    // Not owned: the canvas sits inside the view's widget tree and is destroyed with it.
    AssetListView *m_view;
};

AssetListView::AssetListView(const Options &o, QWidget *parent) : QScrollArea(parent), m_o(o)
{
    setFrameShape(QFrame::NoFrame);
    // relayout() sizes the canvas itself; a resizable widget would be stretched by the scroll area
    // instead.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    m_canvas = new AssetListCanvas(this);
    setWidget(m_canvas);
    // Has to follow setWidget(), which switches the widget's background filling on.
    m_canvas->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
}

// Keeps the pointer and copies nothing, so the stat must outlive its use here. The open row is
// dropped because m_open is a row index, and relayout() may give that index to a different row.
void AssetListView::setStat(const AssetStat *stat)
{
    m_stat = stat;
    m_open = -1;
    relayout();
}

void AssetListView::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    // The canvas does not follow the viewport by itself, so its width is taken again on each
    // resize.
    relayout();
}

// The sign is dropped before formatting: -50 is formatted as 50.
QString AssetListView::debtCardAmount(double value)
{
    return value == 0 ? QStringLiteral("无") : date_utils::formatMoney(std::abs(value));
}

// Rebuilds the row table from top to bottom in one pass. Rows touch without gaps and are ordered
// by top; rowAt() and the painting loop depend on these positions.
void AssetListView::relayout()
{
    m_rows.clear();
    int y = 0;
    // Appends a row at the running offset and moves the offset on. If the debt cards come first
    // they take top 0 and height 84, and the next row starts at 84.
    auto add = [&](RowKind k, int item, int h) {
        m_rows.append(Row{k, item, y, h});
        y += h;
    };
    if (m_o.withTopHeader)
        add(RowKind::TopHeader, -1, asset_item::kTopHeaderHeight);
    // Nobody logged in: no debt cards.
    if (m_o.withDebtCards && home_hooks::isLoggedIn())
        add(RowKind::DebtCards, -1, kDebtCardsHeight);
    if (m_stat) {
        for (int i = 0; i < m_stat->itemList.size(); ++i) {
            const AssetItem &it = m_stat->itemList[i];
            if (it.isHeader()) {
                add(RowKind::Group, i, asset_item::kGroupHeaderHeight);
                // The visible flag of a header item tells whether its group is unfolded; a list
                // that is not foldable ignores it.
                const bool folded = m_o.foldable && !it.visible;
                if (m_o.withInstallment && it.groupType == 2 && m_stat->installTotal > 0 && !folded)
                    add(RowKind::Installment, i, asset_item::kInstallmentRowHeight);
            } else if (it.asset && (it.visible || m_o.showHiddenRows || !m_o.foldable)) {
                // An AssetRow is added only for an item that has an asset, so later code
                // dereferences the asset of such a row without checking.
                add(RowKind::AssetRow, i, asset_item::assetRowHeight(*it.asset));
            }
        }
    }
    const bool empty = !m_stat || m_stat->itemList.isEmpty();
    // The footer is added in all cases, which leaves blank space under the last row. It grows from
    // 64 to 120 when it has to carry the hint.
    add(RowKind::Footer, -1, empty && !m_o.emptyHint.isEmpty() ? 120 : 64);
    m_canvas->resize(viewport()->width(), qMax(1, y));
    m_canvas->update();
}

// A group header and its installment row carry the same item index, so the kind is compared too
// and the header is the one found. Gives -1 for an item without a row, for example one inside a
// folded group.
int AssetListView::rowOfItem(int itemIndex) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].item == itemIndex && (m_rows[i].kind == RowKind::AssetRow || m_rows[i].kind == RowKind::Group))
            return i;
    return -1;
}

QRect AssetListView::rowRect(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const Row &r = m_rows[row];
    // Wide windows keep the list at a readable width.
    const int w = m_canvas->width();
    // A canvas 400 wide gives 376 wide rows starting at 12; one 1000 wide gives 760 wide rows
    // starting at 120.
    const int content = qMin(w - 2 * kInset, 760);
    const int left = (w - content) / 2;
    return QRect(left, r.top, content, r.height);
}

// A row includes its top and excludes its bottom, so with a first row of height 84, y = 84 already
// belongs to the second. Only the vertical position counts here; release() checks the side margins
// through rowRect().
int AssetListView::rowAt(int y) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (y >= m_rows[i].top && y < m_rows[i].top + m_rows[i].height)
            return i;
    return -1;
}

QStringList AssetListView::shownAssetNames() const
{
    QStringList out;
    for (const Row &r : m_rows)
        if (r.kind == RowKind::AssetRow && m_stat)
            out << m_stat->itemList[r.item].asset->name.value_or(QString());
    return out;
}

QList<QPair<QString, std::function<void(const Asset &)>>> AssetListView::actionsOf(const Asset &asset) const
{
    QList<QPair<QString, std::function<void(const Asset &)>>> out;
    // Edit and delete alone do not make a row draggable; a hide or a sort callback must be set as
    // well.
    if (!m_actions.onHide && !m_actions.onSort)
        return out;
    if (m_actions.onEdit)
        out.append({S::common_edit(), m_actions.onEdit});
    if (m_actions.onDelete)
        out.append({S::common_delete(), m_actions.onDelete});
    // One callback serves both labels. A status other than 0 offers to undo the hiding, and an
    // unset status counts as 0.
    if (m_actions.onHide)
        out.append({asset.status.value_or(0) != 0 ? S::asset_cancel_hide() : S::asset_hide(), m_actions.onHide});
    if (m_actions.onSort)
        out.append({S::common_sort(), m_actions.onSort});
    return out;
}

void AssetListView::openActions(int row)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != RowKind::AssetRow)
        return;
    // Without actions there would be nothing to uncover, so whatever row is open stays as it is.
    if (actionsOf(*m_stat->itemList[m_rows[row].item].asset).isEmpty())
        return;
    m_open = row;
    m_canvas->update();
}

void AssetListView::closeActions()
{
    m_open = -1;
    m_canvas->update();
}

// Splits the right part of the open row evenly between its actions, in the order of actionsOf().
// Painting and release() both call this, so the clickable areas match the drawn ones.
QList<QPair<QString, QRect>> AssetListView::actionButtons() const
{
    QList<QPair<QString, QRect>> out;
    if (m_open < 0 || !m_stat)
        return out;
    const auto acts = actionsOf(*m_stat->itemList[m_rows[m_open].item].asset);
    const QRect r = rowRect(m_open);
    const int total = int(r.width() * Responsive::getAssetItemSlideRatio(this));
    // Whole pixels only: with a row 376 wide and a ratio of 0.5 the total is 188, and three
    // actions get 62 each.
    const int each = acts.isEmpty() ? 0 : total / int(acts.size());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A row from 12 to 387
    // with a total of 188 starts its buttons at 200.
    int x = r.right() + 1 - total;
    for (const auto &a : acts) {
        out.append({a.first, QRect(x, r.top(), each, r.height())});
        x += each;
    }
    return out;
}

// Draws the rows that touch the exposed area, in canvas coordinates, and counts them for
// lastPaintedRows().
void AssetListView::paintCanvas(QPainter &p, const QRect &exposed)
{
    const Theme &t = AppTheme::current();
    int painted = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (row.top > exposed.bottom() || row.top + row.height < exposed.top())
            continue;
        ++painted;
        const QRect r = rowRect(i);
        switch (row.kind) {
        case RowKind::TopHeader:
            if (m_stat)
                asset_item::paintTopHeader(p, r, *m_stat, t);
            break;
        case RowKind::DebtCards: {
            const QRect area = r.adjusted(0, 12, 0, 0);
            // Two equal cards with 12 px between them: a width of 376 gives cards of 182, the
            // second starting 194 to the right of the first.
            const int half = (area.width() - 12) / 2;
            for (int k = 0; k < 2; ++k) {
                const QRect card(area.left() + k * (half + 12), area.top(), half, area.height());
                // Keeps the antialiasing hint and the pen from leaking into the rows painted
                // afterwards.
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(t.cardColor);
                p.drawRoundedRect(card, 8, 8);
                p.setFont(pixelFont(12));
                p.setPen(t.textSubtitle);
                p.drawText(card.adjusted(16, 10, -8, -card.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                           k == 0 ? S::title_total_debt() : S::title_total_loan());
                p.setFont(pixelFont(16, 600));
                p.setPen(t.textMain);
                // Before a stat is set both cards show the text for zero.
                const double v = m_stat ? (k == 0 ? m_stat->debtLeft : m_stat->loanLeft) : 0;
                p.drawText(card.adjusted(16, card.height() / 2 - 6, -8, -8), Qt::AlignLeft | Qt::AlignVCenter,
                           debtCardAmount(v));
                p.restore();
            }
            break;
        }
        case RowKind::Group: {
            const AssetItem &h = m_stat->itemList[row.item];
            const bool folded = m_o.foldable && !h.visible;
            // Looks one row ahead, because a group can be unfolded and still have no rows. Such a
            // header is painted with the same flag as a folded one.
            const bool hasRows = i + 1 < m_rows.size()
                && (m_rows[i + 1].kind == RowKind::AssetRow || m_rows[i + 1].kind == RowKind::Installment);
            asset_item::paintGroupHeader(p, r, *m_stat, h, folded || !hasRows, m_o.foldable, t);
            break;
        }
        case RowKind::Installment:
            asset_item::paintInstallmentRow(p, r, m_stat->installTotal, t);
            break;
        case RowKind::AssetRow: {
            // Copied because lastInGroup is worked out for this paint only, while the stat is
            // reachable just through a const pointer.
            Asset a = *m_stat->itemList[row.item].asset;
            // The row closes its group's card when the next shown row is not of its group.
            a.lastInGroup = i + 1 >= m_rows.size() || m_rows[i + 1].kind != RowKind::AssetRow;
            asset_item::paintAssetRow(p, r, a, t);
            if (i == m_open) {
                const auto buttons = actionButtons();
                const auto acts = actionsOf(a);
                for (int k = 0; k < buttons.size(); ++k) {
                    // The sort action matches none of the labels below and keeps this colour.
                    QColor c = t.secondary;
                    const QString &label = buttons[k].first;
                    if (label == S::common_edit())
                        c = argb(0xFFFF9138);
                    else if (label == S::common_delete())
                        c = t.errorColor;
                    else if (label == S::asset_hide() || label == S::asset_cancel_hide())
                        c = t.hintColor;
                    p.fillRect(buttons[k].second, c);
                    p.setPen(Qt::white);
                    p.setFont(pixelFont(14));
                    p.drawText(buttons[k].second, Qt::AlignCenter, label);
                }
            }
            break;
        }
        case RowKind::Footer:
            if ((!m_stat || m_stat->itemList.isEmpty()) && !m_o.emptyHint.isEmpty()) {
                p.setFont(pixelFont(12));
                p.setPen(t.hintColor);
                p.drawText(r.adjusted(24, 24, -24, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_o.emptyHint);
            }
            break;
        }
    }
    m_lastPainted = painted;
    // The local counter has the same name as the signal, so this-> is needed to reach the signal.
    emit this->painted();
}

void AssetListView::press(const QPoint &pos, Qt::MouseButton)
{
    m_pressPos = pos;
    m_dragged = false;
}

// Recognises at most one gesture per press. Once m_dragged is set, further moves are ignored and
// release() does not treat the gesture as a tap.
void AssetListView::move(const QPoint &pos)
{
    if (m_dragged)
        return;
    const QPoint d = pos - m_pressPos;
    // The drag must pass 24 px and be more horizontal than vertical: (-30, 10) opens the row,
    // (-30, 40) does not. The row is looked up at the press point, since the pointer may have
    // drifted onto a neighbour.
    if (d.x() < -24 && qAbs(d.x()) > qAbs(d.y())) {
        m_dragged = true;
        openActions(rowAt(m_pressPos.y()));
    } else if (d.x() > 24 && m_open >= 0) {
        m_dragged = true;
        closeActions();
    }
}

void AssetListView::release(const QPoint &pos, Qt::MouseButton button)
{
    if (m_dragged)
        return;
    const int row = rowAt(pos.y());
    if (button == Qt::RightButton) {
        // A right click on the open row closes it; on another asset row with actions it moves the
        // open state there.
        if (row == m_open)
            closeActions();
        else
            openActions(row);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // While a row is open, a left click either runs one of its buttons or just closes it, and
    // never reaches the row beneath.
    if (m_open >= 0) {
        // Buttons, asset and actions are collected before closeActions(), because actionButtons()
        // yields nothing once m_open is reset. The asset is a copy, so the callback may change the
        // stat. Both lists come from actionsOf(), so index k means the same action in each.
        const auto buttons = actionButtons();
        const Asset asset = *m_stat->itemList[m_rows[m_open].item].asset;
        const auto acts = actionsOf(asset);
        closeActions();
        for (int k = 0; k < buttons.size(); ++k) {
            if (buttons[k].second.contains(pos)) {
                if (acts[k].second)
                    acts[k].second(asset);
                return;
            }
        }
        return;
    }
    if (row < 0 || !rowRect(row).contains(pos))
        return;
    const Row r = m_rows[row];
    switch (r.kind) {
    case RowKind::TopHeader:
        if (asset_item::topHeaderTotalRect(rowRect(row)).contains(pos) && m_actions.onTotalTap)
            m_actions.onTotalTap();
        else if (asset_item::topHeaderDebtRect(rowRect(row)).contains(pos) && m_actions.onDebtTap)
            m_actions.onDebtTap();
        break;
    case RowKind::DebtCards:
        // True stands for the left half, where paintCanvas() draws the debt card.
        if (m_actions.onDebtCardTap)
            m_actions.onDebtCardTap(pos.x() < rowRect(row).center().x());
        break;
    case RowKind::Group:
        // The list does not fold anything itself. The callback gets the index into itemList, and
        // its owner has to change the stat and call setStat().
        if (m_o.foldable && m_actions.onGroupTap)
            m_actions.onGroupTap(r.item);
        break;
    case RowKind::Installment:
        if (m_actions.onInstallmentTap)
            m_actions.onInstallmentTap();
        break;
    case RowKind::AssetRow:
        if (m_actions.onTap)
            m_actions.onTap(*m_stat->itemList[r.item].asset);
        break;
    case RowKind::Footer:
        break;
    }
}

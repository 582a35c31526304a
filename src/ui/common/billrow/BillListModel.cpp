/*
 * Feeds, measures and paints a long scrolling bill list without a widget per row. The model holds
 * the full row list but reports just the first part of it, and the view asks for more as the
 * scroll position nears the end. The delegate measures rows for the view's offset table, and that
 * table then drives painting, hit testing and scrolling. Model resets and insertions reach the
 * view through signals, so the offsets follow the model within the same call. Offsets stay valid
 * for one viewport width and one row count; a change of width, or a mismatch found on an update,
 * leads to a full measure.
 */
#include "ui/common/billrow/BillListModel.h"

#include "core/async/ReleaseOffThread.h"
#include "ui/common/TapTracker.h"
#include "ui/common/billrow/BillMoney.h"
#include "ui/theme/AppTheme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <algorithm>
#include <optional>
#include <utility>

namespace {
// A list longer than this is freed on the reading thread: freeing hundreds of thousands of rows
// (and the bills only they still hold) would hold the interface thread.
constexpr qsizetype kFreeElsewhere = 5000;

// The list is taken by value, so one of 5000 rows or fewer is released on the calling thread when
// this returns, while 5001 rows are moved away. Callers must hand over their own reference with a
// move, or the rows would stay alive through it.
void freeRows(QList<BillListRow> rows)
{
    if (rows.size() > kFreeElsewhere)
        async::releaseOffThread(std::move(rows));
}
} // namespace

BillListModel::~BillListModel() { freeRows(std::exchange(m_rows, {})); }

// The list is flat: a valid parent is itself a row and has no children. Rows not fetched yet are
// left out of the count.
int BillListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_shown; }

bool BillListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_shown < m_rows.size();
}

void BillListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // With 250 rows, 100 shown and a step of 100, the first call shows 200 and the second stops at
    // 250. A step of 0 still advances by one row, without which the loop in fetchNearEnd would
    // never end.
    const int next = int(qMin<qsizetype>(m_rows.size(), qsizetype(m_shown) + qMax(1, m_step)));
    beginInsertRows({}, m_shown, next - 1);
    m_shown = next;
    endInsertRows();
}

QVariant BillListModel::data(const QModelIndex &index, int role) const
{
    // Rows held but not shown yet are refused too, so the answers agree with rowCount.
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    const BillListRow &r = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return int(r.kind);
    case HeaderKindRole:
        return r.headerKind;
    case Qt::DisplayRole:
        if (r.kind == BillListRow::Group && r.group)
            return r.group->getTitle();
        if (r.kind == BillListRow::BillRow && r.bill)
            return r.bill->getTitle();
        if (r.kind == BillListRow::CommonGroup)
            return r.title;
        return {};
    case TotalRole:
        if (r.kind == BillListRow::Group && r.group)
            return r.group->getTotal();
        if (r.kind == BillListRow::CommonGroup)
            return r.right;
        return {};
    case MoneyRole:
        if (r.kind == BillListRow::BillRow && r.bill)
            return BillDataHelper::getDisplayMoney(*r.bill).moneyText;
        return {};
    case BillIdRole:
        if (r.kind == BillListRow::BillRow && r.bill && r.bill->id)
            return QString::number(*r.bill->id);
        return {};
    case TimeRole:
        if (r.kind == BillListRow::BillRow && r.bill)
            return r.bill->time.value_or(0);
        // Day groups carry a time; another kind of group falls through to an empty value.
        if (r.kind == BillListRow::Group && r.group)
            if (auto *d = dynamic_cast<BillGroupDay *>(r.group.get()))
                return d->time;
        return {};
    default:
        return {};
    }
}

void BillListModel::setRows(QList<BillListRow> rows)
{
    // With the shown count equal to the row count, canFetchMore is false from the start and the
    // step of 0 is never used.
    const int all = int(rows.size());
    setRows(std::move(rows), all, 0);
}

void BillListModel::setRows(QList<BillListRow> rows, int shown, int step)
{
    beginResetModel();
    // The old rows are kept until the reset is over and freed last. The shown count and the step
    // must be set before endResetModel, because its signal runs relayout at once, which reads the
    // count and may already fetch further rows.
    QList<BillListRow> old = std::exchange(m_rows, std::move(rows));
    // A count outside the list is clamped: asking for 100 of 30 rows shows 30, and a negative
    // count shows none.
    m_shown = int(qBound(qsizetype(0), qsizetype(shown), m_rows.size()));
    m_step = step;
    endResetModel();
    freeRows(std::move(old));
}

int BillListModel::modelRowOfListIndex(int listIndex) const
{
    // A linear search over the shown rows, so a row still to be fetched gives -1. The kind test
    // keeps headers and footers, whose index defaults to -1, from matching a search for -1.
    for (int i = 0; i < m_shown; ++i)
        if (m_rows[i].listIndex == listIndex && (m_rows[i].kind == BillListRow::Group || m_rows[i].kind == BillListRow::BillRow))
            return i;
    return -1;
}

QList<BillListRow> BillListModel::rowsOf(const AbsRangeBillList &list, int firstTopMargin)
{
    QList<BillListRow> rows;
    rows.reserve(list.itemList.size());
    bool first = true;
    for (int i = 0; i < list.itemList.size(); ++i) {
        const BillListItem &it = list.itemList[i];
        BillListRow r;
        r.listIndex = i;
        if (it.isGroup()) {
            r.kind = BillListRow::Group;
            r.group = it.group;
            // The flag drops at the first group, not at the first item, so bills standing before a
            // group do not use up the special margin.
            r.topMargin = first ? firstTopMargin : 12;
            first = false;
        } else {
            r.kind = BillListRow::BillRow;
            r.bill = it.bill;
        }
        rows.append(std::move(r));
    }
    return rows;
}

void BillRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const BillListModel *>(index.model());
    if (!m)
        return;
    const BillListRow &r = m->row(index.row());
    const Theme &t = AppTheme::current();
    const QRect rect = option.rect.adjusted(horizontalInset, 0, -horizontalInset, 0);
    switch (r.kind) {
    case BillListRow::Header:
        if (headerPainter)
            headerPainter(*painter, rect, r.headerKind);
        break;
    case BillListRow::Group:
        bill_item::paintCommonGroup(*painter, rect, r.group ? r.group->getTitle() : QString(),
                                    r.group ? r.group->getTotal() : QString(), r.topMargin, t);
        break;
    case BillListRow::CommonGroup:
        bill_item::paintCommonGroup(*painter, rect, r.title, r.right, r.topMargin, t);
        break;
    case BillListRow::BillRow:
        if (isChecked && r.bill) {
            // The options are copied because the tick differs from bill to bill, while the model's
            // options are shared by all its rows.
            bill_item::RowOptions o = m->rowOptions;
            o.checked = isChecked(*r.bill);
            bill_item::paintBillRow(*painter, rect, r.bill.get(), o, t);
        } else {
            bill_item::paintBillRow(*painter, rect, r.bill.get(), m->rowOptions, t);
        }
        break;
    case BillListRow::Footer:
        break;
    }
}

// Heights are worked out from the width less both insets, the same width paint draws in; the two
// must change together or rows would overlap or leave gaps. Only the width of the option is read.
QSize BillRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const BillListModel *>(index.model());
    if (!m)
        return {};
    const BillListRow &r = m->row(index.row());
    const int w = option.rect.width();
    switch (r.kind) {
    case BillListRow::Header:
        return {w, headerHeight ? headerHeight(r.headerKind, w - 2 * horizontalInset) : r.height};
    case BillListRow::Group:
        return {w, r.group ? bill_item::groupHeaderHeight(w - 2 * horizontalInset, r.group->getTitle(), r.group->getTotal(),
                                                          r.topMargin)
                           : bill_item::groupHeaderHeight(w - 2 * horizontalInset, {}, {}, r.topMargin)};
    case BillListRow::CommonGroup:
        return {w, bill_item::groupHeaderHeight(w - 2 * horizontalInset, r.title, r.right, r.topMargin)};
    case BillListRow::BillRow:
        // A height measured ahead wins over measuring here, so it has to be renewed by whoever set
        // it if the row's options change.
        return {w, r.height > 0 ? r.height : bill_item::billRowHeight(r.bill.get(), m->rowOptions)};
    case BillListRow::Footer:
        return {w, r.height};
    }
    return {};
}

// The scrolled widget of BillListView.
class BillListCanvas : public QWidget {
public:
    explicit BillListCanvas(BillListView *view) : QWidget(view), m_view(view)
    {
        setMouseTracking(false);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        m_view->paintCanvas(p, e->rect());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        m_taps.press(e->position().toPoint());
        // Not taken here: the scroll area (and a pull-to-refresh on it) sees the press too.
        e->ignore();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        const QPoint pos = e->position().toPoint();
        if (!m_taps.releaseIsTap(pos))
            return;
        // The canvas is as tall as the content, so the tap position is already in content
        // coordinates. A tap at y 150 on a row whose top is 120 is reported as y 30 within that
        // row.
        const int row = m_view->rowAt(pos.y());
        if (row >= 0)
            emit m_view->rowClicked(row, QPoint(pos.x(), pos.y() - m_view->rowTop(row)));
    }

private:
    BillListView *m_view;
    TapTracker m_taps;
};

BillListView::BillListView(QWidget *parent)
    : QScrollArea(parent)
    , m_model(new BillListModel(this))
    , m_delegate(new BillRowDelegate(this))
{
    setFrameShape(QFrame::NoFrame);
    // The canvas gets its size from the measured rows; a resizable widget would be fitted by the
    // scroll area instead.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    viewport()->setPalette(pal);
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    m_canvas = new BillListCanvas(this);
    m_canvas->setObjectName(QStringLiteral("billListCanvas"));
    setWidget(m_canvas);
    // setWidget turns background filling on; the rows paint their own cards.
    m_canvas->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    connect(m_model, &QAbstractItemModel::modelReset, this, &BillListView::relayout);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { appendRows(first, last); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &BillListView::fetchNearEnd);
    // Changed data is repainted with the offsets as they are. A change that alters a row's height
    // also needs rowHeightChanged or relayout.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { m_canvas->update(); });
}

QStyleOptionViewItem BillListView::measureOption() const
{
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, m_layoutWidth, 0);
    return opt;
}

int BillListView::rowHeight(int row, const QStyleOptionViewItem &opt) const
{
    return m_delegate->sizeHint(opt, m_model->index(row)).height();
}

void BillListView::relayout()
{
    // The width is recorded first, as measureOption reads it and later updates compare against it
    // to tell whether the offsets still hold.
    m_layoutWidth = viewport()->width();
    m_offsets.clear();
    m_offsets.reserve(m_model->size() + 1);
    // One option for every row: a month has thousands, and an option is costly to make.
    const QStyleOptionViewItem opt = measureOption();
    int y = 0;
    for (int i = 0; i < m_model->size(); ++i) {
        m_offsets.append(y);
        y += rowHeight(i, opt);
    }
    // The closing entry is the total height: rows of 40, 60 and 60 give 0, 40, 100, 160. The table
    // is complete before the canvas is resized, since the resize can move the scroll bar and so
    // call fetchNearEnd.
    m_offsets.append(y);
    m_canvas->resize(m_layoutWidth, qMax(y, 1));
    m_canvas->update();
    fetchNearEnd();
}

void BillListView::appendRows(int first, int last)
{
    // Rows inserted anywhere but at the end, or offsets of another width: measured again in full.
    if (m_layoutWidth != viewport()->width() || m_offsets.size() != first + 1 || last + 1 != m_model->size()) {
        relayout();
        return;
    }
    // The old total height is the top of the first new row. With 0, 40, 100, 160 and one new row
    // of 60, the 160 is taken off, put back as that row's top, and 220 becomes the new total.
    int y = m_offsets.takeLast();
    m_offsets.reserve(last + 2);
    const QStyleOptionViewItem opt = measureOption();
    for (int i = first; i <= last; ++i) {
        m_offsets.append(y);
        y += rowHeight(i, opt);
    }
    m_offsets.append(y);
    m_canvas->resize(m_layoutWidth, qMax(y, 1));
    m_canvas->update();
}

void BillListView::fetchNearEnd()
{
    const int screen = qMax(1, viewport()->height());
    // Each fetch runs appendRows before it returns, so the height tested next includes the new
    // rows. With a screen of 800, a scroll value of 1000 and 2500 of content, 700 is left below
    // and one more step is fetched.
    while (m_model->canFetchMore() && contentHeight() - (verticalScrollBar()->value() + screen) < screen)
        m_model->fetchMore();
}

void BillListView::rowHeightChanged(int row)
{
    // Offsets of another width or of other rows are measured again in full.
    if (m_layoutWidth != viewport()->width() || m_offsets.size() != m_model->size() + 1) {
        relayout();
        return;
    }
    if (row < 0 || row >= m_model->size())
        return;
    // The difference between the new height and the old one, taken from the offsets: a top of 100,
    // a next top of 160 and a new height of 80 give 20. The loop below also moves the last entry,
    // the total height.
    const int delta = m_offsets[row] + rowHeight(row, measureOption()) - m_offsets[row + 1];
    if (delta != 0) {
        for (int i = row + 1; i < m_offsets.size(); ++i)
            m_offsets[i] += delta;
        m_canvas->resize(m_layoutWidth, qMax(m_offsets.last(), 1));
    }
    m_canvas->update();
}

void BillListView::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    // Row heights depend on the width alone, so a change of height keeps the offsets.
    if (viewport()->width() != m_layoutWidth)
        relayout();
}

void BillListView::setBottomInset(int px)
{
    if (px == bottomInset())
        return;
    setViewportMargins(0, 0, 0, px);
    fetchNearEnd();
}

int BillListView::rowTop(int row) const
{
    // The last offset is the total height and not a row, hence the test on row + 1.
    if (row < 0 || row + 1 >= m_offsets.size())
        return -1;
    return m_offsets[row];
}

int BillListView::rowAt(int y) const
{
    if (m_offsets.size() < 2 || y < 0 || y >= m_offsets.last())
        return -1;
    // Finds the first offset beyond y; the row is the one before it. With 0, 40, 100, 160, y 40
    // gives row 1 and y 39 row 0. A row of zero height shares its top with the next one and is
    // never returned.
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), y);
    return int(it - m_offsets.begin()) - 1;
}

int BillListView::contentHeight() const { return m_offsets.isEmpty() ? 0 : m_offsets.last(); }

void BillListView::paintCanvas(QPainter &p, const QRect &exposed)
{
    ++m_paints;
    int painted = 0;
    // An exposed top outside the rows gives -1, and painting then starts from row 0.
    int row = qMax(0, rowAt(exposed.top()));
    QStyleOptionViewItem opt;
    for (; row + 1 < m_offsets.size() && m_offsets[row] <= exposed.bottom(); ++row) {
        opt.rect = QRect(0, m_offsets[row], m_canvas->width(), m_offsets[row + 1] - m_offsets[row]);
        m_delegate->paint(&p, opt, m_model->index(row));
        ++painted;
    }
    m_lastPainted = painted;
    // The local counter hides the signal of the same name, so the signal is reached through this.
    emit this->painted();
}

void BillListView::scrollToRow(int row, int durationMs)
{
    const int top = rowTop(row);
    if (top < 0)
        return;
    auto *anim = new QPropertyAnimation(verticalScrollBar(), "value", this);
    anim->setDuration(durationMs);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    // A row near the end cannot reach the top of the view, so the target is capped at the scroll
    // range. No start value is set: the animation begins from the current position.
    anim->setEndValue(qMin(top, verticalScrollBar()->maximum()));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void BillListView::scrollToTop()
{
    auto *anim = new QPropertyAnimation(verticalScrollBar(), "value", this);
    anim->setDuration(1000);
    anim->setEasingCurve(QEasingCurve::OutCirc);
    anim->setEndValue(0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

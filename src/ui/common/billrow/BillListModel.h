#pragma once
#include "bean/billlist/MonthBillList.h"
#include "ui/common/billrow/BillRowPainter.h"

#include <QAbstractListModel>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

// One row of a painted bill list.
struct BillListRow {
    enum Kind { Header, Group, BillRow, CommonGroup, Footer };
    Kind kind = BillRow;
    int headerKind = 0;                   // Header: the owner's kind of header
    std::shared_ptr<AbsBillGroup> group;  // Group
    BillPtr bill;                         // BillRow
    QString title, right;                 // CommonGroup
    int topMargin = 12;                   // Group, CommonGroup
    int listIndex = -1;                   // Group, BillRow: row index in the grouped list
    int height = 0;                       // Header, Footer; BillRow when measured ahead
};

// Rows of a grouped bill list (headers of the owner, day groups, bills, footer).
class BillListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { KindRole = Qt::UserRole + 1, TotalRole, MoneyRole, HeaderKindRole, BillIdRole, TimeRole };
    using QAbstractListModel::QAbstractListModel;
    ~BillListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A long list shows its rows a step at a time: the view asks for the next step as the person
    // scrolls near the end of what is shown.
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    // Every row shown at once.
    void setRows(QList<BillListRow> rows);
    // The first `shown` rows shown, the others as the view asks for them, `step` at a time.
    void setRows(QList<BillListRow> rows, int shown, int step);
    const BillListRow &row(int i) const { return m_rows.at(i); }
    // The rows shown so far.
    int size() const { return m_shown; }
    // Every row, shown or still to come.
    int total() const { return int(m_rows.size()); }
    // The model row of a grouped-list row index among the rows shown; -1 when absent.
    int modelRowOfListIndex(int listIndex) const;

    // The rows of a grouped list: a header for each group followed by its bills. The first group
    // gets firstTopMargin of space above, the others 12.
    static QList<BillListRow> rowsOf(const AbsRangeBillList &list, int firstTopMargin = 12);

    bill_item::RowOptions rowOptions;

private:
    QList<BillListRow> m_rows;
    int m_shown = 0;
    int m_step = 0;
};

// Paints rows of a BillListModel; header rows are drawn by the owner's painter.
class BillRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using HeaderPainter = std::function<void(QPainter &p, const QRect &r, int kind)>;
    using HeaderHeight = std::function<int(int kind, int width)>;
    explicit BillRowDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

    HeaderPainter headerPainter;
    HeaderHeight headerHeight;
    // Lists with check boxes: whether a bill's box is ticked.
    std::function<bool(const Bill &)> isChecked;
    int horizontalInset = 12;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The view: paints only the rows in the exposed area of a scrolling canvas and never creates a
// widget per row. Row offsets are recomputed when the model or the width changes.
class BillListView : public QScrollArea {
    Q_OBJECT
public:
    explicit BillListView(QWidget *parent = nullptr);

    BillListModel *model() const { return m_model; }
    BillRowDelegate *delegate() const { return m_delegate; }
    QWidget *canvas() const { return m_canvas; }

    // Top of a row inside the canvas; -1 when out of range.
    int rowTop(int row) const;
    int rowAt(int y) const;
    int contentHeight() const;
    // Animated scroll: to a row (600 ms) or the top (1 s).
    void scrollToRow(int row, int durationMs = 600);
    void scrollToTop();
    // Rows painted by the last paint pass (benchmarks and tests).
    int lastPaintedRows() const { return m_lastPainted; }
    int paintCount() const { return m_paints; }
    void relayout();
    // Asks the model for more rows while less than a screen of them is left below the visible
    // part.
    void fetchNearEnd();
    // One row changed its height (a header card that grew, shrank or hid): measures that row
    // again and moves the rows below it, instead of measuring every row of the month.
    void rowHeightChanged(int row);
    // A band at the bottom of the view where no row is shown (buttons float over it); the rows
    // scroll within the rest.
    void setBottomInset(int px);
    int bottomInset() const { return viewportMargins().bottom(); }

signals:
    void rowClicked(int row, QPoint posInRow);
    void painted();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class BillListCanvas;
    void paintCanvas(QPainter &p, const QRect &exposed);
    // What rows are measured with at the laid-out width.
    QStyleOptionViewItem measureOption() const;
    // A row's height, measured with that option.
    int rowHeight(int row, const QStyleOptionViewItem &opt) const;
    // Rows the model added at its end: their offsets follow those of the rows before.
    void appendRows(int first, int last);
    BillListModel *m_model;
    BillRowDelegate *m_delegate;
    QWidget *m_canvas;
    QList<int> m_offsets; // row tops; one extra entry = total height
    int m_lastPainted = 0;
    int m_paints = 0;
    int m_layoutWidth = -1;
};

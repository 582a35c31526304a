#pragma once
#include "currency/AssetStat.h"

#include <QScrollArea>
#include <functional>

// The painted list of an AssetStat: optional summary header and debt cards, the group headers
// (foldable or not), the installment total under the credit cards and one row per asset. No
// widget per row. A row's actions (edit, delete, hide, sort) are uncovered by dragging it to the
// left or by a right click; a tap elsewhere closes them.
class AssetListView : public QScrollArea {
    Q_OBJECT
public:
    struct Options {
        bool withTopHeader = true;
        bool withDebtCards = true;
        bool foldable = true;        // group headers fold their rows and show an arrow
        bool withInstallment = true; // the installment total under an unfolded credit-card header
        bool showHiddenRows = false; // rows of folded groups still shown (hidden-assets page)
        QString emptyHint;           // shown under the header when there are no entries
    };
    struct Actions {
        std::function<void(const Asset &)> onTap, onEdit, onDelete, onHide, onSort;
        std::function<void(int itemIndex)> onGroupTap;
        std::function<void()> onTotalTap, onDebtTap, onInstallmentTap;
        std::function<void(bool debt)> onDebtCardTap;
    };
    enum class RowKind { TopHeader, DebtCards, Group, Installment, AssetRow, Footer };
    struct Row {
        RowKind kind = RowKind::Footer;
        int item = -1; // index into stat.itemList
        int top = 0;
        int height = 0;
    };

    AssetListView(const Options &o, QWidget *parent = nullptr);
    void setActions(Actions a) { m_actions = std::move(a); }
    // Re-reads the stat (after every change of it).
    void setStat(const AssetStat *stat);

    const QList<Row> &rows() const { return m_rows; }
    int rowOfItem(int itemIndex) const;
    // The rectangle of a row inside the canvas.
    QRect rowRect(int row) const;
    // Which asset rows are shown, in order (tests and the order of taps).
    QStringList shownAssetNames() const;
    // Opens the action buttons of an asset row (as a drag to the left does) / closes them.
    void openActions(int row);
    void closeActions();
    int openRow() const { return m_open; }
    // The action buttons of the open row, by label, in canvas coordinates.
    QList<QPair<QString, QRect>> actionButtons() const;
    QWidget *canvas() const { return m_canvas; }
    int lastPaintedRows() const { return m_lastPainted; }
    // A debt card's amount: "无" for exactly 0, else the absolute value without a currency sign.
    static QString debtCardAmount(double value);

signals:
    void painted();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class AssetListCanvas;
    void relayout();
    void paintCanvas(QPainter &p, const QRect &exposed);
    void press(const QPoint &pos, Qt::MouseButton button);
    void release(const QPoint &pos, Qt::MouseButton button);
    void move(const QPoint &pos);
    int rowAt(int y) const;
    QList<QPair<QString, std::function<void(const Asset &)>>> actionsOf(const Asset &asset) const;

    Options m_o;
    Actions m_actions;
    const AssetStat *m_stat = nullptr;
    QList<Row> m_rows;
    QWidget *m_canvas;
    int m_open = -1;
    QPoint m_pressPos;
    bool m_dragged = false;
    int m_lastPainted = 0;
};

#pragma once
#include "bean/Category.h"
#include "ui/common/Icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QGridLayout;
class QScrollArea;

// How one category is drawn wherever categories are shown: the round icon (picture or first
// character, optional children badge), the icon cell, and the rows of the sort list, the picker
// sheet and the management list. Everything reads the current theme.
namespace category_item {
constexpr int getCategoryIconSize() { return 34; }
constexpr int getCategoryTextSize() { return 12; }
QColor getCategoryIconColor(bool selected);
QColor getCategoryIconBgColor(bool selected, const QColor &selectedColor = QColor());
// The round icon into box: the picture at the icon address (tinted in the icon colour) or the
// first character of the name; with withSub a badge on the lower right corner. widget is
// repainted when a picture arrives. symbol replaces picture and character.
void paintCategoryIcon(QPainter &p, const QRectF &box, QWidget *widget, const std::optional<QString> &name,
                       const std::optional<QString> &icon, bool selected = false,
                       const QColor &selectedColor = QColor(), bool withBg = true, bool withSub = false,
                       KIcon symbol = KIcon::None);
// A frameless vertical scroll area that lets the page's own background show through.
QScrollArea *plainScrollArea();
} // namespace category_item

// The round icon alone.
class CategoryIconView : public QWidget {
    Q_OBJECT
public:
    CategoryIconView(const std::optional<QString> &name, const std::optional<QString> &icon, int iconSize = 34,
                     bool withBg = true, bool withSub = false, QWidget *parent = nullptr);
    void setCategory(const std::optional<QString> &name, const std::optional<QString> &icon);
    std::optional<QString> icon() const { return m_icon; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QString> m_name, m_icon;
    int m_size;
    bool m_withBg, m_withSub;
};

// The icon cell: the round icon above the name (12 px, one line). A tap clicks; holding the
// button 500 ms (or the context-menu click) reports longPressed instead of a click.
class CategoryItemCell : public QAbstractButton {
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> name;
        std::optional<QString> icon;
        bool selected = false;
        QColor selectedColor;  // invalid: the accent colour
        int iconSize = 34;
        bool withBg = true;
        bool withSub = false;
        KIcon symbol = KIcon::None;
        int height = 64;
    };
    explicit CategoryItemCell(const Options &o, QWidget *parent = nullptr);
    QString name() const { return m_o.name.value_or(QString()); }
    bool isSelected() const { return m_o.selected; }
    void setHeight(int h);
    QSize sizeHint() const override { return {56, m_o.height}; }

signals:
    void longPressed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    Options m_o;
    QTimer m_hold;
    bool m_held = false;
};

// One row of the drag-to-sort list: icon, 12 px, the name; on desktops a drag handle at the end.
class CategorySortRow : public QWidget {
    Q_OBJECT
public:
    CategorySortRow(const Category &category, bool withHandle, QWidget *parent = nullptr);
    const Category &category() const { return m_category; }
    bool isOnHandle(const QPoint &pos) const;
    void setDragging(bool on);
    QSize sizeHint() const override { return {300, 56}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Category m_category;
    bool m_withHandle;
    bool m_dragging = false;
};

// One row of the category picker sheet; children are indented under their parent's name.
class CategoryChooseRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit CategoryChooseRow(const Category &category, QWidget *parent = nullptr);
    const Category &category() const { return m_category; }
    QSize sizeHint() const override { return {300, 56}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Category m_category;
};

// One block of the management list: a head row (arrow, icon with children badge, name, more
// button) and, when expanded, the grid of the children with an add cell at its end.
class CategoryManageItem : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const Category &)> onTap;
        std::function<void(const Category &)> onMore;
        std::function<void(const Category &parent, const Category &child)> onChild;
        std::function<void(const Category &parent)> onAddChild;
    };
    CategoryManageItem(const Category &category, bool expanded, const Actions &actions, int columns,
                       QWidget *parent = nullptr);
    const Category &category() const { return m_category; }
    bool isExpanded() const { return m_expanded; }
    QAbstractButton *moreButton() const { return m_more; }
    QAbstractButton *headRow() const { return m_head; }
    // The child cells (the add cell last) of an expanded block.
    QList<CategoryItemCell *> childCells() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Category m_category;
    bool m_expanded;
    QAbstractButton *m_head = nullptr;
    QAbstractButton *m_more = nullptr;
    QWidget *m_grid = nullptr;
};

// The grid of a parent's children (12 columns on desktops, 6 on tablets, 5 otherwise).
int categorySubListColumns(const QWidget *context);

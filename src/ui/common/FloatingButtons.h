#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

class BillListView;
class QWidget;

// The buttons that float over a page's bottom edge (the add button, the desktop refresh): a
// column of them (the first on top, 16 apart) at the bottom centre or the bottom right of their
// host. Each list handed in ends its view above the buttons where they lie over it, so no row,
// figure or label of the list is ever under a button, whatever the scroll position. The buttons
// and lists are placed again when the host, a list or a button's visibility changes.
class FloatingButtons : public QObject {
    Q_OBJECT
public:
    enum class Anchor { BottomCentre, BottomRight };
    // The room kept between a list's view and the buttons above its end.
    static constexpr int kGap = 8;

    FloatingButtons(QWidget *host, Anchor anchor, int margin);

    // Top to bottom; the property "floatingButton" marks each one.
    void setButtons(const QList<QWidget *> &buttons);
    void setAnchor(Anchor anchor, int margin);
    void addList(BillListView *list);
    // Places the shown buttons and gives each list its end room.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_host;
    Anchor m_anchor;
    int m_margin;
    QList<QPointer<QWidget>> m_buttons;
    QList<QPointer<BillListView>> m_lists;
    bool m_placing = false;
};

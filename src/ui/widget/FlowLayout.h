#pragma once
#include <QLayout>
#include <QList>

// Lays its items out left to right at their size hints. Wrapping, it starts a new line where the
// next item would pass the right edge, and its height follows the width; not wrapping, it keeps
// one line as wide as the items need (a scroll area around it then scrolls sideways).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    void setWrapping(bool on);
    bool wrapping() const { return m_wrap; }
    // The gap between two lines.
    void setLineSpacing(int px);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect (only measures when apply is false); answers the height used.
    int arrange(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    bool m_wrap = false;
    int m_lineSpacing = 0;
};

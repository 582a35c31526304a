#pragma once
#include <QWidget>

// One column of a time wheel: the chosen value in the middle, neighbours fading above and below.
// The mouse wheel, a drag, a click on a neighbour or the arrow keys turn it.
class WheelColumn : public QWidget {
    Q_OBJECT
public:
    WheelColumn(int minimum, int maximum, int value, QWidget *parent = nullptr);
    int value() const { return m_value; }
    void setValue(int v);
    // Values below this cannot be settled on (the earliest allowed moment).
    void setFloor(int floor);
    // The height of one item (kRow unless set); the column shows five items by default.
    void setRowHeight(int px);
    // Labels with a leading zero below 10 (the default, as on a clock), or plain numbers.
    void setZeroPadded(bool on);
    QSize sizeHint() const override { return {72, 5 * m_row}; }
    static constexpr int kRow = 40;

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void step(int delta);
    int m_min, m_max, m_value, m_floor;
    int m_row = kRow;
    bool m_zeroPadded = true;
    int m_pressY = -1;
    int m_dragAccum = 0;
    bool m_dragged = false;
    int m_wheelAccum = 0;
};

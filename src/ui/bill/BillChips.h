#pragma once
#include <QAbstractButton>
#include <QColor>
#include <functional>

// A pill of the editor's chips row: a one-line label (at most 150 wide, cut with an ellipsis),
// card-coloured, or filled when selected; optionally a leading flag glyph or a trailing tick.
class BillChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit BillChip(const QString &label = QString(), QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setRightMargin(int m);
    // The room the label takes now.
    int labelWidth() const;
    // The label as drawn: cut with "…" when it is wider than the chip lets it be.
    QString shownLabel() const;
    // Selected look: filled with fill, label in labelColor (bold when bold).
    void setLook(const QColor &fill, const QColor &labelColor, bool bold);
    void resetLook();
    // The tick has a tooltip of its own; the chip's tooltip stays the chip's.
    void setTrailingTick(bool on, const QString &tickTooltip = QString());
    bool hasTrailingTick() const { return m_tick; }
    QRect tickRect() const;
    // The tooltip shown for a point of the chip: the tick's over the tick, else the chip's.
    QString toolTipAt(const QPoint &pos) const;
    void setFlagGlyph(bool on, const QColor &color = QColor());
    // Semantics label read by assistive tools (the label when empty).
    void setSemanticsLabel(const QString &s);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    void refreshA11y();
    QFont labelFont() const;
    QString m_label;
    QString m_semantics;
    int m_rightMargin = 0;
    QColor m_fill, m_labelColor;
    bool m_bold = false;
    bool m_tick = false;
    QString m_tickTooltip;
    bool m_flag = false;
    QColor m_flagColor;
};

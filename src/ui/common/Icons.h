#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QRectF>

class QPainter;

// The kit's line icons, drawn as paths so they stay sharp at any scale and take any colour.
enum class KIcon { None, ChevronRight, ChevronLeft, Close, Refresh, Add, Back, Calendar, Check, Chart, Camera };

namespace icons {
void paint(QPainter &p, const QRectF &box, KIcon icon, const QColor &color, qreal stroke = 1.8);
}

// A round, flat icon button: optional filled circle behind the glyph, hover tint.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit IconButton(KIcon icon, QWidget *parent = nullptr);
    void setIcon(KIcon icon);
    void setIconColor(const QColor &c);
    void setBackground(const QColor &c); // invalid: none
    void setIconSize(int px);
    void setPadding(int px);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    KIcon m_icon;
    QColor m_color, m_bg;
    int m_iconSize = 20;
    int m_padding = 8;
    bool m_hover = false;
};

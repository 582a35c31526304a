#pragma once
#include "ui/theme/Theme.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QWidget>
#include <optional>

// Shared shapes and small views of every screen.
namespace base {

struct CornerRadii {
    qreal topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    bool operator==(const CornerRadii &) const = default;
};
// The first flag that is set wins: onlyTop, onlyBottom, onlyLeft, onlyRight; none: all four.
CornerRadii buildRoundCorner(bool onlyTop = false, bool onlyBottom = false, bool onlyLeft = false,
                             bool onlyRight = false, qreal size = 8);
QPainterPath roundedPath(const QRectF &r, const CornerRadii &c);
// Fills r with a rounded rectangle, antialiased, drawn from a pixmap kept per size, radius,
// colour and pixel ratio. The painter hands an antialiased shape taller than a few dozen lines
// to threads of Qt's global pool and waits for them; cells of the same size painted at every
// change of their figures are blits this way. On the interface thread (the cache is its own).
void paintRoundedFill(QPainter &p, const QRect &r, qreal radius, const QColor &color);
// A painted check box of painted lists: an outline in the hint colour, or filled in the accent
// colour with a white tick when checked.
void paintCheckBox(QPainter &p, const QRectF &box, bool checked, const Theme &t);

// The hint style: the small-body style itself, or a copy with the given colour/size.
TextStyle buildHintTextStyle(const Theme &t, std::optional<QColor> color = std::nullopt, std::optional<int> size = std::nullopt);
TextStyle buildMoneyBoldText(const QColor &color, int textSize = 16);
// Aspect ratio of charts for the window holding the widget.
double getChartRatio(const QWidget *context, bool isIpad = false);

bool isDarkTheme();
// Border colour of account and plain input fields: error first, then focus, else the resting line.
QColor inputBorderColor(const Theme &t, bool isError, bool isFocus);
// Colour of amounts of bills of a type; moneyColorFlag true: spending red, income green.
QColor getBillColor(const Theme &t, int type, bool moneyColorFlag, bool isDark = false);
// The same in the current theme with the user's money-colour setting.
QColor getBillColor(int type, bool isDark = false);
} // namespace base

// A box in the card colour (or a given colour) with the card corners.
class CardBox : public QWidget {
    Q_OBJECT
public:
    explicit CardBox(QWidget *parent = nullptr);
    void setCorners(const base::CornerRadii &c);
    const base::CornerRadii &corners() const { return m_corners; }
    void setColor(const QColor &c); // invalid: the theme's card colour
    void setBottomDivider(bool on);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    base::CornerRadii m_corners = base::buildRoundCorner();
    QColor m_color;
    bool m_bottomDivider = false;
};

// The bar at the foot of a page: the card colour, top corners rounded (8) and a soft shadow of the
// hint colour at 50 %.
class BottomPanel : public CardBox {
    Q_OBJECT
public:
    explicit BottomPanel(QWidget *parent = nullptr);
};

// A 0.5 px line in the divider colour.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation o = Qt::Horizontal, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Qt::Orientation m_o;
};

// The 20 px chevron at the end of rows, in the hint colour unless given.
class ArrowIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ArrowIndicator(QWidget *parent = nullptr);
    void setColor(const QColor &c);
    // Turned a quarter to point down (an expanded section).
    void setPointingDown(bool down);
    bool isPointingDown() const { return m_down; }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
    bool m_down = false;
};

// Thin progress bar: 4 px, rounded ends, track in the hint colour at 15 %.
class LinearPercentView : public QWidget {
    Q_OBJECT
public:
    explicit LinearPercentView(double fraction, const QColor &color = {}, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {120, 4}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_fraction;
    QColor m_color;
};

// Empty-state text, centred, in the hint style ("暂无数据" when none is given).
QWidget *buildDefaultEmpty(const QString &text = QString(), QWidget *parent = nullptr);

// The round floating add button (56 px, accent, plus icon, soft shadow).
class FabButton : public QAbstractButton {
    Q_OBJECT
public:
    FabButton(const QString &tooltip, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent *) override;
};

#pragma once
#include "bean/billlist/MonthBillList.h"

#include <QWidget>
#include <functional>
#include <optional>

class DateFilter;

// The month header card: the book's picture (or the built-in one) with the month's balance,
// income and spend and the current book's chip.
namespace main_header {
constexpr double kRatio = 347.0 / 140.0;
int heightFor(int width);
// cover: the picture to show (absent: the current book's); repaintTarget is repainted once a
// picture that is still loading arrives.
void paint(QPainter &p, const QRect &r, const MonthBillList &list, bool preview = false,
           const std::optional<QString> &cover = std::nullopt, QWidget *repaintTarget = nullptr);
// The chip's rectangle inside a header of that rectangle (empty when there is no chip).
QRect bookChipRect(const QRect &r);
QString bookName();
} // namespace main_header

class MainHeaderWidget : public QWidget {
    Q_OBJECT
public:
    explicit MainHeaderWidget(const MonthBillList *list, const std::optional<QString> &cover = std::nullopt,
                              bool preview = false, QWidget *parent = nullptr);
    void setCover(const QString &cover) { m_cover = cover; update(); }
    std::optional<QString> cover() const { return m_cover; }
    void setList(const MonthBillList *list) { m_list = list; update(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return main_header::heightFor(w); }
    QSize sizeHint() const override { return {347, 140}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const MonthBillList *m_list;
    std::optional<QString> m_cover;
    bool m_preview;
};

// The login tips: a one-line card under the header, and the panel that logged-out users see.
namespace login_pop {
int tipsHeight();
void paintLoginTips(QPainter &p, const QRect &r);
// A card that opens the login page on a tap.
QWidget *buildLoginTips(QWidget *context);
}

class LoginTipsWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoginTipsWidget(int from = 1, QWidget *parent = nullptr);
    static int panelHeight(int width);
    static void paintPanel(QPainter &p, const QRect &r);
    // The login button's and the outlined try button's rectangles inside a panel of that rectangle.
    static QRect buttonRect(const QRect &r);
    static QRect tryButtonRect(const QRect &r);
    // A tap at pos on a panel painted into that rectangle: "立即登录" opens the login page, "试用一下"
    // the editor for a new spending bill. Returns whether the tap hit a button.
    static bool handleTap(QWidget *context, const QRect &panel, const QPoint &pos);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return panelHeight(w); }
    QSize sizeHint() const override { return {360, panelHeight(360)}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// The month title of app bars: "yyyy-MM" with a down arrow; a tap (or Space/Enter once reached
// with Tab) opens the month chooser.
class AppBarChoseMonthWidget : public QWidget {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const DateFilter &oldFilter, const DateFilter &newFilter)>;
    AppBarChoseMonthWidget(ChangeCallback onChange, std::function<QString(int, int)> titleBuilder, int year, int month,
                           std::optional<int> latestYear = std::nullopt, bool wholeYear = false,
                           bool disableLatterMonth = true, bool showRangeConfig = true, QWidget *parent = nullptr);
    void setMonth(int year, int month);
    QString text() const;
    QSize sizeHint() const override;
    // Reports a chosen month as the chooser does.
    void choose(int year, int month);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    // Space or Enter opens the chooser, as a click does.
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEnterEvent *) override { m_hover = true; update(); }
    void leaveEvent(QEvent *) override { m_hover = false; update(); }

private:
    void openChooser();
    ChangeCallback m_onChange;
    std::function<QString(int, int)> m_titleBuilder;
    int m_year, m_month;
    std::optional<int> m_latestYear;
    bool m_wholeYear, m_disableLatter, m_showRange;
    bool m_hover = false;
};

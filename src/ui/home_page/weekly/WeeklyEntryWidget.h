#pragma once
#include "ui/home_page/weekly/WeeklyEntry.h"

#include <QWidget>
#include <functional>

class SwitchButton;
class StyledLabel;
class QVBoxLayout;

// The bar chart of the card: one bar per chart row, day names below, no value axis.
class WeeklyChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit WeeklyChartWidget(std::shared_ptr<WeeklyEntryData> data, QWidget *parent = nullptr);
    static void paintChart(QPainter &p, const QRectF &r, const WeeklyEntryData &data);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::shared_ptr<WeeklyEntryData> m_data;
};

// The card of the phone month list: title, total line, "more" button, chart. Zero size while
// hidden (-1). The list paints it among its header rows through heightFor/paintCard/handleTap.
class WeeklyEntryWidget : public QWidget {
    Q_OBJECT
public:
    explicit WeeklyEntryWidget(QWidget *parent = nullptr);

    static int heightFor(int width);
    static void paintCard(QPainter &p, const QRect &r);
    // A tap at pos inside the card's row r; true when it opened the setting sheet.
    static bool handleTap(QWidget *context, const QRect &r, QPoint pos);
    static QRect moreRect(const QRect &r);
    static QString totalLine();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return heightFor(w); }
    QSize sizeHint() const override { return {400, heightFor(400)}; }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

// The card's setting sheet: figure and range switches, then Confirm with the chosen value.
class WeeklyEntrySettingSheet : public QWidget {
    Q_OBJECT
public:
    WeeklyEntrySettingSheet(int value, std::function<void(int)> onConfirm, QWidget *parent = nullptr);
    int rangeChoice() const { return m_range; }
    int figureChoice() const { return m_figure; }
    // The value of the present choices.
    int chosenValue() const;
    static void open(QWidget *context);

private:
    void redraw();

    int m_range = 0;
    int m_figure = 0;
    std::function<void(int)> m_onConfirm;
    QWidget *m_figureRow;
    SwitchButton *m_figureSwitch;
    SwitchButton *m_rangeSwitch;
    StyledLabel *m_hint;
};

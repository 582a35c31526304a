#pragma once
#include "bean/BookConfig.h"
#include "bean/TimeRangeStatistics.h"
#include "bean/filter/DateFilter.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

// The cards of the statistics list (the summary grid is StatTopItemsWidget): member pie, daily or
// monthly chart, category pie, and the day and month tables.
namespace stat_cards {

// A cell of a summary grid (StatTopItemsWidget).
struct Cell {
    QString label;
    QString value;
    std::function<void()> onTap;  // none: a plain cell
};

// The table header: title, optional subtitle, then the column titles (date, income, spend, balance).
QWidget *buildStatTitleLayout(const QString &title, const std::optional<QString> &headerTitle,
                              const std::optional<QString> &subtitle, QWidget *parent);

// The foot of a table without rows: the empty-state text in a card rounded below.
QWidget *buildEmptyTableEnd(QWidget *parent);

class StatDetailRowWidget : public QWidget {
    Q_OBJECT
public:
    StatDetailRowWidget(const QString &title, double income, double spend, double balance, std::function<void()> onTap,
                        bool isLast, bool isAverage, QWidget *parent = nullptr);
    // "+" and the money text above 0, the money text otherwise.
    static QString balanceText(double balance);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QString m_title;
    double m_income, m_spend, m_balance;
    std::function<void()> m_onTap;
    bool m_closes;
};

// Spend / income pie of the members, with one row per member.
class MemberPieChartWrapper : public QWidget {
    Q_OBJECT
public:
    // type: the bill type shown first (0 spend, 1 income).
    MemberPieChartWrapper(const TimeRangeStatistics &s,
                          std::function<void(const std::shared_ptr<MemberStat> &)> onTap, int type = 0,
                          QWidget *parent = nullptr);
    int type() const { return m_type; }
    void switchType(int type);

signals:
    // A type picked on the card's switch, told at the tap: the page may build the list anew
    // before the card has redrawn, and the new card must show the pick.
    void typeChosen(int type);

private:
    void build();
    TimeRangeStatistics m_stat;
    std::function<void(const std::shared_ptr<MemberStat> &)> m_onTap;
    int m_type = 0;
    QVBoxLayout *m_col;
};

// The category pie card; the type is the caller's (the page rebuilds it on a switch).
class CategoryPieChartWrapper : public QWidget {
    Q_OBJECT
public:
    CategoryPieChartWrapper(bool showSwitch, int type, const TimeRangeStatistics &s, std::function<void(int)> onType,
                            QWidget *parent = nullptr);
};

// The daily or monthly chart card: type switch and the line/bar mode button, the mode kept as the
// system integer "stat_chart_mode" (1 bar, otherwise line).
class ChartWrapper : public QWidget {
    Q_OBJECT
public:
    // mode: the chart mode to show; absent: the stored one.
    ChartWrapper(bool daily, int initialType, const DateFilter &date, const std::optional<BookConfig> &config,
                 const TimeRangeStatistics &s, QWidget *parent = nullptr,
                 std::optional<int> mode = std::nullopt);
    bool isDaily() const { return m_daily; }
    int type() const { return m_type; }
    int mode() const { return m_mode; }
    // Set at once; the card is drawn again in a later turn.
    void onSwitchType(int type);
    void toggleMode();
    static constexpr const char *kModeKey = "stat_chart_mode";

private:
    void build();
    bool m_daily;
    int m_type;
    int m_mode;
    DateFilter m_date;
    std::optional<BookConfig> m_config;
    TimeRangeStatistics m_stat;
    QVBoxLayout *m_col;
};

} // namespace stat_cards

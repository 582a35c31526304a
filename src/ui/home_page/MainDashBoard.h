#pragma once
#include "bean/TimeRangeStatistics.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HomePageData;
struct HomeMonthView;
class QTimer;
class QVBoxLayout;

// The desktop home's dashboard column for the month it shows: three summary tiles, the daily
// spend bars with the largest and smallest bill, the category pie with its top five, and the
// budget rings, chart and table. All figures come from the month list of the home's data
// holder and follow its changes.
class MainDashBoardPage : public QWidget {
    Q_OBJECT
public:
    explicit MainDashBoardPage(HomePageData *data, QWidget *parent = nullptr);
    ~MainDashBoardPage() override;
    // The pie card's figure: 0 spend, 1 income.
    int pieType() const { return m_pieType; }
    void setPieType(int type);
    // Largest and smallest counted spend of one bill in the month (smallest absent when none).
    static std::pair<double, std::optional<double>> billRange(const HomePageData &data);

private:
    // The cards are made anew over a few turns of the event loop, each replacing its own: a month
    // of many bills never holds the window for all of them at once. The pie's figures, unless
    // made with the list on the reading worker, take a turn of their own before its card.
    enum Part { Tiles, Daily, PieFigures, Pie, Budget, PartCount };
    void rebuild();
    void buildNextPart();
    void place(int part, QWidget *card);
    // What a card would show now, written out: a card whose figures are those it shows is kept,
    // so an answer that only confirms the month lays out and paints nothing again.
    std::string shownOf(int part) const;
    QWidget *buildTiles(QWidget *parent);
    QWidget *buildDailyCard(QWidget *parent, const std::pair<double, std::optional<double>> &range,
                            const std::vector<std::shared_ptr<DayStat>> &days);
    QWidget *buildPieCard(QWidget *parent);
    QWidget *buildPieArea(QWidget *parent);
    // The pie's top five rows; nullptr when the shown kind has no category.
    QWidget *buildTopFive(QWidget *parent);
    // The top five of the shown figures beside the pie in the area: their rows kept when as many.
    bool showTopFive(QWidget *area);
    // The figures by category, none before they are made, and those of the shown type.
    const TimeRangeStatistics &pieFigures() const;
    const std::vector<std::shared_ptr<CategoryStat>> &pieStats() const;
    // Puts the part's figures now into its card standing in the column, keeping the card; false,
    // with the card as it was, when they need another card (the budgets' are made anew).
    bool showIn(int part, QWidget *card, const std::pair<double, std::optional<double>> &range,
                const std::vector<std::shared_ptr<DayStat>> &days);
    QWidget *buildBudgetCards(QWidget *parent);
    // What was made of the month ahead, when made for the current book.
    const HomeMonthView *madeForBook() const;
    QPointer<HomePageData> m_data;
    QVBoxLayout *m_col;
    QPointer<QWidget> m_parts[PartCount];
    // What each placed card shows (see shownOf); absent until a card of that part is placed.
    std::optional<std::string> m_shown[PartCount];
    // The month's figures by category, for the pie card of either type.
    std::optional<TimeRangeStatistics> m_pieStat;
    int m_nextPart = PartCount;
    QTimer *m_partTimer;
    int m_pieType = 0;
    // The month the cards show, and their rebuild for another month, which waits a turn.
    qint64 m_builtYear = -1;
    qint64 m_builtMonth = -1;
    QTimer *m_rebuildTimer;
    // Cards replaced: hidden, taken out of the column, and freed once the cards have been quiet a
    // while. Freeing a chart takes as long as making one, and not in the turn that lays out and
    // paints its successor.
    QList<QPointer<QWidget>> m_retired;
    QTimer *m_retireTimer;
};

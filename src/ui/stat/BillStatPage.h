#pragma once
#include "bean/TimeRangeStatistics.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/BookMemberFilter.h"
#include "bean/filter/DateFilter.h"
#include "ui/base/BasePage.h"
#include "ui/book/BookListPresenter.h"

#include <QPointer>
#include <optional>
#include <tuple>

class KLAppBar;
class KLRefreshButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class StatPresenterImpl;
class StatTopItemsWidget;
namespace stat_cards {
class ChartWrapper;
class MemberPieChartWrapper;
} // namespace stat_cards

// The statistics filters of one opening of the statistics page, shared by the page, its title,
// its filter list and its loader. Whoever changes a filter and wants the figures reloaded calls
// bump().
class StatFilters : public QObject {
    Q_OBJECT
public:
    explicit StatFilters(QObject *parent = nullptr);
    DateFilter date;
    BookFilter books;
    BookMemberFilter members;
    int refreshCount = 0;
    void bump();
    // A custom range, several books or any member: the next load asks the server only.
    bool forceRule() const;

signals:
    void refreshRequested();
};

// Time, book and member choice of the statistics. Wide: beside the statistics, choices apply at
// once (books on their confirm chip). Narrow: on the filter page, applied by its confirm.
class BillStatFilterList : public QWidget, public BookListView {
    Q_OBJECT
public:
    BillStatFilterList(StatFilters *filters, bool isWide, QWidget *parent = nullptr);
    // The books offered by the book block, shown and hidden ones, in the book list's order.
    void onGetList(const QList<Book> &list, bool isFinal) override;
    bool booksExpanded() const { return m_booksExpanded; }
    void _toggleBookList();
    // The members of the working book filter's books, each once, in the order of the books.
    QList<BookMember> _loadMemberList() const;
    void _onChooseUser(const BookMember &member);
    const DateFilter &getDateFilter() const;
    const BookFilter &getBookFilter() const { return m_books; }
    const BookMemberFilter &getMemberFilter() const { return m_members; }
    // The working custom range of the time panel.
    DateFilter &panelFilter() { return m_panelDate; }
    void rebuild();

private:
    QWidget *buildTimePanel();
    // Only the time panel made anew: a period chosen changes nothing else in the column.
    void rebuildTimePanel();
    QWidget *buildBookBlock();
    QWidget *buildMemberBlock();
    void onDateChanged(int year, int month);
    void pickCustom(bool isStart, const QDateTime &date);
    // Wide: the time panel takes the statistics' period when that changed; true if it did.
    bool followShownDate();
    QPointer<StatFilters> m_filters;
    bool m_wide;
    DateFilter m_panelDate;
    std::optional<std::tuple<qint64, qint64, std::optional<QDateTime>, std::optional<QDateTime>>> m_followed;
    BookFilter m_books;
    BookMemberFilter m_members;
    bool m_bookChanged = false;
    bool m_booksExpanded = true;
    QList<Book> m_offeredBooks;
    BookListPresenterImpl m_bookPresenter;
    QVBoxLayout *m_col = nullptr;
    QPointer<QWidget> m_timePanel;
};

// The filter page of narrow windows: the filter list and "确定", which hands the three filters over.
class StatFilterPageForMobile : public BasePage {
    Q_OBJECT
public:
    using OnFilter = std::function<void(const DateFilter *, const BookFilter *, const BookMemberFilter *)>;
    StatFilterPageForMobile(StatFilters *filters, OnFilter onFilterSelected, QWidget *parent = nullptr);
    BillStatFilterList *list() const { return m_list; }
    void confirm();

private:
    BillStatFilterList *m_list;
    OnFilter m_onFilter;
};

// The statistics page: totals, charts and tables of one time range over books and members.
class BillStatPage : public BasePage {
    Q_OBJECT
public:
    BillStatPage(int year, int month, QWidget *parent = nullptr);
    ~BillStatPage() override;

    StatFilters *filters() const { return m_filters; }
    const TimeRangeStatistics &statistics() const { return m_stat; }
    int cateType() const { return m_cateType; }
    bool isNarrow() const;
    bool hasData() const { return m_hasData; }
    // Starts a load (forced: the server only).
    void refresh(bool force);
    void onGetData(const std::optional<TimeRangeStatistics> &s);
    void onGetFilter(const DateFilter *date, const BookFilter *books, const BookMemberFilter *members);
    void onClickCateStatLayout(const std::shared_ptr<CategoryStat> &stat, int index);
    void showBillListByCategory(const std::shared_ptr<CategoryStat> &stat);
    void setCateType(int type);

protected:
    void onStart() override;
    void resizeEvent(QResizeEvent *) override;

private:
    void buildFrame();
    KLAppBar *buildAppBar();
    void rebuildList();
    // Paints the summary just built before anything else runs.
    void paintSummaryNow();
    // The list after its summary, one part per turn of the event loop: the chart, the category
    // card's pie, its rows, the day or month table; a card of the figures before deleted in a
    // turn of its own before each.
    void queueNextPart();
    void appendNextPart();
    // Before the stretch that ends the list.
    void appendPart(QWidget *part, int spaceAfter = 0);
    // Shows widgets just added to the list (or to a card in it), the list grown for them first.
    void showGrown(const QList<QWidget *> &added);
    // The list laid out now, at the height its cards need (or the height it keeps).
    void layOutListNow();
    void appendChart();
    void appendCategories();
    void appendCategoryRows();
    void appendTable();
    // Whether the chart and the table go by day: a year shows months, any other period days,
    // also for a period without bills.
    bool showsDays() const;
    void onFilterChanged();
    StatFilters *m_filters;
    StatPresenterImpl *m_presenter = nullptr;
    TimeRangeStatistics m_stat;
    // The filters of the figures shown.
    QString m_shownKey;
    int m_cateType = 0;
    bool m_forceRefresh = false;
    // Whether the title bar's filter button marks filters that only the server answers.
    bool m_appBarMarksForce = false;
    bool m_hasData = false;
    int m_layoutClass = -1;
    QWidget *m_frame = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QPointer<StatTopItemsWidget> m_summary;
    // The cards of the list with a choice of their own (member type; chart type and mode): a
    // rebuild hands the choice to the new card when it stands at the same place.
    QPointer<stat_cards::MemberPieChartWrapper> m_memberCard;
    int m_memberType = 0;  // spend or income on the member card, kept across rebuilds
    QPointer<stat_cards::ChartWrapper> m_chartCard;
    int m_chartPlace = -1;
    bool m_chartHadData = false;
    // The choice of the last chart card that showed figures, for the next one at the same place.
    struct ChartChoice {
        bool daily;
        int place, type, mode;
    };
    std::optional<ChartChoice> m_chartChoice;
    // The parts after the summary: the next one waiting for its turn, or held back because other
    // filters were chosen before it was built (built after all if no figures follow).
    int m_nextPart = 0;
    // The cards of the figures before, hidden; deleted one per turn before the parts.
    QList<QPointer<QWidget>> m_leaving;
    // The category card, which takes its rows in the turn after its pie.
    QPointer<QWidget> m_categoryCard;
    QTimer *m_partTimer = nullptr;
    bool m_detailsHeld = false;
    QPointer<KLRefreshButton> m_refreshButton;
    QPointer<KLAppBar> m_appBar;
};

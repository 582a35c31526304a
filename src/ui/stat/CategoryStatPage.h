#pragma once
#include "bean/Category.h"
#include "bean/billlist/AbsRangeBillList.h"
#include "bean/filter/DateFilter.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QPointer>

class CategoryDateFilterPanel;
class KLRefreshIndicator;
class MonthSlider;
class QScrollArea;
class QVBoxLayout;

// The bills of one category (with its sub-categories) over a time range that starts as the
// current year: totals, averages, a day or month bar chart, the pie of its own and its
// sub-categories' shares, and the bills grouped by day (month range) or by month.
class CategoryStatPage : public BasePage {
    Q_OBJECT
public:
    explicit CategoryStatPage(const Category &category, QWidget *parent = nullptr);
    ~CategoryStatPage() override;

    const Category &category() const { return m_category; }
    const DateFilter &dateFilter() const { return m_date; }
    void setDateFilter(const DateFilter &f);
    // Reloads for the current range; forced (or a custom range or all dates) asks the server too.
    void loadData(bool refreshForce = false);
    void onGetData(const std::optional<QList<Bill>> &bills);
    bool isReady() const { return m_ready; }
    const AbsRangeBillList *billList() const { return m_list.get(); }
    bool isPanelOpen() const;
    void togglePanel();
    CategoryDateFilterPanel *panel() const { return m_panel; }
    static QString refreshKey(qint64 cateId, const DateFilter &date);

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;
    void resizeEvent(QResizeEvent *) override;

private:
    QCoro::Task<> load(bool refreshForce);
    QCoro::Task<> refresh(bool force, quint64 generation);
    void rebuild();
    QWidget *buildStatLayout(QWidget *parent);
    void buildAppBar();
    Category m_category;
    DateFilter m_date;
    std::unique_ptr<AbsRangeBillList> m_list;
    bool m_ready = false;
    bool m_showValue = false;
    quint64 m_generation = 0;
    QWidget *m_barHost = nullptr;
    QScrollArea *m_scroll = nullptr;
    KLRefreshIndicator *m_indicator = nullptr;
    QVBoxLayout *m_rows = nullptr;
    MonthSlider *m_slider = nullptr;
    QWidget *m_veil = nullptr;
    CategoryDateFilterPanel *m_panel = nullptr;
};

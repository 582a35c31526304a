#pragma once
#include "bean/RepeatTask.h"
#include "ui/cycle/PlanListPage.h"
#include "ui/cycle/PlanListPresenter.h"

#include <memory>

// Tab 1 of the plans page: one card per repeating bill with its amount, runs, schedule and
// next run; reloads when a task is saved, paused, resumed or deleted.
class RepeatTaskListPage : public PlanListPage {
    Q_OBJECT
public:
    explicit RepeatTaskListPage(std::function<void()> onLoadFinished = {}, QWidget *parent = nullptr);
    ~RepeatTaskListPage() override;
    void startAdd() override;
    const QList<RepeatTask> &tasks() const { return m_tasks; }
    PlanListPresenter<RepeatTask> *presenter() const { return m_presenter.get(); }
    void onGetList(const std::optional<QList<RepeatTask>> &list);

protected:
    void createPresenter() override;
    QCoro::Task<> runLoad() override;
    int itemCount() const override { return int(m_tasks.size()); }
    QWidget *buildItem(int index) override;
    QStringList tips() const override;
    QList<SortRow> sortRows() const override;
    qint64 currentSortColumn() const override;
    bool currentSortAsc() const override;
    void sortBy(qint64 column) override;

private:
    QList<RepeatTask> m_tasks;
    std::unique_ptr<PlanListPresenter<RepeatTask>> m_presenter;
    quint64 m_eventHandle = 0;
};

// The card of one task. Exposed texts for the list's tests.
class RepeatTaskItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit RepeatTaskItemWidget(const RepeatTask &task, QWidget *parent = nullptr);
    // "100.00", or "102.00" and "(手续费2.00)" / "(优惠5.00)".
    static QPair<QString, QString> amountTexts(const RepeatTask &task);
    // The next-run line by status; empty for a paused task.
    static QString nextRunText(const RepeatTask &task, const QDateTime &now);
};

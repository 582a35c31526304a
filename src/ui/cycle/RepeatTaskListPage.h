#pragma once
#include "bean/RepeatTask.h"
#include "ui/cycle/TypedPlanListPage.h"

// Tab 1 of the plans page: one card per repeating bill with its amount, runs, schedule and
// next run; reloads when a task is saved, paused, resumed or deleted.
class RepeatTaskListPage : public TypedPlanListPage<RepeatTask> {
    Q_OBJECT
public:
    explicit RepeatTaskListPage(std::function<void()> onLoadFinished = {}, QWidget *parent = nullptr);
    void startAdd() override;
    const QList<RepeatTask> &tasks() const { return m_items; }

protected:
    PlanListPresenter<RepeatTask>::Hooks presenterHooks() const override;
    QWidget *buildItem(int index) override;
    QStringList tips() const override;
    QList<SortRow> sortRows() const override;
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

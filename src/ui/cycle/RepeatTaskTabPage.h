#pragma once
#include "ui/base/BasePage.h"

#include <QPointer>
#include "ui/widget/RefreshControls.h"

class QStackedWidget;
class KLRefreshButton;
class CupertinoSlidingSegmentedControl;
class InstallmentListPage;
class RepeatTaskListPage;

// The plans page: tab 0 the installment plans, tab 1 the repeating bills, switched by the
// segmented control in the bar (the pages are not swiped).
class RepeatTaskTabPage : public BasePage {
    Q_OBJECT
public:
    explicit RepeatTaskTabPage(int initialTab = 0, QWidget *parent = nullptr);
    int currentTab() const { return m_tab; }
    void setTab(int tab);
    InstallmentListPage *installmentList() const { return m_installments; }
    RepeatTaskListPage *repeatTaskList() const { return m_tasks; }
    KLRefreshButton *refreshButton() const { return m_refresh; }

private:
    int m_tab;
    QStackedWidget *m_stack;
    QPointer<KLRefreshButton> m_refresh;
    CupertinoSlidingSegmentedControl *m_segments;
    InstallmentListPage *m_installments;
    RepeatTaskListPage *m_tasks;
};

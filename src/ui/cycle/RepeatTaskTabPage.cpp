/*
 * Puts two plan lists behind one app bar, with a segmented control choosing which is shown and one
 * refresh button serving both. m_tab is the shared state: the refresh and help actions read it
 * when tapped, so they act on the list then on screen. Each list gets the same callback, which
 * stops the bar's refresh button.
 */
#include "ui/cycle/RepeatTaskTabPage.h"

#include "core/config/UserApiConfigs.h"
#include "core/vibrate/vibrate.h"
#include "texts/S.h"
#include "ui/base/WebPage.h"
#include "ui/cycle/InstallmentListPage.h"
#include "ui/cycle/RepeatTaskListPage.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SegmentedControl.h"

#include <QStackedWidget>
#include <QVBoxLayout>

// Tab values other than 1 fall back to 0, so a caller passing 5 or -1 gets the first list.
RepeatTaskTabPage::RepeatTaskTabPage(int initialTab, QWidget *parent)
    : BasePage(parent)
    , m_tab(initialTab == 1 ? 1 : 0)
{
    setObjectName(QStringLiteral("RepeatTaskTabPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_segments = new CupertinoSlidingSegmentedControl(
        {new CupertinoSegmentedControlItemWidget(S::installment_list_title()),
         new CupertinoSegmentedControlItemWidget(S::repeattask_list_title())},
        m_tab, [this](int i) {
            vibrate::vibrate_click();
            setTab(i);
        });
    m_segments->setObjectName(QStringLiteral("tabSegments"));

    KLAppBar::Options bar;
    bar.titleWidget = m_segments;
    bar.centerTitle = true;
    bar.withDivider = true;
    // The handlers below hold the page weakly and return when it is gone, so a late call touches
    // no dead member.
    QPointer<RepeatTaskTabPage> self(this);
    m_refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [self] {
        if (!self)
            return;
        self->m_refresh->startRefresh(); // the shown list stops it once its load has answered
        if (self->m_tab == 0)
            self->m_installments->startRefresh();
        else
            self->m_tasks->startRefresh();
    });
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    bar.actions << m_refresh;
    QWidget *help = KLAppBar::buildHelpAction([self] {
        if (!self)
            return;
        self->m_refresh->startRefresh(); // the shown list stops it once its load has answered
        if (self->m_tab == 0)
            base::openWebPage(self, S::installment_list_title(), ApiConfigs::getInstallmentGuideUrl());
        else
            base::openWebPage(self, S::repeattask_list_title(), ApiConfigs::getRepeatTaskGuideUrl());
    });
    help->setObjectName(QStringLiteral("helpButton"));
    bar.actions << help;
    col->addWidget(new KLAppBar(bar, this));

    // Both lists share this callback, and it does not say which list finished. A load ending on
    // the hidden list therefore stops the button too.
    auto stop = [self] {
        if (self && self->m_refresh)
            self->m_refresh->stopRefresh();
    };
    m_stack = new QStackedWidget(this);
    m_installments = new InstallmentListPage(stop);
    m_tasks = new RepeatTaskListPage(stop);
    m_stack->addWidget(m_installments);
    m_stack->addWidget(m_tasks);
    m_stack->setCurrentIndex(m_tab);
    col->addWidget(m_stack, 1);
}

void RepeatTaskTabPage::setTab(int tab)
{
    // A repeated or out-of-range tab ends here, so m_tab stays a valid stack index of 0 or 1.
    if (tab == m_tab || tab < 0 || tab > 1)
        return;
    m_tab = tab;
    m_segments->setGroupValue(tab);
    m_stack->setCurrentIndex(tab);
}

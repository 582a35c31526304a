/*
 * Shows the bills of one repeating task by handing its pack id to the shared bill page and
 * supplying the group title and the empty row.
 */
#include "ui/cycle/RepeatTaskDetailPage.h"

#include "texts/S.h"
#include "ui/common/Decorations.h"

#include <QVBoxLayout>

// A task without a pack id passes 0.
RepeatTaskDetailPage::RepeatTaskDetailPage(const RepeatTask &task, QWidget *parent)
    : PackBillsPage(S::repeattask_list_title(), task.packId.value_or(0), QStringLiteral("repeattask"), {}, parent)
{
    setObjectName(QStringLiteral("RepeatTaskDetailPage"));
}

QString RepeatTaskDetailPage::groupTitle(int count) const
{
    // The count sits in brackets with its unit, right after the title.
    return S::repeattask_bill_record2() + QLatin1Char('(') + QString::number(count) + S::common_tiao() + QLatin1Char(')');
}

QWidget *RepeatTaskDetailPage::emptyRow()
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 32, 0, 32);
    QWidget *empty = buildDefaultEmpty(S::repeattask_bill_list_empty());
    empty->setObjectName(QStringLiteral("emptyView"));
    col->addWidget(empty);
    return w;
}

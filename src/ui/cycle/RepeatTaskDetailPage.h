#pragma once
#include "bean/RepeatTask.h"
#include "ui/cycle/PackBillsPage.h"

// The bills a repeating bill has made.
class RepeatTaskDetailPage : public PackBillsPage {
    Q_OBJECT
public:
    explicit RepeatTaskDetailPage(const RepeatTask &task, QWidget *parent = nullptr);

protected:
    QString groupTitle(int count) const override;
    QWidget *emptyRow() override;
};

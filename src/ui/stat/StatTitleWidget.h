#pragma once
#include "ui/widget/KLAppBar.h"

#include <QPointer>

class QAbstractButton;
class StatFilters;

// The statistics title of narrow windows: the period's title between arrows to the previous and
// next year or month (a chevron instead when the period is all dates or a custom range), and the
// book month's days under it. A tap anywhere else on it opens the month chooser.
class StatTitleWidget : public ClickableAppBar {
    Q_OBJECT
public:
    explicit StatTitleWidget(StatFilters *filters, QWidget *parent = nullptr);

    // One year or one month back or on; nothing for all dates or a custom range.
    void _switchMonth(bool previous);
    // month -1: the whole year. The statistics reload.
    void _change(int year, int month);
    void _chooseMonth();

private:
    QAbstractButton *_buildTopArrowButton(bool previous);
    QPointer<StatFilters> m_filters;
};

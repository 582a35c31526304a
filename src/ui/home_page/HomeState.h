#pragma once
#include "bean/filter/DateFilter.h"

#include <QList>
#include <QObject>

// The shared state holders of the home page.
namespace home_page {

// The month every home list, header and summary shows; one filter for the whole run, set at its
// first use to checkMonth(today).
DateFilter *homeTimeProvider();
// The month to show first for a year and month (today's): the month before when the current
// book's months start on a day of their own and that day of the given month is still ahead.
QList<int> checkMonth(int year, int month);
// Sets the home month to checkMonth(today), with notification.
void resetMonth();

// Observable switch of the asset pages / the reimbursement page (read from the user's settings).
class SwitchHolder : public QObject {
    Q_OBJECT
public:
    explicit SwitchHolder(bool value, QObject *parent = nullptr) : QObject(parent), m_value(value) {}
    bool value() const { return m_value; }
    void setValue(bool v)
    {
        if (v == m_value)
            return;
        m_value = v;
        emit changed();
    }
signals:
    void changed();

private:
    bool m_value;
};
SwitchHolder *assetSwitchProvider();
SwitchHolder *baoxiaoSwitchProvider();

// Budget entry switch: false when nobody is logged in, else the per-user switch of the book.
bool enableBudgetEntry();
// The budget card's visibility on the phone and tablet home, starting from enableBudgetEntry.
// It reads the switch again on a login or logout and on a book switch, so whoever shows it
// (the home list, the settings row) sees the current book's value.
SwitchHolder *homeEntryBudgetProvider();

// Tests: forget the holders so the next reader starts afresh.
void resetForTest();

} // namespace home_page

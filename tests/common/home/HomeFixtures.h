#pragma once
// A fixture month of bills of every type, a fixed clock and a logged-in session for the home tests.
#include "bean/Bill.h"

#include <QList>
#include <QSet>

class BillStatPage;
class HomeWindow;
class QWidget;

namespace homefix {

constexpr int kYear = 2024;
constexpr int kMonth = 5;

qint64 at(int y, int m, int d, int hh = 12, int mm = 0);
// Pins the clock to 20 May 2024 12:00 local time.
void pinClock();
// Once per test process: the preferences store, the Chinese texts and the pinned clock.
void initProcess();
// A fresh database, session of user "u1" (or nobody) and the local default book.
void freshSession(bool loggedIn = true);
// No server: every month list request fails (on), or the real transport again (off).
void noServer(bool on = true);
Bill bill(qint64 id, qint64 type, double money, qint64 time, const QString &remark = QString(), qint64 status = 1);
// Bills of every type over several days of May 2024, stored locally; returns them.
QList<Bill> seedMonth();
// freshSession(loggedIn) with the local book "日常账本" current and the statistics pages installed.
void freshStatSession(bool loggedIn);
// seedMonth(), with the month's categories stored as top-level ones so the statistics find them;
// false when one could not be stored. ids (when given) receives the categories' ids.
bool seedMonthWithCategories(QSet<qint64> *ids = nullptr);
// The statistics page of the fixture month opened on the window, once it shows its figures and
// every part of its list, the table last.
BillStatPage *openStatPage(HomeWindow *w);
// Waits for the one welcome card of the desktop home and taps its login button; false when the
// card never showed.
bool tapWelcomeLogin(QWidget *desktopHome);
// n bills spread over the month (for lists and benchmarks).
QList<Bill> generate(int n, int year, int month, qint64 firstId = 900000000000000000LL);

} // namespace homefix

#pragma once
#include "bean/Bill.h"
#include "bean/Installment.h"

#include <QDate>
#include <QDateTime>
#include <QList>

// The split of an installment plan over its periods, as the server books it, and the dates of
// its periods. Pure functions: no database, no network.
namespace installment_utils {

// Periods previewed at most, whatever the plan's count.
inline constexpr qint64 kMaxPreviewBills = 120;

// [A, B]: under "first"/"rndf" A is the first period's share and B every other's; under
// "last"/"rnd" A is every period's share but the last's and B the last's. count >= 1.
QList<double> getInstallmentLeftValue(double total, qint64 count, const QString &leftType);

// The local date-time of period `index` (0 is the start itself, with its time of day; later
// periods fall at local midnight, one calendar month apart, on the start's day clamped to the
// month's length).
QDateTime periodDate(qint64 startInSec, qint64 index);

// The preview bills of the plan, in period order, at most kMaxPreviewBills of them.
QList<Bill> generatePlanBills(const Installment &installment);

// The first period date after today (local midnight); a start later than today is itself the
// next due date.
QDateTime getInstallmentNextRepeatDate(qint64 startInSec, const QDateTime &now);

} // namespace installment_utils

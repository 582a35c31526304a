#include "core/cycle/installment_utils.h"

#include "utils/date_utils.h"

#include <cmath>

namespace installment_utils {

namespace {

// The start of a local day; a zone whose midnight is skipped by a clock change starts the day
// at the first moment that exists.
QDateTime dayStart(const QDate &d) { return d.startOfDay(); }

QDate clampedDay(int year, int month, int day)
{
    const QDate first(year, month, 1);
    return QDate(year, month, qMin(day, first.daysInMonth()));
}

QString breakdownText(double principal, double interest)
{
    if (principal > 0 && interest > 0)
        return QStringLiteral("本金 ") + date_utils::formatMoney(principal) + QStringLiteral(" + 利息 ")
               + date_utils::formatMoney(interest);
    if (principal > 0)
        return QStringLiteral("本金 ") + date_utils::formatMoney(principal);
    if (interest > 0)
        return QStringLiteral("利息 ") + date_utils::formatMoney(interest);
    return QString();
}

Bill generatePlanBill(qint64 timeSec, const std::optional<Category> &category, const std::optional<QString> &remark,
                      double principal, double interest)
{
    Bill b;
    b.time = timeSec;
    b.type = 0;
    b.status = 1;
    b.money = principal + interest;
    b.category = category;
    b.cateid = category && category->id ? *category->id : -1;
    b.remark = remark;
    const QString desc = breakdownText(principal, interest);
    if (!desc.isEmpty())
        b.descinfo = desc;
    return b;
}

} // namespace

QList<double> getInstallmentLeftValue(double total, qint64 count, const QString &leftType)
{
    // The order of the operations is the server's: the bills it books must match the preview.
    const double c = total / double(count);
    const double d = c * 100;
    const double e = std::trunc(d) / 100;
    if (c == e)
        return {c, c};
    const double f = double(count - 1);
    const double g = total - e * f;
    if (leftType == QLatin1String("first"))
        return {g, e};
    if (leftType == QLatin1String("last"))
        return {e, g};
    if (leftType == QLatin1String("rndf") || leftType == QLatin1String("rnd")) {
        const double r = std::round(d) / 100;  // halves away from zero
        const double v = total - r * f;
        const bool first = leftType == QLatin1String("rndf");
        if (v >= 0)
            return first ? QList<double>{v, r} : QList<double>{r, v};
        return first ? QList<double>{g, e} : QList<double>{e, g};
    }
    return {0, 0};
}

QDateTime periodDate(qint64 startInSec, qint64 index)
{
    const QDateTime start = date_utils::fromSec(startInSec);
    if (index <= 0)
        return start;
    const QDate s = start.date();
    const QDate month = QDate(s.year(), s.month(), 1).addMonths(int(index));
    return dayStart(clampedDay(month.year(), month.month(), s.day()));
}

QList<Bill> generatePlanBills(const Installment &installment)
{
    const qint64 n = installment.totalCount.value_or(0);
    const qint64 shown = qMin(n, kMaxPreviewBills);
    QList<Bill> out;
    if (shown <= 0)
        return out;
    const QString leftType = installment.data && installment.data->lefttype ? *installment.data->lefttype : QString();
    const QString feeType = installment.data && installment.data->feetype ? *installment.data->feetype : QString();
    const std::optional<Category> category = installment.data ? installment.data->category : std::nullopt;
    const std::optional<QString> remark = installment.data ? installment.data->remark : std::nullopt;
    const QList<double> p = getInstallmentLeftValue(installment.totalMoney, n, leftType);
    const QList<double> f = getInstallmentLeftValue(installment.totalFee, n, leftType);
    const bool remainderFirst = leftType == QLatin1String("first") || leftType == QLatin1String("rndf");
    const bool remainderLast = leftType == QLatin1String("last") || leftType == QLatin1String("rnd");
    const qint64 startInSec = installment.startInSec.value_or(0);

    out.reserve(shown);
    for (qint64 i = 0; i < shown; ++i) {
        const bool isFirst = i == 0;
        const bool isLast = i + 1 == n;
        double principal = 0;
        double interest = 0;
        if (remainderFirst || remainderLast) {
            if (remainderFirst)
                principal = isFirst ? p[0] : p[1];
            else
                principal = isLast ? p[1] : p[0];
            if (feeType == QLatin1String("ave"))
                interest = remainderFirst ? (isFirst ? f[0] : f[1]) : (isLast ? f[1] : f[0]);
            else if (feeType == QLatin1String("first"))
                interest = isFirst ? installment.totalFee : 0;
            else if (feeType == QLatin1String("last"))
                interest = isLast ? installment.totalFee : 0;
        }
        const qint64 timeSec = periodDate(startInSec, i).toMSecsSinceEpoch() / 1000;
        out.append(generatePlanBill(timeSec, category, remark, principal, interest));
    }
    return out;
}

QDateTime getInstallmentNextRepeatDate(qint64 startInSec, const QDateTime &now)
{
    const QDate start = date_utils::fromSec(startInSec).date();
    const QDate today = now.date();
    // A plan that starts later is next due on its start: its first period falls there.
    if (start > today)
        return dayStart(start);
    // Before the start day the period of this month is still to come; from it on, next month's.
    // A start day the month lacks falls on its last day, which stays due until it has passed.
    QDate month(today.year(), today.month(), 1);
    if (today.day() >= start.day())
        month = month.addMonths(1);
    return dayStart(clampedDay(month.year(), month.month(), start.day()));
}

} // namespace installment_utils

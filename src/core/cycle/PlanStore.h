#pragma once
#include "bean/Bill.h"
#include "bean/Installment.h"
#include "bean/RepeatTask.h"
#include "bean/filter/SortFilter.h"

#include <QList>
#include <optional>

// The local copies of the server's installment plans and repeating bills, per user, in the order
// the user picked. A server list replaces only the current user's cached rows, in one step.
namespace plan_store {

// Per-user settings keys of the two list orders and the expiry stamps of the two lists.
inline const QString kInstallmentSortKey = QStringLiteral("installment_sort");
inline const QString kRepeatTaskSortKey = QStringLiteral("repeattask_sort");
inline const QString kInstallmentStamp = QStringLiteral("installment_ref_time_");
inline const QString kRepeatTaskStamp = QStringLiteral("repeat_ref_time_");
inline constexpr qint64 kListInterval = 7200000;
// Bills of one plan or task: the stamp is this prefix and the pack id.
inline const QString kPackBillsStampPrefix = QStringLiteral("installment_bills_ref_time_");
inline constexpr qint64 kPackBillsInterval = 43200000;

// Sort columns go to SQL only through these fixed tables; any other number is the first column.
QString installmentOrderColumn(qint64 column);
QString repeatTaskOrderColumn(qint64 column);

SortFilter readSort(const QString &key);
void saveSort(const QString &key, const SortFilter &sort);

QList<Installment> listInstallments(const QString &userId, const SortFilter &sort);
// Drops the user's cached plans and stores the list, all or nothing.
void replaceInstallments(const QString &userId, const QList<Installment> &list);
QList<RepeatTask> listRepeatTasks(const QString &userId, const SortFilter &sort);
void replaceRepeatTasks(const QString &userId, const QList<RepeatTask> &list);

// The server has taken a plan or task the local table may lack (its answer left the row out, or
// storing it failed): the list's next load asks the server instead of trusting its stamp.
void expireList(const QString &stampKey);
// The bills the server booked at once for a plan or task it took, stored as it sent them and
// announced to the home list. Nothing is applied to a balance here: the server moved the
// balances, and the caller has its account list stored, so they follow these bills exactly once.
void storeDueBills(const std::optional<QList<Bill>> &bills);

} // namespace plan_store

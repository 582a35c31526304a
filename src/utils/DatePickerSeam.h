#pragma once
#include <QDateTime>
#include <QObject>
#include <functional>

// How core asks the interface for the date-picker dialog. The interface installs the dialog at
// start-up; tests install a fake. Without one nothing is shown and nothing is called.
namespace seams {

using DatePicked = std::function<void(const QDateTime &picked)>;
// context: any object of the page asking (the dialog's parent); initial: the date shown first.
using DatePickerSink = std::function<void(QObject *context, const QDateTime &initial, DatePicked onConfirm)>;

void setDatePicker(DatePickerSink sink);
void showDatePicker(QObject *context, const QDateTime &initial, DatePicked onConfirm);

} // namespace seams

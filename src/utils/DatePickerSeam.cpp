/*
 * Keeps one process-wide dialog function and passes each request on to it; with none installed the
 * request is logged and onConfirm is dropped uncalled.
 */
#include "utils/DatePickerSeam.h"

#include "utils/logger.h"

namespace seams {
namespace {
DatePickerSink &datePicker()
{
    static DatePickerSink s;
    return s;
}
} // namespace

void setDatePicker(DatePickerSink sink) { datePicker() = std::move(sink); }

void showDatePicker(QObject *context, const QDateTime &initial, DatePicked onConfirm)
{
    if (datePicker())
        datePicker()(context, initial, std::move(onConfirm));
    else
        logger::w(QStringLiteral("date picker: no dialog installed"));
}

} // namespace seams

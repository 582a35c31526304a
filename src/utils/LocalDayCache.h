#pragma once
#include <QDate>
#include <QtGlobal>

namespace date_utils {
// The local date of a moment (seconds). Lists sorted by time ask for the dates of many moments
// of the same few days; each local day's span is converted once instead of every moment.
QDate localDateOf(qint64 sec);
} // namespace date_utils

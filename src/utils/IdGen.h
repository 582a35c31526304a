#pragma once
#include <QtGlobal>

// Ids of records made on this device: the clock's milliseconds and a random five-digit tail
// (18 digits, above 2^53: keep them qint64 end to end).
namespace id_gen {
qint64 next();
} // namespace id_gen

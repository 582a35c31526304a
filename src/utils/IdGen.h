#pragma once
#include <QtGlobal>

// Ids of records made on this device: the clock's milliseconds and a random five-digit tail
// (18 digits, above 2^53: keep them qint64 end to end). No tail is given out twice in one
// millisecond: more than 10,000 ids in one go on in the next. Safe from any thread.
namespace id_gen {
qint64 next();
} // namespace id_gen

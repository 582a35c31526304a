/*
 * Turns chart values into short text through the shared date_utils formatter.
 */
#include "ui/stat/LargeValueFormatter.h"

#include "utils/date_utils.h"

QString LargeValueFormatter::getValue(double value) const { return date_utils::formatChartValue(value); }

#pragma once
#include <QString>

// The short money text of a value over a chart's bar: one decimal, thousands as "k" and
// ten-thousands as "w", with the common currency sign ("¥1.2w").
class LargeValueFormatter {
public:
    QString getValue(double value) const;
};

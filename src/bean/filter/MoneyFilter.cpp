#include "bean/filter/MoneyFilter.h"

#include "bean/json_utils.h"

std::optional<QString> MoneyFilter::getValue() const
{
    // Shortest round-trip text, always with a fraction ("-1.0").
    return QString::fromStdString(Json(min).dump()) + QLatin1Char(',') + QString::fromStdString(Json(max).dump());
}

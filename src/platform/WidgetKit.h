#pragma once
#include <QCoroTask>

namespace widget_kit {
// Recomputes the home-screen widget data. Linux has no home-screen widget: nothing to do.
QCoro::Task<> refreshWidgetKit();
} // namespace widget_kit

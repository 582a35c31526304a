#pragma once
#include <QCoroTask>

namespace widget_kit {
// Recomputes the home-screen widget data. Linux has no home-screen widget: nothing to do.
QCoro::Task<> refreshWidgetKit();
// The same without waiting for it, after anything the widget shows has changed.
void refreshInBackground();
} // namespace widget_kit

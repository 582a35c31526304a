#include "platform/WidgetKit.h"

namespace widget_kit {
QCoro::Task<> refreshWidgetKit() { co_return; }
} // namespace widget_kit

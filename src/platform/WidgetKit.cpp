/*
 * Refreshing finishes at once here; callers may await it or start it detached.
 */
#include "platform/WidgetKit.h"

#include "core/async/Detach.h"

namespace widget_kit {
QCoro::Task<> refreshWidgetKit() { co_return; }

void refreshInBackground()
{
    async::startDetached(refreshWidgetKit(), "widget kit");
}
} // namespace widget_kit

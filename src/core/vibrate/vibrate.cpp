#include "core/vibrate/vibrate.h"

#include "utils/DeviceUtils.h"

namespace vibrate {
// The program runs on desktop systems only, which have no haptic device: nothing to drive.
void vibrate_click()
{
    if (!DeviceUtils::supportVibrate())
        return;
}

void vibrate_error()
{
    if (!DeviceUtils::supportVibrate())
        return;
}

void vibrate()
{
    if (!DeviceUtils::supportVibrate())
        return;
}
} // namespace vibrate

#pragma once

// Haptic feedback. Only phones and tablets have it; on desktop systems every operation returns
// at once without effect. Callers never wait.
namespace vibrate {
// Light feedback for taps, when the user's key-vibration switch is on.
void vibrate_click();
// Error feedback for refused input, when the key-vibration switch is on.
void vibrate_error();
// Medium feedback; callers check the switch themselves.
void vibrate();
} // namespace vibrate

#pragma once
#include <optional>

// The kit's motion: sheets slide in and out, barriers fade, segmented thumbs slide. Switched off
// with KELORA_NO_ANIMATIONS=1, on the offscreen platform (nothing is seen there), or by tests.
namespace kit_anim {
constexpr int kDurationMs = 250;
bool enabled();
// Tests: force on or off; nullopt returns to the rule above.
void setEnabledForTest(std::optional<bool> on);
} // namespace kit_anim

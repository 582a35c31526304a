#pragma once

// Start-up wiring of the settings, account and feedback pages under their page keys.
namespace settings_module {
void install();
} // namespace settings_module

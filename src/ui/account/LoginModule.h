#pragma once

// Start-up wiring of the login screens: the home page's login opener shows LoginPage.
namespace login_module {
void install();
} // namespace login_module

/*
 * Hands the home page a callback that opens LoginPage for a given widget.
 */
#include "ui/account/LoginModule.h"

#include "ui/account/LoginPage.h"
#include "ui/home_page/HomeHooks.h"

namespace login_module {
void install() { home_hooks::setLoginPageOpener([](QWidget *context) { LoginPage::open(context); }); }
} // namespace login_module

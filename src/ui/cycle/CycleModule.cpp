/*
 * Registers factories for two pages under string keys, so that they can be opened without knowing
 * their classes; a missing "tab" argument becomes 0.
 */
#include "ui/cycle/CycleModule.h"

#include "ui/cycle/InstallmentSubmitPage.h"
#include "ui/cycle/RepeatTaskTabPage.h"
#include "ui/widget/RefreshControls.h"
#include "ui/home_page/HomeHooks.h"

namespace cycle_module {

void install()
{
    home_hooks::setPageFactory(QStringLiteral("install_repeat"), [](const QVariantMap &args) {
        return new RepeatTaskTabPage(args.value(QStringLiteral("tab"), 0).toInt());
    });
    home_hooks::setPageFactory(QStringLiteral("installment_submit"), [](const QVariantMap &) {
        return new InstallmentSubmitPage;
    });
}

} // namespace cycle_module

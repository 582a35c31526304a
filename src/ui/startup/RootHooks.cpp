/*
 * Routes the root screen's requests through four replaceable functions. Where none is set, the
 * call falls back to the real page, or to local_auth for the lock type.
 */
#include "ui/startup/RootHooks.h"

#include "core/auth/LocalAuth.h"
#include "ui/auth/LocalAuthPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/home_page/HomePage.h"
#include "ui/bill/SubmitBillPage.h"

namespace root_hooks {
namespace {
PageFactory g_home;
LockPageFactory g_lock;
ProtectTypeSource g_protect;
std::function<void(QWidget *)> g_billEditor;
} // namespace

// A setter affects later calls only, and an empty function brings the default back.
void setHomePageFactory(PageFactory f) { g_home = std::move(f); }
void setLockPageFactory(LockPageFactory f) { g_lock = std::move(f); }
void setProtectTypeSource(ProtectTypeSource f) { g_protect = std::move(f); }
void setBillEditorOpener(std::function<void(QWidget *)> f) { g_billEditor = std::move(f); }

QWidget *makeHomePage() { return g_home ? g_home() : new HomePage; }

QWidget *makeLockPage(int type, std::function<void(bool)> done)
{
    // Only the chosen branch is evaluated, so done is moved once.
    return g_lock ? g_lock(type, std::move(done)) : new LocalAuthPage(type, std::move(done));
}

int protectType()
{
    if (g_protect)
        return g_protect();
    return local_auth::getSecurityProtectType();
}

void openBillEditor(QWidget *context)
{
    if (g_billEditor)
        g_billEditor(context);
    else
        SubmitBillPage::open(context);
}
} // namespace root_hooks

#include "ui/startup/RootHooks.h"

#include "core/kv/KV.h"
#include "ui/base/HomeWindow.h"
#include "ui/home_page/HomePage.h"
#include "ui/startup/PlaceholderPages.h"

namespace root_hooks {
namespace {
PageFactory g_home;
LockPageFactory g_lock;
ProtectTypeSource g_protect;
std::function<void(QWidget *)> g_billEditor;
} // namespace

void setHomePageFactory(PageFactory f) { g_home = std::move(f); }
void setLockPageFactory(LockPageFactory f) { g_lock = std::move(f); }
void setProtectTypeSource(ProtectTypeSource f) { g_protect = std::move(f); }
void setBillEditorOpener(std::function<void(QWidget *)> f) { g_billEditor = std::move(f); }

QWidget *makeHomePage() { return g_home ? g_home() : new HomePage; }

QWidget *makeLockPage(int type, std::function<void(bool)> done)
{
    return g_lock ? g_lock(type, std::move(done)) : new PlaceholderLockPage;
}

int protectType()
{
    if (g_protect)
        return g_protect();
    // The app-lock type as the lock settings store it.
    const qint64 stored = KV::getUserInt(QStringLiteral("securityProtect"), -1).value_or(-1);
    if (stored == -1 && KV::getUserBool(QStringLiteral("isBioAuthOpen")))
        return 1;
    return int(stored);
}

void openBillEditor(QWidget *context)
{
    if (g_billEditor)
        g_billEditor(context);
    else
        base::gotoPage(context, new PlaceholderBillEditorPage);
}
} // namespace root_hooks

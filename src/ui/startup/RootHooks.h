#pragma once
#include <QWidget>
#include <functional>

// What the root screen needs from screens built elsewhere. Each call goes to the real screen;
// start-up wraps the home page with its chores, and tests put scripted replacements in place.
namespace root_hooks {
using PageFactory = std::function<QWidget *()>;
// Lock page for a lock type; calls back with true on a pass, false on a failure.
using LockPageFactory = std::function<QWidget *(int protectType, std::function<void(bool passed)> done)>;
using ProtectTypeSource = std::function<int()>;

void setHomePageFactory(PageFactory f);
void setLockPageFactory(LockPageFactory f);
void setProtectTypeSource(ProtectTypeSource f);
// Opens the bill editor for a new spend bill (quick open).
void setBillEditorOpener(std::function<void(QWidget *context)> f);

QWidget *makeHomePage();
QWidget *makeLockPage(int protectType, std::function<void(bool)> done);
// -1 none, 1 biometric, 2 PIN, 3 PIN with biometric button.
int protectType();
void openBillEditor(QWidget *context);
} // namespace root_hooks

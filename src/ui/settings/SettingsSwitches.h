#pragma once
#include <QString>
#include <optional>

// What changing one of the user's settings does: store it first, tell the program, then (while a
// user is logged in) send it to the server without waiting. Nothing here asks about the login;
// the page's toggles do that first.
namespace settings_switches {

// Stores 1/0 under "confu_"+key (cached switches change at once), sends the event when given,
// and sends {"key": 1|0} to "user"/"updateconfig" while a user is logged in.
void onUpdateSwitch(const QString &key, const std::optional<QString> &eventName, bool value);

void setMultiCurrency(bool value);  // "mcurrency" + "bill.main_refresh_local"
void setAsset(bool value);          // "asseton2", the home's asset holder
void setBaoxiao(bool value);        // "baoxiaoon", the home's reimbursement holder
void setThousands(bool value);      // "thousands"
// true: spending red. Choosing red while it is in force does nothing.
void setMoneyColor(bool spendRed);
// Per book; no server copy. The home's budget card follows at once.
void setBudgetEntry(bool value);
bool budgetEntry();
int weeklyEntryType();
void setWeeklyEntryType(int type);
// The theme of the device: no id follows the system.
QString themeName();

} // namespace settings_switches

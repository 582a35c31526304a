#pragma once
#include "ui/bill/SubmitBillPage.h"

#include <QPointer>
#include <QStringList>

class HomeWindow;
class ListSheetBase;
class CategoryCell;

// A logged-in user "u1" with the current book 7, spend categories 餐饮 (早餐, 午餐), 交通, 购物
// and income categories 工资, 奖金, accounts 1 现金 500, 2 银行卡 500, 3 美元账户 500 USD,
// 4 信用卡 -1000, and the currencies CNY and USD; a main window to open the editor in.
namespace editor_fixtures {

struct Recorder {
    QStringList toasts;
    QStringList events;  // "bill.add", "bill.edit", "asset.detail_change_single:<id>", ...
    int syncs = 0;
    void clear();
};

Recorder &recorder();
void setUp(bool assetsShown = true);
void seedData();
// Pins the clock to noon (local time) of that day.
void pinNoon(int year, int month, int day);
// For screenshot tests: the clock pinned to noon of that day, setUp(), animations off; returns
// the screenshot folder (empty when there is none).
QString setUpScreenshots(int year, int month, int day);
HomeWindow *window();
void resizeWindow(int w, int h);
// The window at that size in the dark or the light theme, for screenshots.
void showThemed(int w, int h, bool dark);

SubmitBillPage *openEditor(SubmitBillArgs args = {});
void pressKeys(SubmitBillPage *page, const QString &keys);  // digits, '.', '+', '-', '<', 'S', 'A'
// The keypad cell code of one such character.
int codeOf(QChar c);
CategoryCell *findCategory(SubmitBillPage *page, qint64 cateType, const QString &name);
// The top sheet of the window, if it is a list sheet; and a tap on its row with that text.
ListSheetBase *topListSheet();
bool tapSheetRow(const QString &text);
void closeOverlays();
// Closes the overlays and every page above the first.
void popToRoot();
// Taps the button with that text on the overlay on top; false when there is none.
bool tapOverlayButton(const QString &text);
// Taps the confirm button ("dialogConfirm") of the dialog on top; false when there is none.
bool tapDialogConfirm();
// A spend of u1 in book 7 on the category 101 (餐饮), at 1765000000; not stored.
Bill spendBill(qint64 id, double money);
double balanceOf(qint64 assetId);
int billCount();

} // namespace editor_fixtures

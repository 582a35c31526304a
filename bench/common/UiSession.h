#pragma once
// The interface's side of a benchmark session: user "u1" logged in with a valid token, the
// user's own book (-1) current, no server behind the home's month list.
class BillListView;
class HomeWindow;

namespace bench_support {
void startUiSession();
// What the program does at start-up before its first page: the painter's helper threads all
// started (a frame that needed one more would wait for a thread to be made) and the fonts of the
// rows and cards loaded.
void warmUpAsAtStartUp();
// What the page benchmarks of the shown month start with: the session above, the clock and the
// home standing in the ledger's shown month, fonts and painting threads ready as at start-up,
// and the window shown at desktop size (1280 by 800).
void startShownMonth(HomeWindow &window);
// Pops the window's top page and deletes it at once. A benchmark runs no event loop, so the page's
// deleteLater would never come and every page it closed would stay under the window, making each
// later page slower to lay out and paint.
void closeTopPage(HomeWindow &window);
// A bill list shown as the window's top page, as a page of the program shows its list: under the
// window's style sheet, which draws the list's scroll bar. A list standing alone would paint the
// platform style's scroll bar instead, which the program never shows. The window is shown at
// width by height.
BillListView *listInWindow(HomeWindow &window, int width, int height);
} // namespace bench_support

#pragma once
// The interface's side of a benchmark session: user "u1" logged in with a valid token, the
// user's own book (-1) current, no server behind the home's month list.
class HomeWindow;

namespace bench_support {
void startUiSession();
// What the page benchmarks of the shown month start with: the session above, the clock and the
// home standing in the ledger's shown month, fonts and painting threads ready as at start-up,
// and the window shown at desktop size (1280 by 800).
void startShownMonth(HomeWindow &window);
} // namespace bench_support

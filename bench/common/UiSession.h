#pragma once
// The interface's side of a benchmark session: user "u1" logged in with a valid token, the
// user's own book (-1) current, no server behind the home's month list.
namespace bench_support {
void startUiSession();
} // namespace bench_support

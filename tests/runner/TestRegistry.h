#pragma once
// The shared test program: several test files compiled together, each still run as its own
// process (the first argument names the test), so no test sees another's state.
namespace test_registry {
using Entry = int (*)(int argc, char *argv[]);
// Registers a test by its ctest name; called from static initialisers.
bool add(const char *name, Entry entry);
} // namespace test_registry

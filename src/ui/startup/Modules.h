#pragma once

namespace startup {
// Connects the screens to each other and to the services at start-up: each screen offers hooks
// so that it builds and tests on its own; this is the one place that joins them.
void installModules();
} // namespace startup

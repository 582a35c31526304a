#pragma once

// Finding, opening and measuring the font files (Latin and Chinese, regular and bold) is the
// largest cost of a process's first painted text. Start-up has it done on another thread while it
// opens the database and reads the keyring, so the first month list does not pay for it.
namespace font_warmup {
// Shapes a short Chinese and Latin sample in the sizes and weights the home's first frame uses.
void run();
// Runs run() on the global thread pool (needs the application object).
void start();
} // namespace font_warmup

#pragma once

// Debts, loans and the card notebook: their pages in the page registry and the openers the
// asset pages and the bill actions call.
namespace debtloan_module {
void install();
} // namespace debtloan_module

#pragma once

// The budget and search screens: registers the budget page ("budgets": year, month) and the
// search page ("search") by page key.
namespace budget_module {
void install();
}

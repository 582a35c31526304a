#pragma once

// The plans pages under the page keys the other areas open them by: "install_repeat" (the plans
// page; argument "tab": 0 installments, 1 repeating bills) and "installment_submit" (a new plan).
namespace cycle_module {
void install();
}

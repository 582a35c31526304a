#pragma once

// The currency list, import and export pages, registered under the page keys the other areas
// open them by: "currency_manage", "import" and "export".
namespace currency_module {
void install();
}

#pragma once

// Registers the asset pages where the home screen and other areas look them up.
namespace asset_module {
void install();
}

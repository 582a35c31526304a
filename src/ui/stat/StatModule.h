#pragma once

// The statistics screens: registers the statistics page ("statistics": year, month) and the
// category statistics page ("category_stat": cateid, or category as JSON text) by page key.
namespace stat_module {
void install();
}

#pragma once
#include "utils/WorkerPool.h"

#include <memory>
#include <utility>

namespace async {

// Frees a value on a thread of the background pool: freeing a list of hundreds of thousands of
// bills (or the rows that show them) would hold the interface thread. Whatever the value shares
// with others stays with them.
template<typename T>
void releaseOffThread(T value)
{
    auto held = std::make_shared<T>(std::move(value));
    backgroundPool()->start([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace async

#pragma once
#include <QThreadPool>

namespace async {

// The global pool's threads stay once started. A thread that ends after its idle time hands its
// allocator caches back as it goes, and the allocator then unmaps whole heaps while it holds the
// locks other threads allocate and free under: after reads of hundreds of thousands of bills the
// interface thread waited on them for tens of milliseconds, half a minute after the work.
inline void keepWorkersAlive()
{
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
}

} // namespace async

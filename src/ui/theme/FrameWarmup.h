#pragma once
#include <thread>

// A process's first painted frame pays for finding the font files (Latin and Chinese, regular and
// bold) and for starting the threads that fill large areas in parallel. Start-up has both done on
// another thread while it opens the database, so the first month list does not pay for them.
// Qt keeps font engines per thread: the interface thread opens its own while the session waits
// for the keyring.
namespace frame_warmup {
// Shapes a short Chinese and Latin sample in the sizes, weights and scripts the home's first frame
// uses, and fills a header-sized gradient card.
void run();
// Starts the global pool's threads and runs run() on a thread of its own from construction;
// destruction waits for it. Keep it shorter lived than the application object: fonts must not be
// loaded while the application is torn down.
class Background {
public:
    Background();
    ~Background();
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;

private:
    std::thread m_thread;
};
} // namespace frame_warmup

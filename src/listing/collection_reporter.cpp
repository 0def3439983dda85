/*
 * Default pause: waits out the time in slices of at most 10 ms, running the wait hook before the
 * first slice and after each one.
 */
#include "listing/collection_reporter.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quorvane::listing {

void CollectionReporter::pause(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    // Negative times count as zero, so the hook still runs once before returning.
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    keep_responsive();
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(10)));
        keep_responsive();
    }
}

}  // namespace quorvane::listing

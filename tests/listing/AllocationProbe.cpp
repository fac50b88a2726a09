/*
 * Replaces global operator new and delete to keep one live byte total and its peak across threads,
 * with a failure threshold per thread.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};
thread_local size_t tFailFrom = 0; // 0: nothing fails
} // namespace

size_t QfLiveHeapBytes() { return gLive.load(); }

size_t QfPeakHeapBytes() { return gPeak.load(); }

void QfResetPeakHeapBytes() { gPeak = gLive.load(); }

QfFailLargeAllocations::QfFailLargeAllocations(size_t minBytes) { tFailFrom = minBytes; }

QfFailLargeAllocations::~QfFailLargeAllocations() { tFailFrom = 0; }

void* operator new(size_t size)
{
    if (tFailFrom != 0 && size >= tFailFrom)
        throw std::bad_alloc();
    // malloc(0) may return null, which would pass for exhaustion below.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    const size_t live = gLive += malloc_usable_size(p);
    // A failed exchange reloads peak, so this retries only while live is still higher.
    for (size_t peak = gPeak.load(); live > peak && !gPeak.compare_exchange_weak(peak, live);) {}
    return p;
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    // The size must be read before the free; it is the measure new added, so the total balances.
    gLive -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

// The listing tests replace the global operator new to see what the code allocates:
// the bytes live on the heap, and a switch that makes large allocations fail.
#pragma once

#include <cstddef>

// Bytes allocated through operator new and not yet freed (as malloc reserved them).
size_t QfLiveHeapBytes();
// The most QfLiveHeapBytes has been since the last QfResetPeakHeapBytes (or the start).
size_t QfPeakHeapBytes();
void QfResetPeakHeapBytes();

// While one exists, every allocation of at least minBytes on the thread that made it
// throws std::bad_alloc (other threads, such as a test server's, go on as usual).
class QfFailLargeAllocations {
public:
    explicit QfFailLargeAllocations(size_t minBytes);
    ~QfFailLargeAllocations();
    QfFailLargeAllocations(const QfFailLargeAllocations&) = delete;
    QfFailLargeAllocations& operator=(const QfFailLargeAllocations&) = delete;
};

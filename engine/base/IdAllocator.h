// Process-wide allocator setting for programs built on the engine.
#pragma once

// Listings of 100,000 entries free and allocate tens of megabytes each time a folder is
// read again. glibc hands freed memory back to the kernel at once and maps large blocks
// afresh, so every re-read pays for page faults again; keeping freed memory in the heap
// makes the next listing reuse it. Call once at program start.
void IdKeepFreedMemory();

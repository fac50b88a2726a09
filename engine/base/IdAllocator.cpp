/*
 * Raises glibc's trim threshold so freed heap memory stays with the process.
 */
#include "IdAllocator.h"

#include <malloc.h>

void IdKeepFreedMemory()
{
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
}

// Listing parse speed and memory alone: no servers, only the listing library.
#include "IdAllocator.h"
#include "ListingParseBench.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    // As the program and quenfall-ftp do at start: each round reuses the last one's memory.
    IdKeepFreedMemory();
    if (const int rc = listingbench::runParseMemoryChild(argc, argv); rc >= 0)
        return rc;
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    listingbench::parseSpeed(n, rounds);
    std::printf("peak memory of decoding and parsing (each in a process of its own)\n");
    for (const int entries : {100000, 1000000})
        listingbench::parseMemory(entries);
    return 0;
}

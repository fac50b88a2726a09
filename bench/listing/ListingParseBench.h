// The parse part of the listing benchmark: generated listings, parse speed and peak memory.
// Kept apart from the fetch part so the same code can be built against an older engine
// for a before / after comparison in one run.
#pragma once

#include "IdDateTime.h"
#include "IdFTPListing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace listingbench {

using Clock = std::chrono::steady_clock;

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline std::string makeListing(const std::string& layout, int n)
{
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string out;
    out.reserve(size_t(n) * 80);
    char line[256];
    for (int i = 0; i < n; ++i) {
        const int size = (i * 7919) % 10000000;
        if (layout == "Unix") {
            std::snprintf(line, sizeof line, "%s   1 user     group    %9d %s %2d  %s file%06d.txt\r\n",
                          i % 10 ? "-rw-r--r--" : "drwxr-xr-x", size, months[i % 12], i % 28 + 1,
                          i % 2 ? "2019" : "10:42", i);
        } else if (layout == "Windows NT") {
            if (i % 10)
                std::snprintf(line, sizeof line, "%02d-%02d-%02d  %02d:%02dPM %20d file%06d.txt\r\n", i % 12 + 1,
                              i % 28 + 1, i % 100, i % 12 + 1, i % 60, size, i);
            else
                std::snprintf(line, sizeof line, "%02d-%02d-%02d  %02d:%02dAM       <DIR>          dir%06d\r\n",
                              i % 12 + 1, i % 28 + 1, i % 100, i % 12 + 1, i % 60, i);
        } else {
            std::snprintf(line, sizeof line,
                          "type=%s;size=%d;modify=2019%02d%02d104200;UNIX.mode=0644; file%06d.txt\r\n",
                          i % 10 ? "file" : "dir", size, i % 12 + 1, i % 28 + 1, i);
        }
        out += line;
    }
    return out;
}

inline TIdFTPListKind kindOf(const std::string& layout)
{
    return layout == "MLSD" ? TIdFTPListKind::MLSD : TIdFTPListKind::List;
}

inline void parseSpeed(int n, int rounds)
{
    TIdFixedNow now(IdEncodeDate(2024, 6, 1) + IdEncodeTime(12, 0, 0, 0));
    std::printf("parse %d lines, %d rounds (median)\n", n, rounds);
    for (const std::string layout : {"Unix", "Windows NT", "MLSD"}) {
        const std::string bytes = makeListing(layout, n);
        std::vector<double> rates;
        size_t items = 0;
        std::string format;
        for (int r = 0; r < rounds + 1; ++r) {
            const auto t0 = Clock::now();
            TIdFTPListingState state;
            state.SetListing(IdDecodeListing(bytes, true, kindOf(layout)), "UNIX Type: L8");
            items = size_t(state.DirectoryListing().Count());
            format = state.DirectoryFormat();
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            if (r > 0) // the first round warms up
                rates.push_back(n / s);
        }
        std::printf("  %-11s %12.0f lines/s  (%zu items, format \"%s\")\n", layout.c_str(), median(rates), items,
                    format.c_str());
    }
}

inline long maxRssKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The child's side of parseMemory: "--parse-memory LAYOUT N" measures one listing as the
// engine holds it: the bytes as received, the raw listing decoded from them (the received
// bytes go then, as after a fetch), the parsed items; prints the peak growth in KiB, the
// bytes received per line and the item count. Returns -1 for any other command line.
inline int runParseMemoryChild(int argc, char** argv)
{
    if (argc != 4 || std::string(argv[1]) != "--parse-memory")
        return -1;
    const std::string layout = argv[2];
    const int n = std::atoi(argv[3]);
    TIdFixedNow now(IdEncodeDate(2024, 6, 1) + IdEncodeTime(12, 0, 0, 0));
    const long start = maxRssKiB();
    std::string bytes = makeListing(layout, n);
    const double lineBytes = double(bytes.size()) / n;
    TIdFTPListingState state;
    state.SetListing(IdDecodeListing(bytes, true, kindOf(layout)), "UNIX Type: L8");
    std::string().swap(bytes);
    const long items = state.DirectoryListing().Count();
    std::printf("%ld %f %ld\n", maxRssKiB() - start, lineBytes, items);
    std::fflush(stdout);
    _exit(0); // the items' freeing is not measured
}

// Peak memory of decoding and parsing n entries, each layout in a fresh process of its own
// (this program started again), so no memory freed by earlier measurements is reused.
inline void parseMemory(int n)
{
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return;
    self[len] = '\0';
    for (const std::string layout : {"Unix", "Windows NT", "MLSD"}) {
        const std::string cmd = "'" + std::string(self) + "' --parse-memory '" + layout + "' " + std::to_string(n);
        FILE* child = popen(cmd.c_str(), "r");
        if (!child)
            continue;
        double peakKiB = 0, lineBytes = 0, items = 0;
        const bool ok = std::fscanf(child, "%lf %lf %lf", &peakKiB, &lineBytes, &items) == 3;
        pclose(child);
        if (!ok)
            continue;
        const double perEntry = peakKiB * 1024 / n;
        std::printf("  %-11s %7d entries: peak %7.1f MiB, %6.0f bytes per entry, %6.0f beyond its raw line"
                    " (%.0f bytes received per line; %.0f items)\n",
                    layout.c_str(), n, peakKiB / 1024, perEntry, perEntry - lineBytes, lineBytes, items);
    }
}

} // namespace listingbench

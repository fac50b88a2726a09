// Small measuring helpers the benchmarks share: the median of a series, the wall time
// of a shell command, the peak memory of this process, curl's login file and the
// baseline build to time beside ours.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Whether a program is on PATH (a peer that is missing is left out, not a failure).
inline bool Have(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// "median (min-max)" of a series, or "-" when it is empty.
inline std::string Spread(std::vector<double> v, int decimals)
{
    if (v.empty())
        return "-";
    std::sort(v.begin(), v.end());
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*f (%.*f-%.*f)", decimals, Median(v), decimals, v.front(), decimals, v.back());
    return buf;
}

// Seconds the command took with its output thrown away, or -1 when it failed (which
// stderr is told).
inline double CommandSeconds(const std::string& cmd)
{
    const auto t0 = Clock::now();
    const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    if (rc != 0) {
        std::fprintf(stderr, "command failed (%d): %s\n", rc, cmd.c_str());
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The quenfall-ftp of another build (QF_BENCH_BASELINE, e.g. the commit before a change,
// built by tools/bench-baseline), timed beside ours in the same rounds so a before / after
// ratio comes from one run. Empty when none is given; a path that is not an executable
// file ends the benchmark.
inline std::string BaselineTool()
{
    const char* path = std::getenv("QF_BENCH_BASELINE");
    if (!path || !*path)
        return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) ||
        (std::filesystem::status(path, ec).permissions() & std::filesystem::perms::owner_exec) ==
            std::filesystem::perms::none) {
        std::fprintf(stderr, "QF_BENCH_BASELINE=%s is no executable file\n", path);
        std::exit(2);
    }
    return path;
}

// Peak resident memory of this process in KiB (VmHWM), or -1 when it cannot be read.
inline long PeakKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// A netrc with the test server's login on 127.0.0.1 for curl, readable by its owner only.
inline void WriteNetrc(const std::filesystem::path& file, const std::string& user, const std::string& password)
{
    {
        std::ofstream f(file);
        f << "machine 127.0.0.1 login " << user << " password " << password << "\n";
    }
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

} // namespace bench

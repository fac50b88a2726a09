// Small measuring helpers the benchmarks share: the median of a series, the wall time
// of a shell command, the peak memory of this process and curl's login file.
#pragma once

#include <algorithm>
#include <chrono>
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

// Seconds the command took with its output thrown away, or -1 when it failed.
inline double CommandSeconds(const std::string& cmd)
{
    const auto t0 = Clock::now();
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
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

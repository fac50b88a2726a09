// Small measuring helpers the benchmarks share: the median of a series, the wall time
// of a shell command, the peak memory of this process, curl's login file and the
// baseline build to time beside ours.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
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

// A benchmark's working folder in memory, of this process alone: two benchmarks running
// at once must not remove or overwrite each other's files. Folders a stopped run left
// behind (its process gone) are removed: they may hold gigabytes of memory.
inline std::filesystem::path ScratchFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/dev/shm", ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(name + "-", 0) != 0)
            continue;
        const std::string pid = n.substr(name.size() + 1);
        if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos &&
            !fs::exists(fs::path("/proc") / pid, ec))
            fs::remove_all(e.path(), ec);
    }
    return fs::path("/dev/shm") / (name + "-" + std::to_string(::getpid()));
}

// Where the benchmarks' servers keep their files: in memory, so that a gigabyte's
// write-back to disk (which stalls the server's next command for a client that goes on,
// such as the window listing the folder after an upload, but not for one that quits) is
// not timed as the client's. QF_BENCH_SERVER_DISK=1 keeps them under $TMPDIR.
inline std::string ServerFilesRoot()
{
    const char* disk = std::getenv("QF_BENCH_SERVER_DISK");
    return disk && *disk && std::string(disk) != "0" ? std::string() : std::string("/dev/shm");
}

// The CPU time a process and its descendants use while a command runs (a server and its
// sessions, which may start process groups of their own): sampled every 20 ms per
// process, as servers that let the system reap their sessions lose the sessions' time
// with them. A process's last 20 ms before it ends may be missed.
class ProcessTreeCpuMeter {
public:
    explicit ProcessTreeCpuMeter(pid_t root) : m_root(root)
    {
        m_start = sample();
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                take(sample());
            }
        });
    }
    ~ProcessTreeCpuMeter() { Seconds(); }

    // Stops the sampling; the group's CPU seconds since the meter started.
    double Seconds()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            take(sample());
        }
        double ticks = 0;
        for (const auto& [pid, t] : m_latest) {
            const auto before = m_start.find(pid);
            ticks += t - (before == m_start.end() ? 0 : before->second);
        }
        return ticks / double(::sysconf(_SC_CLK_TCK));
    }

private:
    // utime + stime in clock ticks of the root and each live descendant.
    std::map<long, double> sample() const
    {
        std::map<long, std::pair<long, double>> all; // pid: parent, ticks
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string pid = e.path().filename().string();
            if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream in(e.path() / "stat");
            std::string line;
            if (!std::getline(in, line))
                continue;
            const size_t close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            // After the name: state, ppid, ..., utime (12th), stime (13th).
            std::vector<std::string> f;
            size_t at = close + 2;
            while (at < line.size() && f.size() < 13) {
                const size_t sp = line.find(' ', at);
                f.push_back(line.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
                at = sp == std::string::npos ? line.size() : sp + 1;
            }
            if (f.size() == 13)
                all[std::atol(pid.c_str())] = {std::atol(f[1].c_str()),
                                               std::atof(f[11].c_str()) + std::atof(f[12].c_str())};
        }
        std::map<long, double> m;
        for (const auto& [pid, entry] : all) {
            long p = pid;
            for (int depth = 0; depth < 64 && p > 1 && p != long(m_root); ++depth) {
                const auto up = all.find(p);
                p = up == all.end() ? 0 : up->second.first;
            }
            if (p == long(m_root))
                m[pid] = entry.second;
        }
        return m;
    }
    void take(const std::map<long, double>& now)
    {
        for (const auto& [pid, t] : now)
            m_latest[pid] = std::max(m_latest[pid], t);
    }

    pid_t m_root;
    std::map<long, double> m_start, m_latest;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace bench

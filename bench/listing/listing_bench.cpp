// Listing speed and memory: parsing generated listings, quenfall-ftp's parse of a listing
// file against awk splitting the same file, fetch-plus-parse against curl's fetch in
// process, and quenfall-ftp's whole ls (fetch, parse, print) against a whole curl (and, with
// QF_BENCH_BASELINE, against another build's quenfall-ftp in the same rounds).
#include "BenchCommon.h"
#include "IdAllocator.h"
#include "IdDateTime.h"
#include "IdFTP.h"
#include "ListingParseBench.h"
#include "RealFtpServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using listingbench::Clock;
using listingbench::median;

namespace {

// StartWithFolder fills this for fetchBench, which uses it for one server kind. The server object
// is owned here and goes with the struct, while the netrc is a plain file that fetchBench has to
// remove itself.
struct ServerFolder {
    std::unique_ptr<RealFtpServer> server;
    fs::path netrc;
    std::string curl; // the raw listing of the folder "many"
};

// A server with a folder of n empty files, and curl's command for its raw listing.
std::optional<ServerFolder> StartWithFolder(RealFtpServer::Kind kind, int n)
{
    std::string why;
    auto server = RealFtpServer::Start(kind, &why);
    if (!server) {
        std::printf("  %s: %s\n", RealFtpServer::KindName(kind), why.c_str());
        return std::nullopt;
    }
    const fs::path dir = fs::path(server->homeDir()) / "many";
    fs::create_directories(dir);
    // The unnamed stream creates an empty file and closes it within the same statement, so a large
    // n does not use up file descriptors.
    for (int i = 0; i < n; ++i)
        std::ofstream(dir / ("file" + std::to_string(i) + ".txt"));
    server->adoptHomeFiles();
    ServerFolder f;
    // The process id keeps two runs at the same time from sharing a login file. Both server kinds
    // reuse the name, which works because fetchBench removes the file before it starts the next
    // one.
    f.netrc = fs::temp_directory_path() / ("qf-listing-bench-netrc-" + std::to_string(getpid()));
    bench::WriteNetrc(f.netrc, server->user(), server->password());
    const bool mlsd = kind == RealFtpServer::PureFtpd;
    // Pure-FTPd is asked for MLSD through -X, vsftpd gets curl's default LIST. The slash at the
    // end of the URL makes curl list the folder instead of fetching a file called many.
    f.curl = "curl -s --netrc-file " + f.netrc.string() + (mlsd ? " -X MLSD" : "") +
             " ftp://127.0.0.1:" + std::to_string(server->port()) + "/many/";
    f.server = std::move(server);
    return f;
}

std::string Spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f-%.2f", v.empty() ? 0 : v.front(), v.empty() ? 0 : v.back());
    return buf;
}

#ifdef QF_TOOL_PATH
struct ProcessRun {
    double seconds = -1; // -1: the command failed
    double peakMiB = 0;  // the process's peak resident memory
};

// Runs cmd through the shell, which replaces itself by the command (so the peak memory is
// the command's own), with its output thrown away.
ProcessRun RunProcess(const std::string& cmd)
{
    const std::string line = "exec " + cmd + " >/dev/null 2>&1";
    char sh[] = "/bin/sh", dashC[] = "-c";
    char* args[] = {sh, dashC, const_cast<char*>(line.c_str()), nullptr};
    ProcessRun run;
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, args, environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.peakMiB = double(usage.ru_maxrss) / 1024;
    return run;
}

// quenfall-ftp's parse of a file of n Unix lines (read, decode, parse, print one line per
// item) against awk splitting the same file into its columns and printing four of them.
// QF_BENCH_OLD_TOOL names another quenfall-ftp (an older build) to time in the same rounds.
void parseFileBench(int n, int rounds)
{
    const fs::path file = fs::temp_directory_path() / ("qf-listing-bench-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream(file, std::ios::binary) << listingbench::makeListing("Unix", n);
    }
    struct Peer {
        std::string name, cmd;
        std::vector<double> seconds, peaks, ratios;
    };
    const std::string parse = " parse --now '2024-06-01 12:00:00' '" + file.string() + "'";
    std::vector<Peer> peers = {{"quenfall-ftp parse", std::string("'") + QF_TOOL_PATH + "'" + parse, {}, {}, {}}};
    if (const char* old = std::getenv("QF_BENCH_OLD_TOOL"))
        peers.push_back({"old quenfall-ftp parse", std::string("'") + old + "'" + parse, {}, {}, {}});
    peers.push_back({"awk",
                     "awk '{ print $1 \"\\t\" $5 \"\\t\" $6 \" \" $7 \" \" $8 \"\\t\" $9 }' '" + file.string() + "'",
                     {},
                     {},
                     {}});
    std::printf("parse of a %d-line Unix listing file, whole processes, %d rounds, interleaved, order rotated"
                " (median, ratio spread)\n",
                n, rounds);
    bool failed = false;
    for (int r = 0; r < rounds + 1 && !failed; ++r) {
        std::vector<ProcessRun> runs(peers.size());
        for (size_t k = 0; k < peers.size(); ++k) {
            const size_t i = (k + size_t(r)) % peers.size();
            runs[i] = RunProcess(peers[i].cmd);
            if (runs[i].seconds < 0) {
                std::printf("  %s failed\n", peers[i].name.c_str());
                failed = true;
            }
        }
        if (failed || r == 0) // the first round warms up
            continue;
        for (size_t i = 0; i < peers.size(); ++i) {
            peers[i].seconds.push_back(runs[i].seconds);
            peers[i].peaks.push_back(runs[i].peakMiB);
            peers[i].ratios.push_back(runs[i].seconds / runs.back().seconds);
        }
    }
    fs::remove(file);
    if (failed)
        return;
    for (const Peer& p : peers) {
        const double peak = median(p.peaks);
        std::printf("  %-22s %.3f s  peak %6.1f MiB (%4.0f bytes per entry, line included)", p.name.c_str(),
                    median(p.seconds), peak, peak * 1024 * 1024 / n);
        if (&p != &peers.back())
            std::printf("  ratio to awk %.2f (%s)", median(p.ratios), Spread(p.ratios).c_str());
        std::printf("\n");
    }
}
#endif

void fetchBench(int n, int rounds)
{
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        std::printf("fetch: curl missing (QF_WITH_PEERS=1 ./tools/install-deps)\n");
        return;
    }
    std::printf("fetch of a %d-entry folder, %d rounds, interleaved, order rotated (median, ratio spread)\n", n,
                rounds);
    for (auto kind : {RealFtpServer::Vsftpd, RealFtpServer::PureFtpd}) {
        auto folder = StartWithFolder(kind, n);
        if (!folder)
            continue;
        RealFtpServer& server = *folder->server;
        // In process: our fetch and parse against a whole curl process.
        std::vector<double> ours, theirs, ratios;
        size_t items = 0;
        std::string format;
        for (int r = 0; r < rounds + 1; ++r) {
            double s = 0, c = 0;
            const auto fetchAndParse = [&] {
                const auto t0 = Clock::now();
                TIdFTP ftp;
                ftp.Host = server.host();
                ftp.Port = server.port();
                ftp.Username = server.user();
                ftp.Password = server.password();
                ftp.SetPassive(true);
                ftp.Connect();
                ftp.ChangeDir("many");
                std::vector<std::string> raw;
                ftp.List(&raw);
                ftp.Disconnect();
                items = size_t(ftp.DirectoryListing().Count());
                format = ftp.DirectoryFormat();
                s = std::chrono::duration<double>(Clock::now() - t0).count();
            };
            if (r % 2) {
                c = bench::CommandSeconds(folder->curl);
                fetchAndParse();
            } else {
                fetchAndParse();
                c = bench::CommandSeconds(folder->curl);
            }
            if (r > 0) { // the first round warms up
                ours.push_back(s);
                theirs.push_back(c);
                ratios.push_back(s / c);
            }
        }
        std::printf("  %-9s %-5s in process:     fetch+parse %.3f s (%zu items)  curl %.3f s  ratio %.2f (%s)\n",
                    RealFtpServer::KindName(kind), format.c_str(), median(ours), items, median(theirs), median(ratios),
                    Spread(ratios).c_str());
#ifdef QF_TOOL_PATH
        // Whole processes, started the same way: quenfall-ftp's ls (fetch, parse, print the raw
        // listing and the items) against curl's raw fetch.
        setenv("QF_LISTING_BENCH_PASSWORD", server.password().c_str(), 1);
        const std::string args = " --port " + std::to_string(server.port()) +
                                 " --password-env QF_LISTING_BENCH_PASSWORD " + server.user() +
                                 "@127.0.0.1 cd many -- ls";
        const std::string tool = std::string("'") + QF_TOOL_PATH + "'" + args;
        const std::string baseline = bench::BaselineTool();
        if (std::getenv("QF_BENCH_HOLD")) {
            // For profiling by hand: both commands stay usable until a line is read.
            std::printf("  holding %s: QF_LISTING_BENCH_PASSWORD='%s' %s\n  %s\n", RealFtpServer::KindName(kind),
                        server.password().c_str(), tool.c_str(), folder->curl.c_str());
            std::fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        }
        // Ours, curl and the baseline when given, the order turned by one each round.
        std::vector<std::string> commands = {tool, folder->curl};
        if (!baseline.empty())
            commands.push_back("'" + baseline + "'" + args);
        std::vector<std::vector<double>> times(commands.size());
        std::vector<double> toolRatios, baseRatios;
        for (int r = 0; r < rounds + 1; ++r) {
            std::vector<double> t(commands.size());
            bool failed = false;
            for (size_t i = 0; i < commands.size(); ++i) {
                const size_t k = (i + size_t(r)) % commands.size();
                t[k] = bench::CommandSeconds(commands[k]);
                failed = failed || t[k] < 0;
            }
            if (failed) {
                std::printf("  %s: a command failed (quenfall-ftp %.3f, curl %.3f)\n", RealFtpServer::KindName(kind),
                            t[0], t[1]);
                break;
            }
            if (r > 0) {
                for (size_t k = 0; k < t.size(); ++k)
                    times[k].push_back(t[k]);
                toolRatios.push_back(t[0] / t[1]);
                if (t.size() > 2)
                    baseRatios.push_back(t[0] / t[2]);
            }
        }
        if (!toolRatios.empty())
            std::printf("  %-9s %-5s whole processes: quenfall-ftp ls %.3f s  curl %.3f s  ratio %.2f (%s)\n",
                        RealFtpServer::KindName(kind), format.c_str(), median(times[0]), median(times[1]),
                        median(toolRatios), Spread(toolRatios).c_str());
        if (!baseRatios.empty())
            std::printf("  %-9s %-5s whole processes: quenfall-ftp ls %.3f s  baseline %.3f s  ratio %.2f (%s)\n",
                        RealFtpServer::KindName(kind), format.c_str(), median(times[0]), median(times[2]),
                        median(baseRatios), Spread(baseRatios).c_str());
        unsetenv("QF_LISTING_BENCH_PASSWORD");
#endif
        fs::remove(folder->netrc);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // As the program and quenfall-ftp do at start: each round reuses the last one's memory.
    IdKeepFreedMemory();
    if (const int rc = listingbench::runParseMemoryChild(argc, argv); rc >= 0)
        return rc;
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = std::max(argc > 2 ? std::atoi(argv[2]) : 7, 1);
    listingbench::parseSpeed(n, rounds);
    std::printf("peak memory of decoding and parsing (each in a process of its own)\n");
    for (const int entries : {100000, 1000000})
        listingbench::parseMemory(entries);
#ifdef QF_TOOL_PATH
    parseFileBench(1000000, rounds);
#endif
    fetchBench(n, rounds);
    return 0;
}

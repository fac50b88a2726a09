// Folder trees both ways: quenfall-ftp get -r / put -r against lftp's mirror / mirror -R,
// same servers, same number of connections, same run. Two trees: many small files in many
// folders, and a few big files. Each round runs both clients once, the order turned from
// round to round; prints the median seconds with their spread and our speed relative to
// lftp's (lftp's time / ours, taken within each round: above 1 is faster).
#include "BenchCommon.h"
#include "IdTransferQueue.h"
#include "RealFtpServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes two source trees into a scratch folder, copies them into each server's home, and times
// whole-tree downloads and uploads over 1 and 4 connections. makeTree takes its file contents from
// bytes, and sameTree checks the result of every run, so a time counts only if the command
// returned 0 and the copied tree matches the source. With memory as first argument, main skips all
// of this and reports how far peak memory grows for a queue of 100,000 downloads.
std::string bytes(size_t seed, size_t size)
{
    std::string s(size, '\0');
    // The three shift steps below would turn a state of 0 into 0 forever, so seed + 1 keeps seed 0
    // from starting there. The same seed always yields the same bytes, so every run of the
    // benchmark moves the same data.
    uint32_t x = 0x9E3779B9u * uint32_t(seed + 1);
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return s;
}

// files of 1-16 KiB spread over folders, or count files of bigMiB each in one folder.
void makeTree(const fs::path& root, int files, int folders, long bigMiB)
{
    for (int i = 0; i < files; ++i) {
        // With 100 folders, file 205 goes into d5; with a single folder the files lie directly in
        // root.
        const fs::path folder = folders > 1 ? root / ("d" + std::to_string(i % folders)) : root;
        fs::create_directories(folder);
        // bigMiB above 0 sets one fixed size. Otherwise the remainder spreads the sizes over 1024
        // to 16384 bytes: file 0 gets 1024, file 1 gets 1024 + 7919 = 8943, and file 2 wraps round
        // to 1024 + 477 = 1501.
        const size_t size = bigMiB > 0 ? size_t(bigMiB) << 20 : size_t(1024 + (i * 7919) % (15 * 1024 + 1));
        // At most 1 MiB is generated per file. The loop below repeats it for bigger files and cuts
        // the last piece to what is left, so 50 MiB takes 50 writes.
        const std::string data = bytes(size_t(i), std::min<size_t>(size, 1 << 20));
        std::ofstream out(folder / ("f" + std::to_string(i)), std::ios::binary);
        for (size_t done = 0; done < size; done += data.size())
            out.write(data.data(), std::streamsize(std::min(data.size(), size - done)));
    }
}

bool sameTree(const fs::path& a, const fs::path& b)
{
    // diff returns 0 only if both trees hold the same names with the same contents, so a missing,
    // extra or shortened file, or a missing folder, counts as different.
    return std::system(("diff -r -q '" + a.string() + "' '" + b.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

// Peak memory of a queue of n file items with paths of a usual length (no workers run).
long queueMemoryKiB(int n)
{
    // A peak never goes down again, so the difference shows only growth beyond the highest point
    // so far. That is why main calls this before doing any other work.
    const long before = bench::PeakKiB();
    TIdTransferQueue queue([] { return std::unique_ptr<TIdRemoteSession>(); }, TIdQueueOptions{});
    for (int i = 0; i < n; ++i) {
        // Every item gets a path of its own: number 12345 becomes
        // /photos/2024/album-12/IMG_12345.jpg.
        const std::string rel = "/photos/2024/album-" + std::to_string(i / 1000) + "/IMG_" + std::to_string(i) + ".jpg";
        queue.AddDownload("/home/user/site" + rel, "/home/someone/Downloads/site" + rel, false, 123456);
    }
    return bench::PeakKiB() - before;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "memory") {
        std::printf("a queue of 100,000 items: %.1f MiB more peak memory\n", double(queueMemoryKiB(100000)) / 1024);
        return 0;
    }
    const int rounds = std::max(argc > 1 ? std::atoi(argv[1]) : 3, 1);
    const char* only = argc > 2 ? argv[2] : nullptr;
    const long bigMiB = argc > 3 ? std::atol(argv[3]) : 50;
    const char* onlyTree = argc > 4 ? argv[4] : nullptr;
    if (!bench::Have("lftp")) {
        std::fprintf(stderr, "lftp is needed: QF_WITH_PEERS=1 ./tools/install-deps\n");
        return 2;
    }
    const fs::path work = bench::ScratchFolder("qf-tree-bench");
    fs::remove_all(work);
    fs::create_directories(work);
    // mib is the size of each file in the tree; 0 asks makeTree for the varied small sizes
    // instead.
    struct Tree {
        const char* name;
        int files, folders;
        long mib;
    };
    const std::vector<Tree> trees = {{"small", 10000, 100, 0}, {"big", 20, 1, bigMiB}};
    for (const auto& t : trees)
        makeTree(work / "src" / t.name, t.files, t.folders, t.mib);

    std::printf("trees: small = 10,000 files of 1-16 KiB in 100 folders, big = 20 files of %ld MiB;\n"
                "%d rounds, order turned each round; seconds as median (min-max); ratio = lftp's time / ours\n",
                bigMiB, rounds);
    std::printf("%-9s %-6s %-4s %-8s %-20s %-20s %-17s\n", "server", "tree", "conn", "dir", "quenfall s", "lftp s",
                "ratio");
    for (auto kind : {RealFtpServer::Vsftpd, RealFtpServer::PureFtpd}) {
        if (only && std::string(only) != RealFtpServer::KindName(kind))
            continue;
        std::string why;
        RealFtpServer::Options options;
        options.maxListEntries = 200000;
        options.passivePortCount = 63; // many short data connections at once
        auto server = RealFtpServer::Start(kind, &why, options);
        if (!server) {
            std::fprintf(stderr, "%s: %s\n", RealFtpServer::KindName(kind), why.c_str());
            continue;
        }
        const fs::path home = server->homeDir();
        for (const auto& t : trees)
            fs::copy(work / "src" / t.name, home / t.name, fs::copy_options::recursive);
        server->adoptHomeFiles();
        ::setenv("QF_BENCH_PW", server->password().c_str(), 1);
        ::setenv("LFTP_PASSWORD", server->password().c_str(), 1);
        const std::string port = std::to_string(server->port());
        for (const auto& t : trees) {
            if (onlyTree && std::string(onlyTree) != t.name)
                continue;
            for (int conn : {1, 4}) {
                const std::string n = std::to_string(conn);
                const std::string qf = std::string(QF_TOOL_PATH) + " --passive --parallel " + n +
                                       " --password-env QF_BENCH_PW --port " + port + " " + server->user() +
                                       "@127.0.0.1 ";
                // The quote after -e stays open until the commands below close it after quit. The
                // retry settings hold the wait between attempts at a constant 1 s, rather than
                // letting it grow.
                const std::string lftp = "lftp --env-password -u " + server->user() + " -p " + port +
                                         " -e 'set ftp:passive-mode on; set net:max-retries 4; "
                                         "set net:reconnect-interval-base 1; set net:reconnect-interval-multiplier 1; ";
                const std::string src = (work / "src" / t.name).string();
                const std::string out = (work / "out").string();
                // As the server sees it; on disk this is the up folder in home, which run clears
                // and compares. The two have to be changed together.
                const std::string remoteUp = "/up";
                struct Client {
                    const char* name;
                    std::string down, up;
                };
                // Neither changes permissions: lftp's mirror would, by default.
                const std::vector<Client> clients = {
                    {"quenfall", qf + "get -r /" + t.name + " " + out, qf + "put -r " + src + " " + remoteUp},
                    {"lftp",
                     lftp + "mirror --no-perms --parallel=" + n + " /" + t.name + " " + out + "; quit' 127.0.0.1",
                     lftp + "mirror -R --no-perms --parallel=" + n + " " + src + " " + remoteUp + "; quit' 127.0.0.1"},
                };
                for (bool download : {true, false}) {
                    const auto run = [&](const Client& c) {
                        // Both targets are removed before each run. Files left from an earlier run
                        // could be skipped by lftp's mirror as up to date, and could let the
                        // comparison pass although nothing was transferred.
                        fs::remove_all(out);
                        fs::remove_all(home / "up");
                        const std::string log = (work / "log").string();
                        const auto t0 = bench::Clock::now();
                        const int rc = std::system(((download ? c.down : c.up) + " >" + log + " 2>&1").c_str());
                        // The clock is read before the trees are compared, so neither the clearing
                        // above nor the diff below is part of the time.
                        const double s = rc == 0 ? std::chrono::duration<double>(bench::Clock::now() - t0).count() : -1;
                        const bool ok = download ? sameTree(work / "src" / t.name, out) : sameTree(src, home / "up");
                        if (s < 0 || !ok) {
                            std::fprintf(stderr, "%s %s failed (exit %d) or incomplete; its last lines:\n", c.name,
                                         download ? "down" : "up", rc);
                            std::system(("tail -n 3 " + log + " >&2").c_str());
                        }
                        // A run that returned 0 but left an incomplete tree also ends as -1, so
                        // the rounds below leave it out.
                        return ok ? s : -1;
                    };
                    for (const auto& c : clients) // warm-up
                        run(c);
                    std::map<std::string, std::vector<double>> secs;
                    std::vector<double> ratio;
                    for (int r = 0; r < rounds; ++r) {
                        std::map<std::string, double> round;
                        for (size_t i = 0; i < clients.size(); ++i) {
                            // With two clients this alternates: ours goes first in even rounds,
                            // lftp in odd ones.
                            const Client& c = clients[(i + size_t(r)) % clients.size()];
                            const double s = run(c);
                            if (s > 0) {
                                secs[c.name].push_back(s);
                                round[c.name] = s;
                            }
                        }
                        // Both times must come from this round. With lftp at 6 s and ours at 4 s
                        // the ratio is 1.5.
                        if (round.count("quenfall") && round.count("lftp"))
                            ratio.push_back(round["lftp"] / round["quenfall"]);
                    }
                    std::printf("%-9s %-6s %-4d %-8s %-20s %-20s %-17s\n", RealFtpServer::KindName(kind), t.name, conn,
                                download ? "download" : "upload", bench::Spread(secs["quenfall"], 3).c_str(),
                                bench::Spread(secs["lftp"], 3).c_str(), bench::Spread(ratio, 2).c_str());
                    std::fflush(stdout);
                }
            }
        }
    }
    fs::remove_all(work);
    return 0;
}

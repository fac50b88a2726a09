// Listing speed and memory: parsing generated listings, and fetch-plus-parse against curl's fetch.
#include "IdAllocator.h"
#include "IdDateTime.h"
#include "IdFTP.h"
#include "BenchCommon.h"
#include "ListingParseBench.h"
#include "RealFtpServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using listingbench::Clock;
using listingbench::median;

namespace {

void fetchBench(int n, int rounds)
{
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        std::printf("fetch: curl missing (QF_WITH_PEERS=1 ./tools/install-deps)\n");
        return;
    }
    std::printf("fetch + parse of a %d-entry folder vs curl's fetch, %d rounds (median seconds)\n", n, rounds);
    for (auto kind : {RealFtpServer::Vsftpd, RealFtpServer::PureFtpd}) {
        std::string why;
        auto server = RealFtpServer::Start(kind, &why);
        if (!server) {
            std::printf("  %s: %s\n", RealFtpServer::KindName(kind), why.c_str());
            continue;
        }
        const fs::path dir = fs::path(server->homeDir()) / "many";
        fs::create_directories(dir);
        for (int i = 0; i < n; ++i)
            std::ofstream(dir / ("file" + std::to_string(i) + ".txt"));
        server->adoptHomeFiles();
        const fs::path netrc = fs::temp_directory_path() / "qf-listing-bench-netrc";
        bench::WriteNetrc(netrc, server->user(), server->password());
        const bool mlsd = kind == RealFtpServer::PureFtpd;
        const std::string curl = "curl -s --netrc-file " + netrc.string() + (mlsd ? " -X MLSD" : "") +
                                 " ftp://127.0.0.1:" + std::to_string(server->port()) + "/many/";
        std::vector<double> ours, theirs;
        size_t items = 0;
        std::string format;
        for (int r = 0; r < rounds + 1; ++r) {
            const auto t0 = Clock::now();
            TIdFTP ftp;
            ftp.Host = server->host();
            ftp.Port = server->port();
            ftp.Username = server->user();
            ftp.Password = server->password();
            ftp.SetPassive(true);
            ftp.Connect();
            ftp.ChangeDir("many");
            std::vector<std::string> raw;
            ftp.List(&raw);
            ftp.Disconnect();
            items = size_t(ftp.DirectoryListing().Count());
            format = ftp.DirectoryFormat();
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            const double c = bench::CommandSeconds(curl);
            if (r > 0) {
                ours.push_back(s);
                theirs.push_back(c);
            }
        }
        const double o = median(ours), t = median(theirs);
        std::printf("  %-9s %-5s ours %.3f s (%zu items)  curl %.3f s  ratio %.2f\n", RealFtpServer::KindName(kind),
                    format.c_str(), o, items, t, o / t);
        fs::remove(netrc);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // As the program and quenfall-ftp do at start: each round reuses the last one's memory.
    IdKeepFreedMemory();
    listingbench::parseSpeed(n, rounds);
    std::printf("peak memory of decoding and parsing (each in a process of its own)\n");
    for (const int entries : {100000, 1000000})
        listingbench::parseMemory(entries);
    fetchBench(n, rounds);
    return 0;
}

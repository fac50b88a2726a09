// Download and upload throughput of quenfall-ftp against curl and lftp, same servers, same
// run. Each round runs every client once, the order rotated from round to round so no client
// always goes first; prints the median MB/s with its spread, and our ratio to each peer
// taken within each round (median and range), which a busy machine moves far less. With
// QF_BENCH_BASELINE another build's quenfall-ftp runs in the same rounds, and the ratio
// ours / baseline is the before / after comparison.
#include "BenchCommon.h"
#include "RealFtpServer.h"
#include "SftpCases.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

} // namespace

// Writes one source file, then for each FTP server kind, in passive and then active mode, builds a
// download and an upload command per client, times them in rotating order and prints one table row
// per direction. A failed run adds no rate, and no ratio for that round. The SFTP cases come last
// and read the same source file, so the scratch folder may be removed only after them. A missing
// curl or lftp ends the program with code 2, but a server that fails to start is merely reported
// and passed over.
int main(int argc, char** argv)
{
    const long mib = argc > 1 ? std::atol(argv[1]) : 1024;
    // At least one round is run, even if the argument is 0, negative or not a number, for which
    // atoi returns 0.
    const int rounds = std::max(argc > 2 ? std::atoi(argv[2]) : 7, 1);
    if (!bench::Have("curl") || !bench::Have("lftp")) {
        std::fprintf(stderr, "curl and lftp are needed: QF_WITH_PEERS=1 ./tools/install-deps\n");
        return 2;
    }
    const std::string baseline = bench::BaselineTool();
    const fs::path shm = bench::ScratchFolder("qf-transfer-bench");
    fs::remove_all(shm);
    fs::create_directories(shm);
    {
        // The upload source, on tmpfs; written once so its pages exist before timing.
        std::ofstream out(shm / "src.bin", std::ios::binary);
        // One block of 1 MiB is filled once and written mib times, so memory use does not grow
        // with the file size.
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 31 + 7);
        for (long i = 0; i < mib; ++i)
            out.write(block.data(), long(block.size()));
    }
    // Turns MiB into units of 1e6 bytes, the unit of the printed rates: 1 MiB is 1.048576 MB.
    const double mb = double(mib) * 1024 * 1024 / 1e6;

    std::printf("file: %ld MiB, %d rounds, order rotated each round; MB/s and ratios as median (min-max),\n"
                "ratios ours/peer within each round (higher is better)\n",
                mib, rounds);
    if (!baseline.empty())
        std::printf("baseline: %s\n", baseline.c_str());
    std::printf("%-9s %-7s %-8s %-16s %-16s %-16s %-17s %-17s%s\n", "server", "mode", "direction", "quenfall", "curl",
                "lftp", "vs curl", "vs lftp", baseline.empty() ? "" : " baseline         vs baseline");
    // The third argument names one server kind, or sftp for the SFTP cases alone; without it
    // everything runs.
    const char* only = argc > 3 ? argv[3] : nullptr;
    for (auto kind : {RealFtpServer::Vsftpd, RealFtpServer::PureFtpd}) {
        if (only && std::string(only) != RealFtpServer::KindName(kind))
            continue;
        std::string why;
        auto server = RealFtpServer::Start(kind, &why);
        if (!server) {
            std::fprintf(stderr, "%s: %s\n", RealFtpServer::KindName(kind), why.c_str());
            continue;
        }
        // The copy throws if big.bin is already there, so it relies on the home folder not holding
        // one yet.
        fs::copy_file(shm / "src.bin", fs::path(server->homeDir()) / "big.bin");
        server->adoptHomeFiles();
        ::setenv("QF_BENCH_PW", server->password().c_str(), 1);
        ::setenv("LFTP_PASSWORD", server->password().c_str(), 1);
        const fs::path netrc = shm / "netrc";
        bench::WriteNetrc(netrc, server->user(), server->password());
        const std::string port = std::to_string(server->port());
        const std::string url = "ftp://127.0.0.1:" + port + "/";
        const std::string out = (shm / "out.bin").string();
        const std::string src = (shm / "src.bin").string();

        for (bool passive : {true, false}) {
            // Kept apart from the tool's path so that the baseline build further down gets exactly
            // the same arguments. A difference between the two then comes from the programs, not
            // from how they were called.
            const std::string qfArgs = std::string(passive ? " --passive" : " --active") +
                                       " --password-env QF_BENCH_PW --port " + port + " " + server->user() +
                                       "@127.0.0.1 ";
            const std::string qf = std::string(QF_TOOL_PATH) + qfArgs;
            // curl uses passive mode by default; -P - switches it to active mode and lets it
            // announce the address of its control connection.
            const std::string curl = "curl -s --netrc-file " + netrc.string() + (passive ? "" : " -P -") + " ";
            // The quote opened after -e is closed by each command below, after its own transfer
            // and quit. A new command has to do the same and put the host last.
            const std::string lftp = "lftp --env-password -u " + server->user() + " -p " + port +
                                     " -e 'set ftp:passive-mode " + (passive ? "on" : "off") +
                                     "; set net:max-retries 1; set xfer:clobber on; ";
            struct Client {
                const char* name;
                std::string down, up;
            };
            std::vector<Client> clients = {
                {"quenfall", qf + "get big.bin " + out, qf + "put " + src + " up.bin"},
                {"curl", curl + "-o " + out + " " + url + "big.bin", curl + "-T " + src + " " + url + "up.bin"},
                {"lftp", lftp + "get big.bin -o " + out + "; quit' 127.0.0.1",
                 lftp + "put " + src + " -o up.bin; quit' 127.0.0.1"},
            };
            if (!baseline.empty()) {
                // The path is quoted for the shell because it is supplied from outside and may
                // contain spaces.
                const std::string base = "'" + baseline + "'" + qfArgs;
                clients.push_back({"baseline", base + "get big.bin " + out, base + "put " + src + " up.bin"});
            }
            // Every upload writes a new file: overwriting the last run's makes the server
            // truncate (and on ext4 flush) a whole file first, which is server time.
            const fs::path uploaded = fs::path(server->homeDir()) / "up.bin";
            for (bool download : {true, false}) {
                // The old upload is removed before CommandSeconds starts, so the removal is not in
                // the measured time. On the first upload there is nothing to remove, which
                // fs::remove accepts without an error.
                const auto run = [&](const Client& c) {
                    if (!download)
                        fs::remove(uploaded);
                    return bench::CommandSeconds(download ? c.down : c.up);
                };
                for (const auto& c : clients) // warm-up: page cache, tmpfs pages, server start
                    run(c);
                // Declared inside the direction loop, so downloads and uploads never share a
                // series.
                std::map<std::string, std::vector<double>> rates;
                std::vector<double> vsCurl, vsLftp, vsBaseline;
                for (int r = 0; r < rounds; ++r) {
                    std::map<std::string, double> round;
                    for (size_t i = 0; i < clients.size(); ++i) {
                        // Each round starts one client further on. With a baseline there are four:
                        // round 0 runs 0, 1, 2, 3 and round 1 runs 1, 2, 3, 0.
                        const Client& c = clients[(i + size_t(r)) % clients.size()];
                        const double s = run(c);
                        if (s > 0) {
                            rates[c.name].push_back(mb / s);
                            round[c.name] = mb / s;
                        }
                    }
                    // round holds successful runs only. count is asked first because operator[]
                    // would add a missing client with rate 0, and that would then be used in the
                    // division.
                    if (round.count("quenfall") && round.count("curl"))
                        vsCurl.push_back(round["quenfall"] / round["curl"]);
                    if (round.count("quenfall") && round.count("lftp"))
                        vsLftp.push_back(round["quenfall"] / round["lftp"]);
                    if (round.count("quenfall") && round.count("baseline"))
                        vsBaseline.push_back(round["quenfall"] / round["baseline"]);
                }
                // Stays empty without a baseline, so the final %s of the row prints nothing, in
                // line with the shorter header.
                std::string baseColumns;
                if (!baseline.empty()) {
                    char buf[64];
                    // snprintf writes at most 63 characters and the closing zero, so an unusually
                    // long pair of columns is cut short to fit buf.
                    std::snprintf(buf, sizeof buf, " %-16s %s", bench::Spread(rates["baseline"], 0).c_str(),
                                  bench::Spread(vsBaseline, 2).c_str());
                    baseColumns = buf;
                }
                std::printf("%-9s %-7s %-8s %-16s %-16s %-16s %-17s %-17s%s\n", RealFtpServer::KindName(kind),
                            passive ? "passive" : "active", download ? "download" : "upload",
                            bench::Spread(rates["quenfall"], 0).c_str(), bench::Spread(rates["curl"], 0).c_str(),
                            bench::Spread(rates["lftp"], 0).c_str(), bench::Spread(vsCurl, 2).c_str(),
                            bench::Spread(vsLftp, 2).c_str(), baseColumns.c_str());
                // Shows each row as soon as it is measured, even when the output goes to a pipe or
                // a file.
                std::fflush(stdout);
            }
        }
    }
    if (!only || std::string(only) == "sftp")
        bench::RunSftpCases(shm, mb, rounds, bench::Have("sftp"), bench::Have("curl"), bench::CommandSeconds,
                            bench::Spread);
    fs::remove_all(shm);
    return 0;
}

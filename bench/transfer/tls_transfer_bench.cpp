// FTP over TLS: download and upload throughput of quenfall-ftp (explicit TLS, required)
// against curl (--ssl-reqd) and lftp (ftp:ssl-force), on vsftpd (require_ssl_reuse) and
// pure-ftpd (-Y 3), beside our own plain-text speed on the same server kind; and a session
// of many small files, each its own data connection resuming the control connection's
// TLS session. Rounds rotate the client order; ratios are taken within each round.
#include "BenchCommon.h"
#include "RealFtpServerTls.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the same transfers through four command lines: three against a server set up for TLS, one
// against a second server with plain options. For each server kind, main starts both servers,
// gives them the same files and builds the commands; timeRounds runs these in turn and collects
// seconds and CPU shares under each client's name, and rates and ratios turn them into the printed
// figures. The environment variables must be set before the first command runs, since child
// processes take their copy when they start. A server kind that cannot be started is reported and
// passed over.
std::string output(const std::string& cmd)
{
    std::string out;
    // popen hands back standard output only, so standard error is joined to it in the shell; the
    // caller can then search both in one string.
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

// down, up and many are complete shell command lines. timeRounds is told which one to run through
// a pointer to member, so one function serves all three cases.
struct Client {
    std::string name;
    std::string down, up, many;
    pid_t server; // the server it talks to
};

// The series are keyed by Client::name. seconds gets an entry for every round, failed or not, so
// the same index means the same round for each client, which ratios depends on. The two share
// series leave failed runs out and can be shorter.
struct Timings {
    std::map<std::string, std::vector<double>> seconds;     // -1: failed
    std::map<std::string, std::vector<double>> serverShare; // server CPU over the run's time
    std::map<std::string, std::vector<double>> clientShare; // the client's likewise
};

// CPU seconds of this process's finished children (and theirs).
double childrenCpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    // The total only grows while the process lives, so timeRounds takes the difference between two
    // readings. For example, 1.5 s of user time and 0.25 s of system time give 1.75.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the clients rounds times in rotated order (after one warm-up each), with the
// CPU time the server spent on each run.
Timings timeRounds(const std::vector<Client>& clients, int rounds, const std::string Client::*what,
                   const std::function<void()>& before)
{
    Timings t;
    // The warm-up goes through before() as well, so it starts from the same state as the measured
    // runs; its time is thrown away.
    for (const auto& c : clients) {
        before();
        bench::CommandSeconds(c.*what);
    }
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < clients.size(); ++i) {
            const Client& c = clients[(i + size_t(r)) % clients.size()];
            // The clean-up comes before the server meter and the client reading are set up, so its
            // work is not counted in either share.
            before();
            bench::ProcessTreeCpuMeter server(c.server);
            const double client0 = childrenCpuSeconds();
            const double s = bench::CommandSeconds(c.*what);
            const double cpu = server.Seconds();
            t.seconds[c.name].push_back(s);
            if (s > 0) {
                // The share can exceed 1 when several cores work at once: 3 CPU seconds in a run
                // of 2 s give 1.5. Failed runs are left out because their s is no usable divisor.
                t.serverShare[c.name].push_back(cpu / s);
                t.clientShare[c.name].push_back((childrenCpuSeconds() - client0) / s);
            }
        }
    }
    return t;
}

// ours / peer per round, as rates (peer seconds / our seconds); failed rounds left out.
std::vector<double> ratios(const std::vector<double>& ours, const std::vector<double>& peer)
{
    std::vector<double> r;
    // Entries are paired by index, that is by round. Ours {2, -1, 4} against the peer's {3, 3, 4}
    // gives {1.5, 1}: the middle round drops out because one side failed. An empty series on
    // either side gives an empty result.
    for (size_t i = 0; i < ours.size() && i < peer.size(); ++i)
        if (ours[i] > 0 && peer[i] > 0)
            r.push_back(peer[i] / ours[i]);
    return r;
}

std::vector<double> rates(const std::vector<double>& seconds, double mb)
{
    std::vector<double> r;
    for (double s : seconds)
        if (s > 0)
            r.push_back(mb / s);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const long mib = argc > 1 ? std::atol(argv[1]) : 1024;
    // atoi returns 0 for text that is not a number, so the lower bound of 1 also covers a mistyped
    // argument.
    const int rounds = std::max(argc > 2 ? std::atoi(argv[2]) : 5, 1);
    const int small = argc > 3 ? std::max(std::atoi(argv[3]), 1) : 200;
    // The fourth argument picks one server kind by its KindName; without it both are run.
    const char* only = argc > 4 ? argv[4] : nullptr;
    if (!bench::Have("curl") || !bench::Have("lftp")) {
        std::fprintf(stderr, "curl and lftp are needed: QF_WITH_PEERS=1 ./tools/install-deps\n");
        return 2;
    }
    std::string why;
    const TlsTestCerts* certs = TlsTestCerts::Get(&why);
    if (!certs) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    const fs::path shm = bench::ScratchFolder("qf-tls-transfer-bench");
    // Clears what an interrupted earlier run may have left, so the folder starts empty.
    fs::remove_all(shm);
    fs::create_directories(shm);
    {
        // The enclosing block closes the stream, so the whole file has been written out before it
        // is copied to the servers.
        std::ofstream out(shm / "src.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 31 + 7);
        for (long i = 0; i < mib; ++i)
            out.write(block.data(), long(block.size()));
    }
    // Sizes are given in MiB but rates in units of 1e6 bytes: 1024 MiB is 1073.7 MB, so a run of 2
    // s counts as about 537 MB/s.
    const double mb = double(mib) * 1024 * 1024 / 1e6;
    const std::string ca = certs->caFile();

    std::printf("file: %ld MiB, %d rounds, %d small files; passive; MB/s and ratios as median (min-max);\n"
                "ratios ours/peer within each round (higher is better); \"TLS/plain\" is ours over TLS against\n"
                "ours in plain text on a second server of the same kind\n",
                mib, rounds, small);
    for (auto kind : {RealFtpServer::Vsftpd, RealFtpServer::PureFtpd}) {
        if (only && std::string(only) != RealFtpServer::KindName(kind))
            continue;
        // Only o goes through TlsServerOptions. plainOptions keeps its defaults apart from the
        // files root, which makes the second server the plain-text yardstick.
        RealFtpServer::Options o, plainOptions;
        o.filesRoot = plainOptions.filesRoot = bench::ServerFilesRoot();
        if (!TlsServerOptions(kind, *certs, TlsServerSetup(), o, &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            continue;
        }
        auto server = RealFtpServer::Start(kind, &why, o);
        auto plain = RealFtpServer::Start(kind, &why, plainOptions);
        if (!server || !plain) {
            std::fprintf(stderr, "%s: %s\n", RealFtpServer::KindName(kind), why.c_str());
            continue;
        }
        for (RealFtpServer* s : {server.get(), plain.get()}) {
            fs::copy_file(shm / "src.bin", fs::path(s->homeDir()) / "big.bin");
            // Sizes and contents vary from file to file: f0 has 2000 bytes of 'a', f27 has 2027
            // bytes of 'b'. Both servers get identical sets, so the TLS and plain runs move the
            // same data.
            for (int i = 0; i < small; ++i)
                s->writeHomeFile("s/f" + std::to_string(i), std::string(size_t(2000 + i), char('a' + i % 26)));
            s->adoptHomeFiles();
        }
        if (server->password() != plain->password())
            ::setenv("QF_BENCH_PLAIN_PW", plain->password().c_str(), 1);
        ::setenv("QF_BENCH_PW", server->password().c_str(), 1);
        ::setenv("LFTP_PASSWORD", server->password().c_str(), 1);
        const fs::path netrc = shm / "netrc";
        bench::WriteNetrc(netrc, server->user(), server->password());
        const std::string port = std::to_string(server->port());
        const std::string url = "ftp://127.0.0.1:" + port + "/";
        const std::string out = (shm / "out.bin").string();
        const std::string src = (shm / "src.bin").string();
        const fs::path many = shm / "many";

        const std::string qf = std::string(QF_TOOL_PATH) + " --passive --tls required --ca-file " + ca +
                               " --password-env QF_BENCH_PW --port " + port + " " + server->user() + "@127.0.0.1 ";
        const std::string qfPlain = std::string(QF_TOOL_PATH) + " --passive --password-env QF_BENCH_PLAIN_PW --port " +
                                    std::to_string(plain->port()) + " " + plain->user() + "@127.0.0.1 ";
        const std::string curl = "curl -s --ssl-reqd --cacert " + ca + " --netrc-file " + netrc.string() + " ";
        const std::string lftp = "lftp --env-password -u " + server->user() + " -p " + port +
                                 " -e 'set ftp:passive-mode on; set ftp:ssl-force true; set ftp:ssl-protect-data true;"
                                 " set ssl:ca-file " +
                                 ca + "; set net:max-retries 1; set xfer:clobber on; ";
        // Each client fetches all small files within a single command. For two files, ours becomes
        // "get s/f0 <many>/f0 -- get s/f1 <many>/f1", curl gets a list of URL and -o pairs, and
        // lftp changes folder on both sides so that mget needs only bare names.
        std::string qfMany, curlMany = curl, lftpMany = lftp + "lcd " + many.string() + "; cd s; mget";
        for (int i = 0; i < small; ++i) {
            const std::string f = "f" + std::to_string(i);
            qfMany += (i ? " -- get s/" : "get s/") + f + " " + (many / f).string();
            curlMany += " " + url + "s/" + f + " -o " + (many / f).string();
            lftpMany += " " + f;
        }
        lftpMany += "; quit' 127.0.0.1";
        // The names are the keys under which the table below looks up its series, so a renamed
        // entry would leave its column without values. The plain client carries the pid of the
        // plain server, so that its CPU share is measured on the server it really uses.
        const std::vector<Client> clients = {
            {"quenfall", qf + "get big.bin " + out, qf + "put " + src + " up.bin", qf + qfMany, server->pid()},
            {"plain", qfPlain + "get big.bin " + out, qfPlain + "put " + src + " up.bin", qfPlain + qfMany,
             plain->pid()},
            {"curl", curl + "-o " + out + " " + url + "big.bin", curl + "-T " + src + " " + url + "up.bin", curlMany,
             server->pid()},
            {"lftp", lftp + "get big.bin -o " + out + "; quit' 127.0.0.1",
             lftp + "put " + src + " -o up.bin; quit' 127.0.0.1", lftpMany, server->pid()},
        };

        if (std::getenv("QF_BENCH_HOLD")) {
            // For profiling by hand: the commands, with the servers held until input ends.
            for (const auto& c : clients)
                std::printf("%s:\n  %s\n  %s\n", c.name.c_str(), c.down.c_str(), c.up.c_str());
            std::printf("QF_BENCH_PW=%s QF_BENCH_PLAIN_PW=%s; servers held until standard input ends\n",
                        server->password().c_str(), plain->password().c_str());
            // Output to a pipe or file is buffered, so the commands have to be pushed out before
            // the loop below blocks on input.
            std::fflush(stdout);
            while (std::getchar() != EOF) {}
        }
        // What we negotiate, from our own report.
        const std::string report = output(qf + "pwd");
        std::string cipher = "?";
        const size_t at = report.find("TLS 1.");
        // The text is cut at the end of its line. If no newline follows, the length passed is
        // larger than what remains, and substr stops at the end of the string. A report without
        // "TLS 1." leaves the question mark in place.
        if (at != std::string::npos)
            cipher = report.substr(at, report.find('\n', at) - at);
        std::printf("\n%s: %s\n", RealFtpServer::KindName(kind), cipher.c_str());
        std::printf("%-9s %-17s %-17s %-17s %-17s %-15s %-15s %-15s\n", "case", "quenfall TLS", "quenfall plain",
                    "curl", "lftp", "vs curl", "vs lftp", "TLS/plain");

        // timeRounds calls this before every run. Uploads then always create a new file on either
        // server, and the many folder exists but is empty when the small files arrive.
        const auto clean = [&] {
            for (RealFtpServer* s : {server.get(), plain.get()})
                fs::remove(fs::path(s->homeDir()) / "up.bin");
            fs::remove_all(many);
            fs::create_directories(many);
        };
        // what selects the command in Client, and mb the unit of the row: above 0 the row shows
        // MB/s, while 0, as for the small files, makes show print plain seconds.
        struct Case {
            const char* name;
            std::string Client::*what;
            double mb;
        };
        for (const Case& k :
             {Case{"get", &Client::down, mb}, Case{"put", &Client::up, mb}, Case{"small", &Client::many, 0}}) {
            Timings timings = timeRounds(clients, rounds, k.what, clean);
            auto& t = timings.seconds;
            const auto show = [&](const std::string& name) {
                if (k.mb > 0)
                    return bench::Spread(rates(t[name], k.mb), 0) + " MB/s";
                std::vector<double> s;
                for (double x : t[name])
                    if (x > 0)
                        s.push_back(x);
                return bench::Spread(s, 2) + " s";
            };
            // The last column divides plain seconds by TLS seconds: 1 s in plain text against 1.25
            // s over TLS gives 0.8, so a value below 1 is the cost of TLS.
            std::printf("%-9s %-17s %-17s %-17s %-17s %-15s %-15s %-15s\n", k.name, show("quenfall").c_str(),
                        show("plain").c_str(), show("curl").c_str(), show("lftp").c_str(),
                        bench::Spread(ratios(t["quenfall"], t["curl"]), 2).c_str(),
                        bench::Spread(ratios(t["quenfall"], t["lftp"]), 2).c_str(),
                        bench::Spread(ratios(t["quenfall"], t["plain"]), 2).c_str());
            // 1 or more: the server was busy all the time (vsftpd passes TLS data between
            // two processes of a session), so it, not the client, set the pace.
            for (const auto& [who, share] :
                 {std::pair{"server", &timings.serverShare}, std::pair{"client", &timings.clientShare}})
                std::printf("%-9s %s CPU over the run's time: %s TLS, %s plain, %s curl, %s lftp\n", "", who,
                            bench::Spread((*share)["quenfall"], 2).c_str(), bench::Spread((*share)["plain"], 2).c_str(),
                            bench::Spread((*share)["curl"], 2).c_str(), bench::Spread((*share)["lftp"], 2).c_str());
            std::fflush(stdout);
        }
    }
    fs::remove_all(shm);
    return 0;
}

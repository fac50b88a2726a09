// The SFTP cases of transfer_bench: quenfall-ftp against OpenSSH's sftp (batch mode) and
// curl's sftp://, one download and one upload of the same file, against the tests' sshd,
// interleaved as the FTP cases are. Every client logs in with the same key.
#pragma once

#include "RealSshServer.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Starts one sshd, copies the source file into its home folder and builds a download and an upload
// command for each client. The caller's run function times them; the seconds become MB/s per
// client and ratios per round, which the caller's spread function formats into one table row per
// direction. The caller must have written src.bin into shm beforehand, and mb must be that file's
// size in units of 1e6 bytes, because every rate is mb divided by seconds.
struct SftpClient {
    const char* name;
    std::string down, up;
};

// run(command) gives the seconds or <= 0; spread formats a series; returns false when
// the server cannot start.
inline bool RunSftpCases(const std::filesystem::path& shm, double mb, int rounds, bool haveSftp, bool haveCurl,
                         const std::function<double(const std::string&)>& run,
                         const std::function<std::string(std::vector<double>, int)>& spread)
{
    namespace fs = std::filesystem;
    std::string why;
    auto server = RealSshServer::Start(&why, RealSshServer::Options());
    if (!server) {
        std::fprintf(stderr, "sshd: %s\n", why.c_str());
        return false;
    }
    const fs::path home = server->homeDir();
    // Without copy options this throws if big.bin already exists, so the home folder must not hold
    // one yet.
    fs::copy_file(shm / "src.bin", home / "big.bin");
    server->adoptHomeFiles();
    const fs::path known = shm / "known_hosts";
    // The unnamed stream closes at the end of the statement, so the file is complete before a
    // client reads it. The two batch files below are written the same way.
    std::ofstream(known) << server->knownHostsLine();
    const std::string port = std::to_string(server->port());
    const std::string key = server->clientKey();
    const std::string out = (shm / "out.bin").string();
    const std::string src = (shm / "src.bin").string();
    const std::string remoteBig = (home / "big.bin").string();
    const std::string remoteUp = (home / "up.bin").string();

    const std::string qf = std::string(QF_TOOL_PATH) + " --known-hosts " + known.string() + " --identity " + key +
                           " sftp://" + server->user() + "@127.0.0.1:" + port + " ";
    const fs::path getBatch = shm / "get.batch", putBatch = shm / "put.batch";
    std::ofstream(getBatch) << "get " << remoteBig << " " << out << "\n";
    std::ofstream(putBatch) << "put " << src << " " << remoteUp << "\n";
    // The options keep sftp from prompting and from offering keys held by an agent, so it logs in
    // with the key given by -i.
    const std::string sftp = "sftp -q -o BatchMode=yes -o UserKnownHostsFile=" + known.string() +
                             " -o IdentitiesOnly=yes -o IdentityAgent=none -i " + key + " -P " + port + " ";
    const std::string target = server->user() + "@127.0.0.1";
    // The colon with nothing after it gives curl an empty password; with a bare user name it would
    // stop and ask for one.
    const std::string curl = "curl -s -k --key " + key + " --pubkey " + key + ".pub -u " + server->user() + ": ";
    const std::string url = "sftp://127.0.0.1:" + port;
    std::vector<SftpClient> clients = {
        {"quenfall", qf + "get big.bin " + out + " </dev/null", qf + "put " + src + " up.bin </dev/null"}};
    if (haveSftp)
        clients.push_back({"openssh", sftp + "-b " + getBatch.string() + " " + target,
                           sftp + "-b " + putBatch.string() + " " + target});
    if (haveCurl)
        clients.push_back(
            {"curl", curl + "-o " + out + " " + url + remoteBig, curl + "-T " + src + " " + url + remoteUp});

    std::printf("\n%-9s %-8s %-16s %-16s %-16s %-17s %-17s\n", "sftp", "direction", "quenfall", "openssh", "curl",
                "vs openssh", "vs curl");
    for (bool download : {true, false}) {
        const auto once = [&](const SftpClient& c) {
            if (!download)
                fs::remove(home / "up.bin");
            return run(download ? c.down : c.up);
        };
        for (const auto& c : clients) // warm-up
            once(c);
        std::map<std::string, std::vector<double>> rates;
        std::vector<double> vsSsh, vsCurl;
        for (int r = 0; r < rounds; ++r) {
            std::map<std::string, double> round;
            for (size_t i = 0; i < clients.size(); ++i) {
                // The start moves on by one each round: with three clients, round 1 runs them as
                // 1, 2, 0.
                const SftpClient& c = clients[(i + size_t(r)) % clients.size()];
                const double s = once(c);
                if (s > 0) {
                    rates[c.name].push_back(mb / s);
                    round[c.name] = mb / s;
                }
            }
            // A ratio needs both clients to have succeeded in this same round. For mb = 100, ours
            // in 2 s and the peer's in 4 s are 50 and 25 MB/s, which gives 2.
            if (round.count("quenfall") && round.count("openssh"))
                vsSsh.push_back(round["quenfall"] / round["openssh"]);
            if (round.count("quenfall") && round.count("curl"))
                vsCurl.push_back(round["quenfall"] / round["curl"]);
        }
        // For a client that was not run, the lookup in rates creates an empty series, so spread
        // has to accept one.
        std::printf("%-9s %-8s %-16s %-16s %-16s %-17s %-17s\n", "sshd", download ? "download" : "upload",
                    spread(rates["quenfall"], 0).c_str(), spread(rates["openssh"], 0).c_str(),
                    spread(rates["curl"], 0).c_str(), spread(vsSsh, 2).c_str(), spread(vsCurl, 2).c_str());
        std::fflush(stdout);
    }
    return true;
}

} // namespace bench

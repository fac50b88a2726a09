// OpenSSH's sshd from Debian, started for one test on 127.0.0.1 with its own configuration,
// host key, client keys and password, and stopped (with every process it forked) when the
// object goes away.
//
//   QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());   // RealSshServerGTest.h
//   connect to server->host(), server->port() as server->user() with server->password(),
//   or with the key server->clientKey(); SFTP starts in server->homeDir().
//
// Needs root (sshd, its PAM service, the session account "quenfall-ftptest" made by
// tools/install-deps). Logins are checked by PAM against a password file of this run only,
// so the account itself keeps no password. SFTP is sshd's internal-sftp, run as the account.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qf_test {
class PortBlock;
class ServerProcess;
} // namespace qf_test

class RealSshServer {
public:
    struct Options {
        bool publicKey = true;
        bool password = true;
        bool keyboardInteractive = false;
        bool sftp = true;                     // false: no SFTP subsystem at all
        std::vector<std::string> extraConfig; // more sshd_config lines
        std::chrono::milliseconds startTimeout{10000};
    };

    // nullptr with the reason on failure; *cannotRunHere tells a missing prerequisite.
    static std::unique_ptr<RealSshServer> Start(std::string* whyNot, const Options& options,
                                                bool* cannotRunHere = nullptr);
    ~RealSshServer();
    RealSshServer(const RealSshServer&) = delete;
    RealSshServer& operator=(const RealSshServer&) = delete;

    std::string host() const { return "127.0.0.1"; }
    uint16_t port() const;
    std::string user() const { return user_; }
    std::string password() const { return password_; }
    // The SFTP start folder, owned by the session account.
    std::string homeDir() const { return homeDir_; }
    // Private key files of the client side (the tests' process owns them).
    std::string clientKey() const { return baseDir_ + "/client/id_ed25519"; }
    std::string encryptedClientKey() const { return baseDir_ + "/client/id_encrypted"; }
    std::string keyPassphrase() const { return passphrase_; }
    // A key the server does not accept.
    std::string strangerKey() const { return baseDir_ + "/client/id_stranger"; }
    // The server's key as a known_hosts line ("[127.0.0.1]:PORT ssh-ed25519 AAAA...").
    std::string knownHostsLine() const;
    // The same host with another key of the same type, as after a changed server key.
    std::string otherKnownHostsLine() const;
    // "SHA256:..." of the server's key, as ssh-keygen -l prints it.
    std::string hostKeyFingerprint() const;
    std::string baseDir() const { return baseDir_; }

    bool writeHomeFile(const std::string& relativePath, std::string_view bytes);
    bool makeHomeDir(const std::string& relativePath);
    bool adoptHomeFiles();
    uid_t sessionUid() const { return sessionUid_; }

    // Sends sig to the per-connection processes (SIGSTOP: the server goes silent);
    // returns how many got it.
    int signalConnections(int sig);
    // Kills them: every open session drops at once.
    int dropConnections() { return signalConnections(9); }
    bool running() const;
    std::string logTail(size_t maxBytes = 4000) const;
    void stop();

private:
    RealSshServer() = default;
    std::string user_, password_, passphrase_, baseDir_, homeDir_, logPath_, pamService_;
    uid_t sessionUid_ = 0;
    gid_t sessionGid_ = 0;
    std::unique_ptr<qf_test::PortBlock> ports_;
    std::unique_ptr<qf_test::ServerProcess> process_;
};

// A real FTP server from Debian, started for one test on 127.0.0.1 and stopped (with
// every process it forked) when the object goes away, also when the test fails.
//
//   std::string why;
//   auto server = RealFtpServer::Start(RealFtpServer::PureFtpd, &why);
//   if (!server) GTEST_SKIP() << why;      // or use QF_START_REAL_FTP_SERVER from RealFtpServerGTest.h
//   connect to server->host(), server->port(); log in as server->user() / server->password();
//   files live in server->homeDir() (the session's "/").
//
// Each start gets a fresh home folder, a random password, its own control port and a
// passive range from a block no other test process holds. As root, vsftpd and pure-ftpd
// (and pyftpdlib, when the account exists) run sessions as the unprivileged account
// "quenfall-ftptest", so file permissions apply as they would for a real user; write test
// files with writeHomeFile/makeHomeDir, or call adoptHomeFiles() after writing them
// yourself, so the server may change them.
//
// Start it from the thread that runs the test (or one that outlives the server): the
// server is killed when the thread that started it ends, so a crashed test leaves none.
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

class RealFtpServer {
public:
    enum Kind { PyFtpdLib, Vsftpd, PureFtpd };

    struct Options {
        std::string user = "qftest";
        uint16_t passivePortCount = 32;   // passive ports after the control port, 1..63
        unsigned maxListEntries = 200000; // pure-ftpd caps listings (Debian's default: 10,000)
        unsigned maxListDepth = 8;
        bool utf8Names = true;                // vsftpd: utf8_filesystem (adds UTF8 to FEAT)
        std::vector<std::string> extraArgs;   // pure-ftpd: more command-line options
        std::vector<std::string> extraConfig; // vsftpd: more vsftpd.conf lines ("name=value")
        std::vector<std::string> extraEnv;    // "NAME=value" for the server process
        std::string filesRoot;                // where its folder goes (default: $TMPDIR, else /tmp)
        std::chrono::milliseconds startTimeout{10000};
    };

    // Starts the server and waits until it accepts connections. On failure returns
    // nullptr with the reason in *whyNot; *cannotRunHere (if given) tells a missing
    // prerequisite (not root, package or account missing) from a server that failed.
    static std::unique_ptr<RealFtpServer> Start(Kind kind, std::string* whyNot);
    static std::unique_ptr<RealFtpServer> Start(Kind kind, std::string* whyNot, const Options& options,
                                                bool* cannotRunHere = nullptr);
    // True when QF_REQUIRE_REAL_SERVERS=1: a server that cannot run is then a failure, not a skip.
    static bool Required();
    static const char* KindName(Kind kind);
    static std::vector<Kind> AllKinds();
    // Where the unpacked pure-ftpd lives: $QF_PUREFTPD_DIR, else <source>/build/third/pure-ftpd.
    static std::string PureFtpdDir();

    ~RealFtpServer();
    RealFtpServer(const RealFtpServer&) = delete;
    RealFtpServer& operator=(const RealFtpServer&) = delete;

    Kind kind() const { return kind_; }
    std::string host() const { return "127.0.0.1"; }
    uint16_t port() const;
    uint16_t passivePortMin() const;
    uint16_t passivePortMax() const;
    std::string user() const { return user_; }
    std::string password() const { return password_; }
    std::string homeDir() const { return homeDir_; }
    pid_t pid() const;
    bool running() const;
    // The server's own output, for failure messages.
    std::string logTail(size_t maxBytes = 4000) const;

    // Ends the server and every process of its group; idempotent, the destructor calls it.
    void stop();

    // Test files in the home folder, owned by the account the sessions run as.
    // relativePath uses '/' and may not leave the home folder; parents are created.
    bool writeHomeFile(const std::string& relativePath, std::string_view bytes);
    bool makeHomeDir(const std::string& relativePath);
    // Hands everything under the home folder to the session account.
    bool adoptHomeFiles();
    // The uid the server's sessions run as (this process's own when nothing is mapped).
    uid_t sessionUid() const { return sessionUid_; }
    gid_t sessionGid() const { return sessionGid_; }

private:
    RealFtpServer() = default;
    bool StartPyFtpdLib(const Options& o, std::string* whyNot, bool* cannot);
    bool StartVsftpd(const Options& o, std::string* whyNot, bool* cannot);
    bool StartPureFtpd(const Options& o, std::string* whyNot, bool* cannot);
    std::string HomePath(const std::string& relativePath) const;

    Kind kind_ = PyFtpdLib;
    std::string user_, password_, baseDir_, homeDir_, logPath_, pamService_;
    uid_t sessionUid_ = 0;
    gid_t sessionGid_ = 0;
    std::unique_ptr<qf_test::PortBlock> ports_;
    std::unique_ptr<qf_test::ServerProcess> process_;
};

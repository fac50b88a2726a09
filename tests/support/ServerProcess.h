// Plumbing behind RealFtpServer: reserved ports, a server process in its own process
// group, temporary folders and password hashes. Test code uses RealFtpServer instead.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qf_test {

// A control port and the passive range right after it, all below 32768 so client
// ephemeral ports never land on them. Held with a file lock, so parallel test
// processes never get the same block; the kernel drops the lock if a process dies.
class PortBlock {
public:
    static constexpr uint16_t kMaxPassivePorts = 63;
    static std::unique_ptr<PortBlock> Reserve(uint16_t passiveCount, std::string* whyNot);
    ~PortBlock();
    PortBlock(const PortBlock&) = delete;
    PortBlock& operator=(const PortBlock&) = delete;

    uint16_t control = 0;
    uint16_t passiveMin = 0;
    uint16_t passiveMax = 0;

private:
    PortBlock() = default;
    int lockFd_ = -1;
};

// The account a privileged server maps test sessions onto (made by tools/install-deps).
struct SessionAccount {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    static constexpr const char* kName = "quenfall-ftptest";
    static std::optional<SessionAccount> Find();
};

struct LaunchSpec {
    std::vector<std::string> argv;     // argv[0] is the program's full path
    std::vector<std::string> extraEnv; // "NAME=value", added to this process's environment
    std::string logPath;               // stdout and stderr go here
    std::string workDir;
    std::optional<SessionAccount> runAs; // drop to this account before exec (needs root)
};

// One server process, leader of its own process group. Stop() ends it and everything
// it forked, also processes that left the group. The server also dies with the thread
// that spawned it (PR_SET_PDEATHSIG), so a killed test leaves no server behind.
class ServerProcess {
public:
    static std::unique_ptr<ServerProcess> Spawn(const LaunchSpec& launch, std::string* whyNot);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Polls 127.0.0.1:port until it accepts; false when the process exits or time runs out.
    bool WaitAccepting(uint16_t port, std::chrono::milliseconds limit, std::string* whyNot);
    bool Running() const;
    void Stop();
    pid_t Pid() const { return pid_; }

private:
    ServerProcess(pid_t pid, std::string marker) : pid_(pid), marker_(std::move(marker)) {}
    pid_t pid_ = -1;
    // "QF_FTP_SERVER_ID=..." in the environment of the server and all it forks: vsftpd
    // puts each connection in a session of its own, out of reach of the group signal.
    std::string marker_;
    bool reaped_ = false;
};

// Runs a helper program to completion; returns its exit status or -1.
int RunAndWait(const LaunchSpec& launch);

bool IsRoot();
bool PortAccepts(uint16_t port);
std::string RandomToken(size_t length);
std::string Sha512Crypt(const std::string& password);
// mkdtemp under root (default $TMPDIR, else /tmp) with this process's id in the name;
// "" on failure.
std::string MakeTempDir(const std::string& prefix, const std::string& root = {});
// Removes temporary folders (prefix-PID-*) under root (default as MakeTempDir's) left by
// test processes that no longer exist.
void SweepStaleTempDirs(const std::string& prefix, const std::string& root = {});
bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode);

// Where the test servers' PAM service files go, named PREFIX-PID-N.
constexpr const char* kPamDir = "/etc/pam.d";
// The path of a PAM module in the usual library folders; "" when it is not installed.
std::string FindPamModule(const char* file);
// Removes the service files (prefix then PID) of test processes that are gone (a test
// killed before its destructor ran).
void SweepStalePamServices(const char* prefix);
std::string ReadTail(const std::string& path, size_t maxBytes);
bool ChownTree(const std::string& path, uid_t uid, gid_t gid);

} // namespace qf_test

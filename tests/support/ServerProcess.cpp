#include "ServerProcess.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace qf_test {
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kFirstPort = 20000;
constexpr uint16_t kLastPort = 32767; // the kernel's ephemeral range starts at 32768 here

std::string TempRoot()
{
    const char* t = std::getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

// Binds without listening and closes again, so the answer holds only for that moment; the block
// lock is what keeps other callers of Reserve away afterwards.
bool CanBind(uint16_t port)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    // Servers set SO_REUSEADDR too, so a port in TIME_WAIT is usable for them.
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

bool ExitedWithoutReaping(pid_t pid)
{
    // WNOWAIT leaves an exited child as a zombie, so its pid and group id cannot be reused yet.
    // When the child is still running, WNOHANG succeeds with si_pid 0. ECHILD means there is no
    // such child left to wait for, which counts as exited.
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

// Everything the child needs, built before fork: after it only async-signal-safe calls.
struct PreparedExec {
    // argv and envp point into these strings, so both stores must be complete before the pointers
    // are taken: a growing vector would move its strings.
    std::vector<std::string> argStore, envStore;
    std::vector<char*> argv, envp;
    explicit PreparedExec(const LaunchSpec& launch) : argStore(launch.argv)
    {
        auto overridden = [&launch](const std::string& entry) {
            // The '=' stays in the name, so an extra "PATH=/x" replaces "PATH=/bin" but leaves
            // "PATHS=1" alone.
            std::string name = entry.substr(0, entry.find('=') + 1);
            for (const auto& x : launch.extraEnv)
                if (x.rfind(name, 0) == 0)
                    return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!overridden(*e))
                envStore.emplace_back(*e);
        envStore.insert(envStore.end(), launch.extraEnv.begin(), launch.extraEnv.end());
        for (auto& s : argStore)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : envStore)
            envp.push_back(s.data());
        envp.push_back(nullptr);
    }
};

// Setup failures exit with 126 and a failed exec with 127. _exit skips the exit handlers and stdio
// buffers copied from the test process.
[[noreturn]] void ExecChild(const LaunchSpec& launch, PreparedExec& px, pid_t parent, bool ownGroup)
{
    if (ownGroup)
        setpgid(0, 0);
    // Opened before the account changes, so the runAs account needs no access to the log path.
    // O_APPEND keeps earlier output and lets several processes write to one log.
    int log = open(launch.logPath.empty() ? "/dev/null" : launch.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (log < 0 || in < 0)
        _exit(126);
    dup2(in, 0);
    dup2(log, 1);
    dup2(log, 2);
    // Covers the two descriptors just duplicated and whatever the test had open, which the server
    // would otherwise hold open for its whole life.
    close_range(3, ~0U, 0);
    if (!launch.workDir.empty() && chdir(launch.workDir.c_str()) != 0)
        _exit(126);
    if (launch.runAs) {
        // The order matters: after setuid to an ordinary account the process may no longer change
        // its groups.
        if (setgroups(0, nullptr) != 0 || setgid(launch.runAs->gid) != 0 || setuid(launch.runAs->uid) != 0)
            _exit(126);
    }
    // After any credential change, which clears it: the server dies with the test process.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come; a changed parent id
    // reveals that.
    if (getppid() != parent)
        _exit(126);
    execve(px.argv[0], px.argv.data(), px.envp.data());
    _exit(127);
}

// Live processes whose environment holds this exact entry (zombies have none).
std::vector<pid_t> MarkedProcesses(const std::string& marker)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // An environ file that cannot be read yields no entries, so that process is passed over.
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        std::string var;
        while (std::getline(in, var, '\0')) {
            if (var == marker) {
                found.push_back(static_cast<pid_t>(std::stol(name)));
                break;
            }
        }
    }
    return found;
}

} // namespace

std::unique_ptr<PortBlock> PortBlock::Reserve(uint16_t passiveCount, std::string* whyNot)
{
    // Blocks have one fixed size whatever the caller asks, so locks of different callers
    // always cover the same ports.
    constexpr unsigned span = kMaxPassivePorts + 1u;
    // 12768 ports in spans of 64 give 199 blocks; the last one covers 32672 to 32735.
    constexpr unsigned blocks = (kLastPort - kFirstPort + 1u) / span;
    if (passiveCount == 0 || passiveCount > kMaxPassivePorts) {
        if (whyNot)
            *whyNot = "passive port count must be 1.." + std::to_string(kMaxPassivePorts);
        return nullptr;
    }
    std::string dir = TempRoot() + "/quenfall-ftp-ports-" + std::to_string(getuid());
    // The result is ignored because the folder usually exists already; if it is unusable, each
    // open below fails and the search ends with nullptr.
    mkdir(dir.c_str(), 0700);
    std::random_device rd;
    // A random start keeps parallel processes from contending for the same blocks, while the
    // wrap-around still tries each block once.
    unsigned start = rd() % blocks;
    for (unsigned i = 0; i < blocks; ++i) {
        unsigned b = (start + i) % blocks;
        std::string lockPath = dir + "/block-" + std::to_string(b);
        int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        uint16_t first = static_cast<uint16_t>(kFirstPort + b * span);
        bool free = true;
        // Both ends count: with first 20000 and 32 passive ports this tests 20000 to 20032, 33
        // ports in all.
        for (unsigned p = first; p <= first + passiveCount && free; ++p)
            free = CanBind(static_cast<uint16_t>(p));
        if (!free) {
            close(fd);
            continue;
        }
        std::unique_ptr<PortBlock> block(new PortBlock);
        // From here the block owns the descriptor, and with it the lock.
        block->lockFd_ = fd;
        block->control = first;
        block->passiveMin = static_cast<uint16_t>(first + 1);
        block->passiveMax = static_cast<uint16_t>(first + passiveCount);
        return block;
    }
    if (whyNot)
        *whyNot = "no free block of ports between 20000 and 32767 on 127.0.0.1";
    return nullptr;
}

PortBlock::~PortBlock()
{
    // Closing drops the lock but leaves the file. Deleting it could let two processes lock
    // different files under the same path.
    if (lockFd_ >= 0)
        close(lockFd_);
}

std::optional<SessionAccount> SessionAccount::Find()
{
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (getpwnam_r(kName, &pw, buf.data(), buf.size(), &found) != 0 || !found)
        return std::nullopt;
    // The strings in pw point into buf, which ends with this call, so just the numeric ids are
    // taken from it.
    return SessionAccount{kName, pw.pw_uid, pw.pw_gid};
}

// Success means only that the fork worked. A child that fails in setup or exec shows up later as
// an early exit in WaitAccepting.
std::unique_ptr<ServerProcess> ServerProcess::Spawn(const LaunchSpec& launch, std::string* whyNot)
{
    if (launch.argv.empty() || access(launch.argv[0].c_str(), X_OK) != 0) {
        if (whyNot)
            *whyNot = "cannot run " + (launch.argv.empty() ? std::string("(nothing)") : launch.argv[0]);
        return nullptr;
    }
    std::string marker = "QF_FTP_SERVER_ID=" + std::to_string(getpid()) + "-" + RandomToken(16);
    LaunchSpec marked = launch;
    marked.extraEnv.push_back(marker);
    PreparedExec px(marked);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        if (whyNot)
            *whyNot = std::string("fork failed: ") + std::strerror(errno);
        return nullptr;
    }
    if (pid == 0)
        ExecChild(marked, px, parent, true);
    // Set the group from both sides so a kill right after Spawn already reaches it.
    setpgid(pid, pid);
    return std::unique_ptr<ServerProcess>(new ServerProcess(pid, marker));
}

ServerProcess::~ServerProcess() { Stop(); }

// reaped_ is tested first because a reaped pid may since have been given to another child.
bool ServerProcess::Running() const { return !reaped_ && !ExitedWithoutReaping(pid_); }

bool ServerProcess::WaitAccepting(uint16_t port, std::chrono::milliseconds limit, std::string* whyNot)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (!Running()) {
            if (whyNot)
                *whyNot = "the server exited before it accepted connections";
            return false;
        }
        if (PortAccepts(port))
            return true;
        // Checked after a connection attempt, so even a limit of zero gets one try.
        if (std::chrono::steady_clock::now() >= deadline) {
            if (whyNot)
                *whyNot = "the server did not accept connections on port " + std::to_string(port) + " within " +
                          std::to_string(limit.count()) + " ms";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ServerProcess::Stop()
{
    // After reaping, the number could name a stranger's process group, so a second call must send
    // nothing.
    if (reaped_ || pid_ <= 0)
        return;
    kill(-pid_, SIGTERM);
    for (pid_t p : MarkedProcesses(marker_))
        kill(p, SIGTERM);
    // The three seconds of grace depend on the leader alone; other processes still alive when it
    // exits are killed below.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!ExitedWithoutReaping(pid_) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leader is a zombie or still running, so its id still names this group: end
    // whatever is left before reaping it, and wait (bounded) until the stragglers are gone
    // so their connections are closed when Stop returns.
    kill(-pid_, SIGKILL);
    // Scans afresh each round to catch processes forked since the last one. 200 rounds with 10 ms
    // pauses wait about two seconds, plus scanning time.
    for (int round = 0; round < 200; ++round) {
        std::vector<pid_t> left = MarkedProcesses(marker_);
        if (left.empty())
            break;
        for (pid_t p : left)
            kill(p, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    reaped_ = true;
}

// The child stays in the caller's process group and gets no marker. Death by signal gives -1,
// while 126 or 127 may come from ExecChild rather than the program.
int RunAndWait(const LaunchSpec& launch)
{
    if (launch.argv.empty() || access(launch.argv[0].c_str(), X_OK) != 0)
        return -1;
    PreparedExec px(launch);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        ExecChild(launch, px, parent, false);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsRoot() { return geteuid() == 0; }

// A completed TCP handshake is enough; no greeting is read, and the server sees a connection that
// closes at once.
bool PortAccepts(uint16_t port)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

std::string RandomToken(size_t length)
{
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    while (out.size() < length) {
        unsigned char b[64];
        ssize_t n = getrandom(b, sizeof b, 0);
        for (ssize_t i = 0; i < n && out.size() < length; ++i) {
            // 4 * 56 is 224, so bytes 0 to 223 map to each of the 56 characters four times and 224
            // to 255 are discarded.
            if (b[i] < 4 * 56)
                out += kChars[b[i] % 56]; // drop the tail so every character is as likely
        }
    }
    return out;
}

std::string Sha512Crypt(const std::string& password)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // The null random bytes make libcrypt draw the salt itself, so hashing the same password twice
    // gives different strings.
    if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt))
        return "";
    crypt_data data{};
    const char* hash = crypt_r(password.c_str(), salt, &data);
    // libcrypt may report failure as a string starting with '*' instead of a null pointer.
    if (!hash || hash[0] != '$')
        return "";
    return hash;
}

std::string MakeTempDir(const std::string& prefix, const std::string& root)
{
    std::string tmpl = (root.empty() ? TempRoot() : root) + "/" + prefix + "-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        return "";
    return tmpl;
}

void SweepStaleTempDirs(const std::string& prefix, const std::string& root)
{
    std::error_code ec;
    const std::string lead = prefix + "-";
    for (const auto& entry : fs::directory_iterator(root.empty() ? TempRoot() : root, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(lead, 0) != 0 || !entry.is_directory(ec))
            continue;
        std::string rest = name.substr(lead.size());
        size_t dash = rest.find('-');
        if (dash == std::string::npos)
            continue;
        pid_t owner = static_cast<pid_t>(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
        struct stat st {};
        if (owner <= 0 || lstat(entry.path().c_str(), &st) != 0 || st.st_uid != geteuid())
            continue;
        if (kill(owner, 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
}

std::string FindPamModule(const char* file)
{
    for (const char* dir :
         {"/lib/x86_64-linux-gnu/security", "/usr/lib/x86_64-linux-gnu/security", "/lib/aarch64-linux-gnu/security",
          "/usr/lib/aarch64-linux-gnu/security", "/lib/security", "/usr/lib/security"}) {
        std::string p = std::string(dir) + "/" + file;
        if (access(p.c_str(), R_OK) == 0)
            return p;
    }
    return "";
}

void SweepStalePamServices(const char* prefix)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kPamDir, ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        pid_t owner = static_cast<pid_t>(std::strtol(name.c_str() + std::strlen(prefix), nullptr, 10));
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH)
            fs::remove(entry.path(), ec);
    }
}

bool WriteFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // open applies the umask and ignores mode for an existing file; this sets the exact bits in
    // both cases.
    fchmod(fd, mode);
    return close(fd) == 0;
}

std::string ReadTail(const std::string& path, size_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "";
    std::ostringstream all;
    all << in.rdbuf();
    std::string s = all.str();
    return s.size() > maxBytes ? s.substr(s.size() - maxBytes) : s;
}

bool ChownTree(const std::string& path, uid_t uid, gid_t gid)
{
    // lchown changes a symbolic link itself, never its target, so links cannot carry the change
    // outside the tree.
    bool ok = lchown(path.c_str(), uid, gid) == 0;
    std::error_code ec;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ok;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // lchown stands before "&& ok" so that one failure is remembered without skipping the
        // remaining entries.
        ok = lchown(it->path().c_str(), uid, gid) == 0 && ok;
    }
    return ok && !ec;
}

} // namespace qf_test

/*
 * Runs a private sshd for one test, keeping its keys, password file, configuration and log in one
 * temporary folder. Start checks the prerequisites, fills that folder, adds a PAM service under
 * /etc/pam.d, then launches sshd and waits for its port. Each resource is recorded in the object
 * as it is made, so a Start that gives up halfway is cleaned up by the same stop() that ends a
 * normal run. Key paths and known_hosts lines are built from baseDir_, so fetch them before
 * stop(), which clears it.
 */
#include "RealSshServer.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ServerProcess.h"

using namespace qf_test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTempPrefix = "quenfall-sshd";
// Also the name sshd runs under: it takes its PAM service name from its program name.
constexpr const char* kPamPrefix = "quenfall-sshtest-";
constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";

// Both out pointers may be null. Once Start holds its object, returning through here also destroys
// it, and the destructor undoes what was set up so far.
std::unique_ptr<RealSshServer> Fail(std::string* whyNot, bool* cannot, bool cannotRunHere, const std::string& reason)
{
    if (whyNot)
        *whyNot = reason;
    if (cannot)
        *cannot = cannotRunHere;
    return nullptr;
}

// A file that cannot be opened reads as an empty string. Streaming to the end matters for /proc,
// whose files report a size of 0.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Passing -N keeps ssh-keygen from prompting; an empty passphrase leaves the private key
// unencrypted. The public half lands beside it as file + ".pub".
bool Keygen(const std::string& file, const std::string& passphrase, const std::string& logPath)
{
    LaunchSpec k;
    k.argv = {kKeygen, "-q", "-t", "ed25519", "-N", passphrase, "-C", "quenfall-test", "-f", file};
    k.logPath = logPath;
    return RunAndWait(k) == 0;
}

// The key's type and base64 ("ssh-ed25519 AAAA...") without the comment.
std::string PublicKeyOf(const std::string& pubFile)
{
    std::istringstream in(ReadAll(pubFile));
    std::string type, blob;
    in >> type >> blob;
    return type + " " + blob;
}

// Parent pid of a process from /proc, or -1.
pid_t ParentOf(pid_t pid)
{
    std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    // The second field is the program name in parentheses, which may itself hold spaces or ')'. In
    // "42 (a) b) S 7" only the last ')' ends it; skipping two characters leaves "S 7", so the
    // parent is 7.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream in(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = -1;
    in >> state >> ppid;
    return ppid;
}

} // namespace

std::unique_ptr<RealSshServer> RealSshServer::Start(std::string* whyNot, const Options& o, bool* cannot)
{
    if (cannot)
        *cannot = false;
    if (!IsRoot())
        return Fail(whyNot, cannot, true, "sshd: needs root (its own PAM service and the session account)");
    if (access(kSshd, X_OK) != 0 || access(kKeygen, X_OK) != 0)
        return Fail(whyNot, cannot, true, "sshd: openssh-server or ssh-keygen missing (run tools/install-deps)");
    if (FindPamModule("pam_pwdfile.so").empty())
        return Fail(whyNot, cannot, true, "sshd: pam_pwdfile.so is missing (libpam-pwdfile; run tools/install-deps)");
    auto account = SessionAccount::Find();
    if (!account)
        return Fail(whyNot, cannot, true,
                    std::string("sshd: account ") + SessionAccount::kName + " missing (run tools/install-deps)");

    std::unique_ptr<RealSshServer> s(new RealSshServer);
    s->user_ = account->name;
    s->sessionUid_ = account->uid;
    s->sessionGid_ = account->gid;
    s->password_ = RandomToken(24);
    s->passphrase_ = RandomToken(16);
    std::string why;
    s->ports_ = PortBlock::Reserve(1, &why);
    if (!s->ports_)
        return Fail(whyNot, cannot, false, "sshd: no free port: " + why);

    SweepStaleTempDirs(kTempPrefix);
    SweepStalePamServices(kPamPrefix);
    s->baseDir_ = MakeTempDir(kTempPrefix);
    if (s->baseDir_.empty())
        return Fail(whyNot, cannot, false, "sshd: cannot make a temporary folder");
    const std::string& base = s->baseDir_;
    // The account reads authorized_keys and works in home: it must get through the folder.
    chmod(base.c_str(), 0755);
    s->homeDir_ = base + "/home";
    s->logPath_ = base + "/sshd.log";
    mkdir(s->homeDir_.c_str(), 0755);
    // Kept outside home, so that ChownTree does not give the client's private keys to the session
    // account.
    mkdir((base + "/client").c_str(), 0700);
    if (!ChownTree(s->homeDir_, s->sessionUid_, s->sessionGid_))
        return Fail(whyNot, cannot, false, "sshd: cannot hand the home folder to the session account");
    // The result is ignored because the folder often exists already; sshd refuses to start without
    // it.
    mkdir("/run/sshd", 0755); // sshd's privilege separation folder

    const std::string keygenLog = base + "/keygen.log";
    if (!Keygen(base + "/host_key", "", keygenLog) || !Keygen(base + "/other_host_key", "", keygenLog) ||
        !Keygen(s->clientKey(), "", keygenLog) || !Keygen(s->encryptedClientKey(), s->passphrase_, keygenLog) ||
        !Keygen(s->strangerKey(), "", keygenLog))
        return Fail(whyNot, cannot, false, "sshd: ssh-keygen failed: " + ReadTail(keygenLog, 2000));
    // The stranger key is left out, which is why the server turns it down. Each .pub file ends
    // with a newline, so joining them gives one key per line.
    const std::string authorized = ReadAll(s->clientKey() + ".pub") + ReadAll(s->encryptedClientKey() + ".pub");
    if (!WriteFile(base + "/authorized_keys", authorized, 0644))
        return Fail(whyNot, cannot, false, "sshd: cannot write authorized_keys");
    if (!WriteFile(base + "/passwd", s->user_ + ":" + Sha512Crypt(s->password_) + "\n", 0600))
        return Fail(whyNot, cannot, false, "sshd: cannot write the password file");

    // Process id plus counter keeps names apart between test processes and between servers in one
    // process: pid 812 gives quenfall-sshtest-812-0, then quenfall-sshtest-812-1.
    static std::atomic<int> serial{0};
    const std::string service = kPamPrefix + std::to_string(getpid()) + "-" + std::to_string(serial++);
    const std::string pam = "# A Quenfall test's sshd, for one run; removed when the test ends.\n"
                            "auth required pam_pwdfile.so pwdfile=" +
                            base +
                            "/passwd\n"
                            "account required pam_permit.so\n"
                            "session required pam_permit.so\n"
                            "password required pam_deny.so\n";
    if (!WriteFile(std::string(kPamDir) + "/" + service, pam, 0644))
        return Fail(whyNot, cannot, false, "sshd: cannot write its PAM service file into /etc/pam.d");
    // The link below must carry exactly this name, or sshd would look up another PAM service.
    // stop() deletes the file named here.
    s->pamService_ = service;
    // sshd must be started by an absolute path; the link gives it the service's name.
    const std::string program = base + "/" + service;
    std::error_code ec;
    fs::create_symlink(kSshd, program, ec);
    if (ec)
        return Fail(whyNot, cannot, false, "sshd: cannot link the program: " + ec.message());

    auto yesNo = [](bool b) { return std::string(b ? "yes" : "no"); };
    // StrictModes no keeps sshd from rejecting authorized_keys over the owner or mode of the file
    // and the folders above it. The raised MaxAuthTries lets a client offer many keys and
    // passwords on one connection.
    std::string config = "# A Quenfall test's sshd.\n"
                         "ListenAddress 127.0.0.1\n"
                         "HostKey " +
                         base + "/host_key\nPidFile " + base +
                         "/sshd.pid\n"
                         "UsePAM yes\n"
                         "AuthorizedKeysFile " +
                         base +
                         "/authorized_keys\n"
                         "StrictModes no\n"
                         "PermitRootLogin no\n"
                         "AllowUsers " +
                         s->user_ + "\nPubkeyAuthentication " + yesNo(o.publicKey) + "\nPasswordAuthentication " +
                         yesNo(o.password) + "\nKbdInteractiveAuthentication " + yesNo(o.keyboardInteractive) +
                         "\nMaxAuthTries 20\nMaxStartups 50\nLoginGraceTime 60\n"
                         "X11Forwarding no\nAllowTcpForwarding no\nPrintMotd no\n";
    // The umask 022 turns a file created with 0666 into 0644; -d sets the start folder.
    if (o.sftp)
        config += "Subsystem sftp internal-sftp -u 022 -d " + s->homeDir_ + "\n";
    // sshd keeps the first value it reads for most keywords, so an extra "MaxAuthTries 3" does not
    // replace the 20 above. Coming last lets a Match block be added without swallowing the lines
    // above.
    for (const auto& line : o.extraConfig)
        config += line + "\n";
    if (!WriteFile(base + "/sshd_config", config, 0644))
        return Fail(whyNot, cannot, false, "sshd: cannot write sshd_config");

    LaunchSpec launch;
    // With -D sshd stays in the foreground, so the spawned process is the listener itself, as
    // signalConnections() assumes. -e sends its log to stderr.
    launch.argv = {program, "-D", "-e", "-f", base + "/sshd_config", "-p", std::to_string(s->ports_->control)};
    launch.logPath = s->logPath_;
    launch.workDir = base;
    s->process_ = ServerProcess::Spawn(launch, &why);
    if (!s->process_)
        return Fail(whyNot, cannot, false, "sshd: " + why);
    // The log tail is read while building the message, before returning destroys the object and
    // its folder.
    if (!s->process_->WaitAccepting(s->ports_->control, o.startTimeout, &why))
        return Fail(whyNot, cannot, false, "sshd did not start: " + why + "\n" + s->logTail());
    return s;
}

RealSshServer::~RealSshServer() { stop(); }

uint16_t RealSshServer::port() const { return ports_ ? ports_->control : 0; }

// known_hosts writes a host on a non-standard port as [host]:port.
std::string RealSshServer::knownHostsLine() const
{
    return "[127.0.0.1]:" + std::to_string(port()) + " " + PublicKeyOf(baseDir_ + "/host_key.pub") + "\n";
}

std::string RealSshServer::otherKnownHostsLine() const
{
    // This key is generated but never named in sshd_config, so a client trusting this line sees a
    // mismatch.
    return "[127.0.0.1]:" + std::to_string(port()) + " " + PublicKeyOf(baseDir_ + "/other_host_key.pub") + "\n";
}

// ssh-keygen prints "256 SHA256:... comment (ED25519)", and the second word is returned. An empty
// string means it failed.
std::string RealSshServer::hostKeyFingerprint() const
{
    LaunchSpec k;
    k.argv = {kKeygen, "-l", "-E", "sha256", "-f", baseDir_ + "/host_key.pub"};
    k.logPath = baseDir_ + "/fingerprint.txt";
    if (RunAndWait(k) != 0)
        return "";
    std::istringstream in(ReadAll(k.logPath));
    std::string bits, fingerprint;
    in >> bits >> fingerprint;
    return fingerprint;
}

bool RealSshServer::writeHomeFile(const std::string& relativePath, std::string_view bytes)
{
    // An absolute path must be refused because fs::path's '/' operator would drop homeDir_ and use
    // it alone. The ".." test matches anywhere, so a name like "a..b" is refused too.
    if (relativePath.empty() || relativePath.front() == '/' || relativePath.find("..") != std::string::npos)
        return false;
    const fs::path path = fs::path(homeDir_) / relativePath;
    std::error_code ec;
    // The error is not checked here, since a missing parent folder makes the write below fail.
    fs::create_directories(path.parent_path(), ec);
    if (!WriteFile(path.string(), std::string(bytes), 0644))
        return false;
    return adoptHomeFiles();
}

bool RealSshServer::makeHomeDir(const std::string& relativePath)
{
    if (relativePath.empty() || relativePath.front() == '/' || relativePath.find("..") != std::string::npos)
        return false;
    std::error_code ec;
    fs::create_directories(fs::path(homeDir_) / relativePath, ec);
    // Checks ec rather than the return value, which is false when the folder already exists.
    return !ec && adoptHomeFiles();
}

bool RealSshServer::adoptHomeFiles() { return ChownTree(homeDir_, sessionUid_, sessionGid_); }

// Collects all descendants before signalling any: killing a parent first would give its children a
// new parent and hide them from the search. The listener is left out, so it can still take new
// connections.
int RealSshServer::signalConnections(int sig)
{
    if (!process_ || !process_->Running())
        return 0;
    const pid_t listener = process_->Pid();
    // Every descendant of the listener serves a connection.
    std::vector<pid_t> victims;
    bool grew = true;
    // Repeats until a pass finds nothing new, as a child may be listed before its parent. With
    // listener 100, session 105 and its child 103, the first pass adds only 105, the second adds
    // 103, and the third ends the loop.
    while (grew) {
        grew = false;
        DIR* proc = opendir("/proc");
        if (!proc)
            break;
        while (dirent* e = readdir(proc)) {
            // Names that are not numbers, such as "self", give 0 and are skipped.
            const pid_t pid = static_cast<pid_t>(std::strtol(e->d_name, nullptr, 10));
            if (pid <= 0 || pid == listener)
                continue;
            // A process that ended since the listing gives -1, which matches no parent.
            const pid_t parent = ParentOf(pid);
            bool child = parent == listener;
            for (pid_t v : victims)
                child = child || parent == v;
            bool known = false;
            for (pid_t v : victims)
                known = known || v == pid;
            if (child && !known) {
                victims.push_back(pid);
                grew = true;
            }
        }
        closedir(proc);
    }
    for (pid_t v : victims)
        kill(v, sig);
    return int(victims.size());
}

bool RealSshServer::running() const { return process_ && process_->Running(); }

std::string RealSshServer::logTail(size_t maxBytes) const { return ReadTail(logPath_, maxBytes); }

// The order matters: sshd ends before its files are removed, and the port is given back last, when
// nothing listens on it. Each field is emptied once handled, so a second call does nothing.
void RealSshServer::stop()
{
    if (process_)
        process_->Stop();
    process_.reset();
    std::error_code ec;
    if (!pamService_.empty())
        fs::remove(std::string(kPamDir) + "/" + pamService_, ec);
    pamService_.clear();
    if (!baseDir_.empty())
        fs::remove_all(baseDir_, ec);
    baseDir_.clear();
    ports_.reset();
}

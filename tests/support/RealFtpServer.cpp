#include "RealFtpServer.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ServerProcess.h"

using namespace qf_test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTempPrefix = "quenfall-ftp";
// Used both to name a run's PAM service and to sweep up stale ones, so the two must keep the same
// prefix.
constexpr const char* kPamPrefix = "quenfall-ftptest-";

// Returns false so that a starter can report and leave in one statement. Both pointers may be
// null. cannotRunHere is true when the machine lacks something, such as a package, root or the
// account, and false when a start that should have worked went wrong.
bool Fail(std::string* whyNot, bool* cannot, bool cannotRunHere, const std::string& reason)
{
    if (whyNot)
        *whyNot = reason;
    if (cannot)
        *cannot = cannotRunHere;
    return false;
}

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

} // namespace

std::unique_ptr<RealFtpServer> RealFtpServer::Start(Kind kind, std::string* whyNot)
{
    return Start(kind, whyNot, Options());
}

std::unique_ptr<RealFtpServer> RealFtpServer::Start(Kind kind, std::string* whyNot, const Options& o,
                                                    bool* cannotRunHere)
{
    // Cleared first, so the caller does not read a leftover value after a successful start.
    if (cannotRunHere)
        *cannotRunHere = false;
    // Owned from here on, so every early return below runs the destructor, which takes away
    // whatever had been made by then.
    std::unique_ptr<RealFtpServer> s(new RealFtpServer);
    s->kind_ = kind;
    s->user_ = o.user;
    s->password_ = RandomToken(24);
    // Our own ids are the default. A starter replaces them when its sessions run as another
    // account, and adoptHomeFiles later compares against them.
    s->sessionUid_ = geteuid();
    s->sessionGid_ = getegid();

    SweepStaleTempDirs(kTempPrefix, o.filesRoot);
    std::string why;
    // Reserved before the starters run, because each of them writes the control port and the
    // passive range into its server's settings.
    s->ports_ = PortBlock::Reserve(o.passivePortCount, &why);
    if (!s->ports_) {
        Fail(whyNot, cannotRunHere, false, why);
        return nullptr;
    }
    s->baseDir_ = MakeTempDir(kTempPrefix, o.filesRoot);
    // Others may pass through (a server that dropped privileges must reach its home) but not list.
    if (s->baseDir_.empty() || chmod(s->baseDir_.c_str(), 0711) != 0 ||
        mkdir((s->baseDir_ + "/home").c_str(), 0755) != 0) {
        Fail(whyNot, cannotRunHere, false, "cannot make a temporary folder: " + std::string(std::strerror(errno)));
        return nullptr;
    }
    s->homeDir_ = s->baseDir_ + "/home";
    s->logPath_ = s->baseDir_ + "/server.log";

    bool started = false;
    switch (kind) {
    case PyFtpdLib:
        started = s->StartPyFtpdLib(o, whyNot, cannotRunHere);
        break;
    case Vsftpd:
        started = s->StartVsftpd(o, whyNot, cannotRunHere);
        break;
    case PureFtpd:
        started = s->StartPureFtpd(o, whyNot, cannotRunHere);
        break;
    }
    // The starter has already filled in the reason through Fail.
    if (!started)
        return nullptr;
    // Spawning only says that a process exists; clients can connect once the control port accepts.
    // The log is quoted into the reason now because it lies in the folder that goes away with the
    // object on return.
    if (!s->process_->WaitAccepting(s->ports_->control, o.startTimeout, &why)) {
        Fail(whyNot, cannotRunHere, false, std::string(KindName(kind)) + ": " + why + "; its output:\n" + s->logTail());
        return nullptr;
    }
    return s;
}

bool RealFtpServer::StartPyFtpdLib(const Options& o, std::string* whyNot, bool* cannot)
{
    const std::string python = "/usr/bin/python3"; // Debian's, which sees python3-pyftpdlib
    if (!Executable(python) || access("/usr/lib/python3/dist-packages/pyftpdlib/__init__.py", R_OK) != 0)
        return Fail(whyNot, cannot, true, "pyftpdlib: python3-pyftpdlib is not installed (run tools/install-deps)");
    // A copy beside the home, so a server running as the session account can read it.
    std::string script = baseDir_ + "/pyftpd_server.py";
    std::error_code ec;
    fs::copy_file(QF_TEST_SUPPORT_DIR "/pyftpd_server.py", script, ec);
    if (ec || chmod(script.c_str(), 0644) != 0)
        return Fail(whyNot, cannot, false, "pyftpdlib: cannot copy its script: " + ec.message());

    LaunchSpec launch;
    // Without root the server runs as the account of the tests, and the ids set in Start stay as
    // they are.
    if (IsRoot()) {
        // Without the account it runs as root, where permission checks never refuse anything.
        if (auto account = SessionAccount::Find()) {
            launch.runAs = account;
            sessionUid_ = account->uid;
            sessionGid_ = account->gid;
            // The home folder was made by root, so the session account could not write to it
            // without this.
            if (!ChownTree(homeDir_, sessionUid_, sessionGid_))
                return Fail(whyNot, cannot, false, "pyftpdlib: cannot hand the home folder to the session account");
        }
    }
    launch.argv = {python, script};
    // The script gets its settings through the environment, with the same ports that the test asks
    // for through port() and the passive range.
    launch.extraEnv = {"QF_FTP_USER=" + user_,
                       "QF_FTP_PASSWORD=" + password_,
                       "QF_FTP_HOME=" + homeDir_,
                       "QF_FTP_PORT=" + std::to_string(ports_->control),
                       "QF_FTP_PASV_MIN=" + std::to_string(ports_->passiveMin),
                       "QF_FTP_PASV_MAX=" + std::to_string(ports_->passiveMax),
                       "PYTHONUTF8=1",
                       "PYTHONDONTWRITEBYTECODE=1",
                       "LC_ALL=C.UTF-8"};
    launch.extraEnv.insert(launch.extraEnv.end(), o.extraEnv.begin(), o.extraEnv.end());
    launch.logPath = logPath_;
    launch.workDir = baseDir_;
    std::string why;
    process_ = ServerProcess::Spawn(launch, &why);
    return process_ ? true : Fail(whyNot, cannot, false, "pyftpdlib: " + why);
}

bool RealFtpServer::StartVsftpd(const Options& o, std::string* whyNot, bool* cannot)
{
    const std::string vsftpd = "/usr/sbin/vsftpd";
    if (!Executable(vsftpd))
        return Fail(whyNot, cannot, true, "vsftpd: /usr/sbin/vsftpd is not installed (run tools/install-deps)");
    // This and the checks after it come before any file is written or any service swept, and each
    // reports that the server cannot run here instead of a failed start.
    if (!IsRoot())
        return Fail(whyNot, cannot, true,
                    "vsftpd: needs root for its logins (PAM service and switching to the session account); "
                    "these tests run as uid " +
                        std::to_string(geteuid()));
    auto account = SessionAccount::Find();
    if (!account)
        return Fail(whyNot, cannot, true,
                    std::string("vsftpd: account ") + SessionAccount::kName + " is missing (run tools/install-deps)");
    std::string pwdfileModule = FindPamModule("pam_pwdfile.so");
    if (pwdfileModule.empty())
        return Fail(whyNot, cannot, true, "vsftpd: pam_pwdfile.so is missing (libpam-pwdfile; run tools/install-deps)");
    sessionUid_ = account->uid;
    sessionGid_ = account->gid;

    // Logins are virtual users checked against a password file of this run only, through a
    // PAM service of this run only, and mapped onto the session account (guest_enable).
    SweepStalePamServices(kPamPrefix);
    static std::atomic<unsigned> serial{0};
    // The process id keeps test programs running side by side apart, and the serial keeps servers
    // within one program apart: process 4711 gets names ending in 4711-0, then 4711-1. The serial
    // is atomic so that starts on several threads do not share a number.
    std::string service = kPamPrefix + std::to_string(getpid()) + "-" + std::to_string(serial++);
    std::string users = baseDir_ + "/users";
    // Only the auth step decides: it checks the name and password against this run's users file.
    // The account and session steps let everyone through who passed it.
    std::string pam = "# A Quenfall test's vsftpd, for one run; removed when the test ends.\n"
                      "auth required " +
                      pwdfileModule + " pwdfile=" + users +
                      " nodelay\n"
                      "account required pam_permit.so\n"
                      "session required pam_permit.so\n";
    std::string emptyDir = baseDir_ + "/empty";
    std::string conf = baseDir_ + "/vsftpd.conf";
    // background=NO keeps vsftpd in the process that is spawned below, so that pid() and stop()
    // reach the server itself. The guest account named here is the one the home folder is handed
    // to.
    std::string confText = "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                           "listen_port=" +
                           std::to_string(ports_->control) +
                           "\n"
                           "background=NO\n"
                           "anonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
                           "guest_enable=YES\nguest_username=" +
                           account->name +
                           "\nvirtual_use_local_privs=YES\n"
                           "local_root=" +
                           homeDir_ +
                           "\nchroot_local_user=YES\nallow_writeable_chroot=YES\n"
                           "secure_chroot_dir=" +
                           emptyDir +
                           "\n"
                           "pam_service_name=" +
                           service +
                           "\nuserlist_enable=NO\n"
                           "delay_failed_login=0\n"
                           "pasv_enable=YES\npasv_min_port=" +
                           std::to_string(ports_->passiveMin) +
                           "\n"
                           "pasv_max_port=" +
                           std::to_string(ports_->passiveMax) +
                           "\n"
                           "connect_from_port_20=NO\nseccomp_sandbox=NO\nxferlog_enable=NO\n"
                           "utf8_filesystem=" +
                           std::string(o.utf8Names ? "YES" : "NO") + "\n";
    for (const auto& line : o.extraConfig)
        confText += line + "\n";

    // Only this hash goes into the users file, not the password itself.
    const std::string hash = Sha512Crypt(password_);
    if (hash.empty())
        return Fail(whyNot, cannot, false, "vsftpd: libcrypt made no sha512-crypt hash");
    // The steps run from left to right and the first failure skips the rest. The empty folder must
    // exist because the configuration names it as secure_chroot_dir.
    if (!WriteFile(users, user_ + ":" + hash + "\n", 0600) || mkdir(emptyDir.c_str(), 0755) != 0 ||
        !WriteFile(conf, confText, 0600) || !ChownTree(homeDir_, sessionUid_, sessionGid_))
        return Fail(whyNot, cannot, false, "vsftpd: cannot write its files: " + std::string(std::strerror(errno)));
    if (!WriteFile(std::string(kPamDir) + "/" + service, pam, 0644))
        return Fail(whyNot, cannot, false, "vsftpd: cannot write its PAM service file into /etc/pam.d");
    // Noted once the service file is written. It is the one file outside baseDir_, so the
    // destructor needs its name to remove it; an empty name means there is nothing to remove.
    pamService_ = service;

    LaunchSpec launch;
    launch.argv = {vsftpd, conf};
    launch.extraEnv = o.extraEnv;
    launch.logPath = logPath_;
    launch.workDir = baseDir_;
    std::string why;
    process_ = ServerProcess::Spawn(launch, &why);
    return process_ ? true : Fail(whyNot, cannot, false, "vsftpd: " + why);
}

bool RealFtpServer::StartPureFtpd(const Options& o, std::string* whyNot, bool* cannot)
{
    const std::string dir = PureFtpdDir();
    const std::string daemon = dir + "/usr/sbin/pure-ftpd", pw = dir + "/usr/bin/pure-pw";
    if (!Executable(daemon) || !Executable(pw))
        return Fail(whyNot, cannot, true, "pure-ftpd: not unpacked in " + dir + " (run tools/install-deps)");
    // Debian builds it without its non-root mode: started by anyone else it refuses every client.
    if (!IsRoot())
        return Fail(whyNot, cannot, true,
                    "pure-ftpd: Debian's build only runs as root; these tests run as uid " + std::to_string(geteuid()));
    auto account = SessionAccount::Find();
    if (!account)
        return Fail(whyNot, cannot, true,
                    std::string("pure-ftpd: account ") + SessionAccount::kName +
                        " is missing (run tools/install-deps)");
    sessionUid_ = account->uid;
    sessionGid_ = account->gid;

    // A sha512-crypt hash written straight into the passwd file: pure-pw's own argon2id
    // costs seconds per login here. Fields: user:hash:uid:gid:gecos:home/./ then 12 limits.
    std::string passwdFile = baseDir_ + "/pureftpd.passwd", db = baseDir_ + "/pureftpd.pdb";
    const std::string hash = Sha512Crypt(password_);
    if (hash.empty())
        return Fail(whyNot, cannot, false, "pure-ftpd: libcrypt made no sha512-crypt hash");
    // The empty field between the two colons is the gecos, and the twelve bare colons at the end
    // leave every limit unset.
    std::string line = user_ + ":" + hash + ":" + std::to_string(sessionUid_) + ":" + std::to_string(sessionGid_) +
                       "::" + homeDir_ + "/./" + std::string(12, ':') + "\n";
    if (!WriteFile(passwdFile, line, 0600) || !ChownTree(homeDir_, sessionUid_, sessionGid_))
        return Fail(whyNot, cannot, false, "pure-ftpd: cannot write its files: " + std::string(std::strerror(errno)));
    LaunchSpec mkdb;
    mkdb.argv = {pw, "mkdb", db, "-f", passwdFile};
    mkdb.logPath = logPath_;
    // The daemon reads the database, not the text file, so this has to finish before it starts.
    // pure-pw writes its output to the server's log, which is why the log's tail explains a
    // failure here.
    if (RunAndWait(mkdb) != 0)
        return Fail(whyNot, cannot, false, "pure-ftpd: pure-pw mkdb failed:\n" + logTail());

    LaunchSpec launch;
    // There is no -B, so the daemon stays in the foreground as the spawned process. The last two
    // options allow 200 clients in all and 200 per address; both matter, since every test client
    // comes from the same address.
    launch.argv = {daemon,
                   "-S",
                   "127.0.0.1," + std::to_string(ports_->control),
                   "-l",
                   "puredb:" + db,
                   "-E", // no anonymous logins
                   "-A", // every user stays in its home
                   "-H", // no reverse lookups
                   "-p",
                   std::to_string(ports_->passiveMin) + ":" + std::to_string(ports_->passiveMax),
                   "-L",
                   std::to_string(o.maxListEntries) + ":" + std::to_string(o.maxListDepth),
                   "-c",
                   "200",
                   "-C",
                   "200"};
    launch.argv.insert(launch.argv.end(), o.extraArgs.begin(), o.extraArgs.end());
    launch.extraEnv = o.extraEnv;
    launch.logPath = logPath_;
    launch.workDir = baseDir_;
    std::string why;
    process_ = ServerProcess::Spawn(launch, &why);
    return process_ ? true : Fail(whyNot, cannot, false, "pure-ftpd: " + why);
}

RealFtpServer::~RealFtpServer()
{
    // The server goes first, while its files still exist, so it cannot write into a folder that is
    // being removed. Errors of the removals end up in ec, as a destructor must not throw.
    stop();
    std::error_code ec;
    if (!pamService_.empty())
        fs::remove(std::string(kPamDir) + "/" + pamService_, ec);
    if (!baseDir_.empty())
        fs::remove_all(baseDir_, ec);
}

void RealFtpServer::stop()
{
    // There is no process when a start failed before spawning one, and the destructor comes
    // through here in that case too.
    if (process_)
        process_->Stop();
}

bool RealFtpServer::Required()
{
    const char* v = std::getenv("QF_REQUIRE_REAL_SERVERS");
    // Only the exact value 1 counts; unset, empty or a word such as yes means not required.
    return v && std::string(v) == "1";
}

const char* RealFtpServer::KindName(Kind kind)
{
    switch (kind) {
    case PyFtpdLib:
        return "pyftpdlib";
    case Vsftpd:
        return "vsftpd";
    case PureFtpd:
        return "pure-ftpd";
    }
    return "?";
}

std::vector<RealFtpServer::Kind> RealFtpServer::AllKinds() { return {PyFtpdLib, Vsftpd, PureFtpd}; }

std::string RealFtpServer::PureFtpdDir()
{
    const char* env = std::getenv("QF_PUREFTPD_DIR");
    // A variable that is set but empty counts as unset and gives the default folder.
    if (env && *env)
        return env;
    return QF_SOURCE_DIR "/build/third/pure-ftpd";
}

// The port getters need no check for null, because Start hands out no object without a reserved
// block.
uint16_t RealFtpServer::port() const { return ports_->control; }
uint16_t RealFtpServer::passivePortMin() const { return ports_->passiveMin; }
uint16_t RealFtpServer::passivePortMax() const { return ports_->passiveMax; }
// -1 stands for a server whose process was never spawned.
pid_t RealFtpServer::pid() const { return process_ ? process_->Pid() : -1; }
bool RealFtpServer::running() const { return process_ && process_->Running(); }
std::string RealFtpServer::logTail(size_t maxBytes) const { return ReadTail(logPath_, maxBytes); }

// Returns an empty string for a path it refuses, which the callers turn into false. A path such as
// a/b.txt lands below the home folder, while an empty one, /x or a/../b is refused.
std::string RealFtpServer::HomePath(const std::string& relativePath) const
{
    fs::path rel(relativePath);
    if (relativePath.empty() || rel.is_absolute())
        return "";
    // Whole components are compared, so a name that merely contains two dots, such as a..b, is
    // still allowed.
    for (const auto& part : rel)
        if (part == "..")
            return "";
    return homeDir_ + "/" + relativePath;
}

bool RealFtpServer::makeHomeDir(const std::string& relativePath)
{
    std::string path = HomePath(relativePath);
    std::error_code ec;
    if (path.empty())
        return false;
    fs::create_directories(path, ec);
    // The error code decides and not the return value of create_directories, which is false for a
    // folder that already exists.
    return !ec && adoptHomeFiles();
}

bool RealFtpServer::writeHomeFile(const std::string& relativePath, std::string_view bytes)
{
    std::string path = HomePath(relativePath);
    if (path.empty())
        return false;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Ownership is passed on last, when the file and any parent folders made for it are there.
    return !ec && WriteFile(path, std::string(bytes), 0644) && adoptHomeFiles();
}

bool RealFtpServer::adoptHomeFiles()
{
    // With the same ids, what the tests write already belongs to the account the server uses, so
    // there is nothing to change.
    if (sessionUid_ == geteuid() && sessionGid_ == getegid())
        return true;
    // The whole tree is handed over, not just the newest entry, because one call may have made
    // several folders on the way to a file.
    return ChownTree(homeDir_, sessionUid_, sessionGid_);
}

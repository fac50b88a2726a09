// The commands of an SFTP session: the same names and arguments as over FTP, on
// TIdSFTPSession. There are no command lines to send, so raw and site refuse.
#include "SftpCommands.h"

#include "CommandSupport.h"
#include "IdSFTPAddress.h"
#include "IdSFTPSession.h"
#include "ParseCommand.h"
#include "QueueCommands.h"
#include "Terminal.h"

#include <iostream>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

// What the tool's own connection learnt, for the workers of get -r and put -r: they log in
// the same way but never ask.
struct SftpLogin {
    // The fields down to identity are filled before the first connection and only read afterwards.
    // The two containers below the mutex grow while connections are made and are used only under
    // its lock. Handlers and the worker factory hold the struct by shared pointer, so it lives as
    // long as they do.
    TIdSessionLogin login;
    TIdConnectionOptions connection;
    std::string knownHosts;
    std::string identity;
    // Needed because several workers may log in at once while reading the same containers.
    std::mutex mutex;
    std::set<std::string> acceptedKeys;                           // "host:port fingerprint", accepted by the user
    std::vector<std::pair<std::string, std::string>> passphrases; // key file, the passphrase given
};

// Set by QfRunSftp before any command runs. runTree takes it from here, as the common signature of
// the commands has no place for it.
std::shared_ptr<SftpLogin> g_login; // one session per process

// Host and port are part of the entry, so a key accepted for one server does not count for
// another, nor for the same host on a different port.
std::string keyId(const TIdSSHHostKey& key)
{
    return key.Host + ":" + std::to_string(key.Port) + " " + key.Fingerprint;
}

// Used for the tool's own session and for the workers, so that both log in alike. Without an
// identity the session keeps its own IdentityFiles setting; with one, that file replaces the list.
void configure(TIdSFTPSession& s, const SftpLogin& l)
{
    s.Configure(l.login, l.connection);
    s.ReadTimeout = 40000;
    s.KnownHostsFile = l.knownHosts;
    if (!l.identity.empty())
        s.IdentityFiles = {l.identity};
}

// A logged-in session per worker. The user answered for the server's key on the tool's
// own connection; any other unknown key is refused here.
TIdSessionFactory workerSessions(std::shared_ptr<SftpLogin> l)
{
    // Capturing l by value keeps the login data alive for as long as the queue holds the factory.
    return [l]() -> std::unique_ptr<TIdRemoteSession> {
        auto s = std::make_unique<TIdSFTPSession>();
        configure(*s, *l);
        auto refused = std::make_shared<std::string>(); // the handler lives as long as the session
        // A key accepted by the user is answered with "once" even if the user chose to remember
        // it, as that answer was already given to the first session. For any other key the text is
        // kept in refused, so that the error below can name it.
        s->OnUnknownHostKey = [l, refused](const TIdSSHHostKey& key) {
            std::lock_guard<std::mutex> lock(l->mutex);
            if (l->acceptedKeys.count(keyId(key)))
                return TIdHostKeyAnswer::hkAcceptOnce;
            *refused = key.KeyType + " " + key.Fingerprint;
            return TIdHostKeyAnswer::hkCancel;
        };
        // The passphrase that opened a key file on the first connection, once.
        s->OnPassphrase = [l](const std::string& file, bool again, std::string& passphrase) {
            std::lock_guard<std::mutex> lock(l->mutex);
            // Searched from the newest entry, because wrong attempts are stored too: after "wrong"
            // and then "right" for the same file, "right" is found first. When again is set the
            // loop is skipped and the answer is false, so a rejected passphrase is not offered
            // over and over.
            for (auto it = l->passphrases.rbegin(); !again && it != l->passphrases.rend(); ++it) {
                if (it->first == file) {
                    passphrase = it->second;
                    return true;
                }
            }
            return false;
        };
        // Only the refusal of the key is reworded; other exceptions from Connect pass through
        // unchanged.
        try {
            s->Connect();
        } catch (const EIdSSHHostKeyRefused&) {
            throw EIdSSHHostKeyRefused("the server's key " + *refused +
                                       " is not the one accepted on the first connection; refused");
        }
        return s;
    };
}

// Expects args still with the leading "-r" and drops it for QfRunTree. The release handler holds s
// by reference, so s must outlive the call.
int runTree(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args, bool download)
{
    QfTreeSource source;
    source.sessions = workerSessions(g_login);
    // Not the FTP form "user@host:port": a stored batch is resumed over the protocol it was made with.
    source.batchInfo = "sftp://" + o.user + "@" + o.host + ":" + std::to_string(o.port);
    source.currentDir = s.CurrentDir();
    // Leaves the session disconnected when this function returns; the command loop in QfRunSftp
    // connects again before the next command.
    source.release = [&s] { s.Disconnect(true); };
    return QfRunTree(source, o, std::vector<std::string>(args.begin() + 1, args.end()), download);
}

using SftpCommand = int (*)(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args);

int cmdLogin(TIdSFTPSession&, const ToolOptions&, const std::vector<std::string>& args)
{
    return QfArgCount(args, 0, 0, "login") ? 0 : 64;
}

int cmdGet(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "-r")
        return runTree(s, o, args, true);
    if (!QfArgCount(args, 1, 2, "get REMOTE [LOCAL]"))
        return 64;
    // The two flags are opposites: normally the local file is replaced, with --resume it is kept
    // and continued.
    s.Get(args[0], args.size() > 1 ? args[1] : QfBaseName(args[0]), !o.resume, o.resume);
    return 0;
}

int putOrAppend(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args, bool append)
{
    if (!QfArgCount(args, 1, 2, append ? "append LOCAL [REMOTE]" : "put LOCAL [REMOTE]"))
        return 64;
    // The name is settled here because the size of the server's file may be needed before the
    // upload.
    const std::string remote = args.size() > 1 ? args[1] : QfBaseName(args[0]);
    // With --resume an upload continues the server's part of the file.
    const int64_t startPos = !append && o.resume ? s.Size(remote) : -1;
    // startPos is -1 for an append and for a plain put. With --resume and 400 bytes already on the
    // server it is 400; a Size of -1 goes on as a plain put.
    s.Put(args[0], remote, append, startPos);
    return 0;
}

int cmdPut(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "-r")
        return runTree(s, o, args, false);
    return putOrAppend(s, o, args, false);
}

int cmdAppend(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args)
{
    return putOrAppend(s, o, args, true);
}

int cmdSize(TIdSFTPSession& s, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 1, 1, "size REMOTE"))
        return 64;
    // As over FTP, a negative size is printed and gives exit code 1.
    const int64_t size = s.Size(args[0]);
    std::cout << size << "\n";
    return size < 0 ? 1 : 0;
}

int cmdLs(TIdSFTPSession& s, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 0, 1, "ls [FOLDER]"))
        return 64;
    // List is called without a folder, so the session moves into the folder and back again. An
    // empty back means there is nowhere to return to. If the listing throws, the way back is
    // skipped, but the exception also ends the run.
    std::string back;
    if (!args.empty()) {
        back = s.CurrentDir();
        s.ChangeDir(args[0]);
    }
    s.List();
    if (!back.empty())
        s.ChangeDir(back);
    // The server's long forms where it sends them, then the items as over FTP.
    const TIdFTPListItems& items = s.Listing();
    // The last argument puts "SFTP" where the FTP listing prints its detected format, so both
    // outputs have the same layout.
    QfWriteLines(
        size_t(items.Count()), [&items](size_t i) { return items[int(i)].Data.View(); }, "\nSFTP\n");
    QfPrintItems(items, std::cout);
    return 0;
}

// Works like its FTP counterpart: a wrong count returns 64 before call runs, the value of call is
// dropped, and only an exception stops the command from returning 0.
#define QF_SFTP_ONE_ARG_COMMAND(fn, usage, call)                                                                       \
    int fn(TIdSFTPSession& s, const ToolOptions&, const std::vector<std::string>& args)                                \
    {                                                                                                                  \
        if (!QfArgCount(args, 1, 1, usage))                                                                            \
            return 64;                                                                                                 \
        call;                                                                                                          \
        return 0;                                                                                                      \
    }

// A folder set by cmdCd outlasts a reconnect, as QfRunSftp notes the current folder after each
// command.
QF_SFTP_ONE_ARG_COMMAND(cmdRm, "rm REMOTE", s.Delete(args[0]))
QF_SFTP_ONE_ARG_COMMAND(cmdMkdir, "mkdir REMOTE", s.MakeDir(args[0]))
QF_SFTP_ONE_ARG_COMMAND(cmdRmdir, "rmdir REMOTE", s.RemoveDir(args[0]))
QF_SFTP_ONE_ARG_COMMAND(cmdCd, "cd REMOTE", s.ChangeDir(args[0]))

int cmdRename(TIdSFTPSession& s, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 2, 2, "rename OLD NEW"))
        return 64;
    s.Rename(args[0], args[1]);
    return 0;
}

int cmdPwd(TIdSFTPSession& s, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 0, 0, "pwd"))
        return 64;
    std::cout << QfShown(s.CurrentDir(), 1) << "\n";
    return 0;
}

// Shared by the check ahead of connecting and by the table entries, so both give the same text and
// exit code.
int refuseLines()
{
    std::cerr << "quenfall-ftp: raw and site send FTP command lines; an SFTP server has none\n";
    return 64;
}

// Gives raw and site a place in the table, so that QfIsSftpCommand knows the names and they get
// this answer; QfRunSftp refuses them before it would call it.
int cmdNoLines(TIdSFTPSession&, const ToolOptions&, const std::vector<std::string>&) { return refuseLines(); }

struct SftpCommandInfo {
    const char* name;
    SftpCommand run;
};

// Names must be unique: the loop in QfRunSftp does not stop at a match, so a name listed twice
// would run twice.
const std::vector<SftpCommandInfo>& commands()
{
    static const std::vector<SftpCommandInfo> list = {
        {"login", cmdLogin}, {"get", cmdGet}, {"put", cmdPut},      {"append", cmdAppend}, {"ls", cmdLs},
        {"size", cmdSize},   {"rm", cmdRm},   {"mkdir", cmdMkdir},  {"rmdir", cmdRmdir},   {"rename", cmdRename},
        {"cd", cmdCd},       {"pwd", cmdPwd}, {"site", cmdNoLines}, {"raw", cmdNoLines},
    };
    return list;
}

// An unknown server key: asked about on a terminal, refused otherwise.
TIdHostKeyAnswer askHostKey(const TIdSSHHostKey& key)
{
    // The question goes to stderr, so it does not mix with a listing on stdout.
    std::cerr << "The server's key is not in " << key.KnownHostsFile << ":\n  " << key.KeyType << " " << key.Fingerprint
              << "\n";
    // Without this test, piped input meant for something else would be read as the answer.
    if (!::isatty(STDIN_FILENO)) {
        std::cerr << "quenfall-ftp: refusing an unknown host key without a terminal to ask on\n";
        return TIdHostKeyAnswer::hkCancel;
    }
    std::cerr << "Accept it? [y]es and remember, [o]nce, [n]o: " << std::flush;
    std::string answer;
    // At the end of input the answer stays empty and the key is refused. Only the exact lower-case
    // words below accept it, so "Y" refuses as well.
    std::getline(std::cin, answer);
    if (answer == "y" || answer == "yes")
        return TIdHostKeyAnswer::hkAcceptAndRemember;
    if (answer == "o" || answer == "once")
        return TIdHostKeyAnswer::hkAcceptOnce;
    return TIdHostKeyAnswer::hkCancel;
}

} // namespace

bool QfReadSftpTarget(const std::string& target, ToolOptions& opts)
{
    TIdSFTPAddress address;
    std::string why;
    if (!IdParseSFTPAddress(target, address, &why)) {
        std::cerr << "quenfall-ftp: " << target << ": " << why << "\n";
        return false;
    }
    // There is no default user, so an address without one is turned down. opts is written only
    // after both checks, so a failure leaves it unchanged.
    if (address.User.empty()) {
        std::cerr << "quenfall-ftp: expected sftp://USER@HOST[:PORT], got " << target << "\n";
        return false;
    }
    opts.sftp = true;
    opts.user = address.User;
    opts.host = address.Host;
    opts.port = address.Port;
    return true;
}

bool QfIsSftpCommand(const std::string& name)
{
    for (const auto& c : commands())
        if (name == c.name)
            return true;
    return false;
}

// Connects, runs the commands in order and stops at the first non-zero code, which it returns; an
// EIdException gives 1. Each entry of opts.commands must hold at least the command's name, as
// front() is read straight away.
int QfRunSftp(const ToolOptions& opts, const std::string& password)
{
    // Refused before connecting: the session would end there anyway.
    for (const auto& c : opts.commands)
        if (c.front() == "raw" || c.front() == "site")
            return refuseLines();
    auto l = std::make_shared<SftpLogin>();
    l->login.Host = opts.host;
    l->login.Port = opts.port;
    l->login.User = opts.user;
    l->login.Password = password;
    l->connection.ProxyType = opts.proxyType;
    l->knownHosts = opts.knownHosts;
    l->identity = opts.identity;
    // Must be set before the command loop, where get -r and put -r build their workers from it.
    g_login = l;
    TIdSFTPSession s;
    configure(s, *l);
    // The answers are kept for the workers of get -r and put -r and for a reconnect.
    s.OnUnknownHostKey = [l](const TIdSSHHostKey& key) {
        {
            // The lock ends with this block: askHostKey may wait long for the user, and the
            // handler locks the same mutex again below, which would block forever if it were still
            // held.
            std::lock_guard<std::mutex> lock(l->mutex);
            if (l->acceptedKeys.count(keyId(key)))
                return TIdHostKeyAnswer::hkAcceptOnce;
        }
        const TIdHostKeyAnswer answer = askHostKey(key);
        // Both kinds of acceptance are noted, so neither the workers nor a reconnect of this
        // session ask again.
        if (answer != TIdHostKeyAnswer::hkCancel) {
            std::lock_guard<std::mutex> lock(l->mutex);
            l->acceptedKeys.insert(keyId(key));
        }
        return answer;
    };
    s.OnPassphrase = [l](const std::string& file, bool again, std::string& passphrase) {
        // With no terminal to ask on, the key file is passed over instead of reading piped input
        // as a passphrase.
        if (!::isatty(STDIN_FILENO))
            return false;
        if (again)
            std::cerr << "Wrong passphrase.\n";
        passphrase = QfReadPassword(std::cin, "key " + file);
        if (passphrase.empty())
            return false;
        // Stored before it is known whether it opens the key, so wrong attempts stay in the list;
        // the workers search it from the end for this reason.
        std::lock_guard<std::mutex> lock(l->mutex);
        l->passphrases.emplace_back(file, passphrase);
        return true;
    };
    s.OnStatus = [](TIdComponent*, TIdStatus, const std::string& text) { std::cerr << QfShown(text, 2) << "\n"; };
    int rc = 0;
    try {
        s.Connect();
        std::string cwd = s.CurrentDir();
        for (const auto& c : opts.commands) {
            // get -r and put -r let the connection go while the workers run.
            if (!s.Connected()) {
                // A new connection does not know the folder set by earlier commands, so it is set
                // again. After "cd /a" and "get -r x", the next command starts in "/a" as if the
                // connection had never closed.
                s.Connect();
                if (!cwd.empty())
                    s.ChangeDir(cwd);
            }
            // A name that is not in the table matches nothing and leaves rc at 0, so names should
            // be checked with QfIsSftpCommand beforehand.
            for (const auto& info : commands()) {
                if (c.front() == info.name)
                    rc = info.run(s, opts, std::vector<std::string>(c.begin() + 1, c.end()));
            }
            if (rc != 0)
                break;
            // After get -r or put -r there is no session to ask, so cwd keeps the folder noted
            // before it.
            if (s.Connected())
                cwd = s.CurrentDir();
        }
        // The last command may have let the connection go, and then there is nothing to quit.
        if (s.Connected())
            s.Quit();
    } catch (const EIdException& e) {
        QfPrintError(e);
        return 1;
    }
    return rc;
}

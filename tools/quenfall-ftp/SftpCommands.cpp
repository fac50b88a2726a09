// The commands of an SFTP session: the same names and arguments as over FTP, on
// TIdSFTPSession. There are no command lines to send, so raw and site refuse.
#include "SftpCommands.h"

#include "CommandSupport.h"
#include "IdSFTPAddress.h"
#include "IdSFTPSession.h"
#include "ParseCommand.h"
#include "Terminal.h"

#include <iostream>
#include <unistd.h>

namespace {

using SftpCommand = int (*)(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args);

int cmdLogin(TIdSFTPSession&, const ToolOptions&, const std::vector<std::string>& args)
{
    return QfArgCount(args, 0, 0, "login") ? 0 : 64;
}

int cmdGet(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 1, 2, "get REMOTE [LOCAL]"))
        return 64;
    s.Get(args[0], args.size() > 1 ? args[1] : QfBaseName(args[0]), !o.resume, o.resume);
    return 0;
}

int putOrAppend(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args, bool append)
{
    if (!QfArgCount(args, 1, 2, append ? "append LOCAL [REMOTE]" : "put LOCAL [REMOTE]"))
        return 64;
    const std::string remote = args.size() > 1 ? args[1] : QfBaseName(args[0]);
    // With --resume an upload continues the server's part of the file.
    const int64_t startPos = !append && o.resume ? s.Size(remote) : -1;
    s.Put(args[0], remote, append, startPos);
    return 0;
}

int cmdPut(TIdSFTPSession& s, const ToolOptions& o, const std::vector<std::string>& args)
{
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
    const int64_t size = s.Size(args[0]);
    std::cout << size << "\n";
    return size < 0 ? 1 : 0;
}

int cmdLs(TIdSFTPSession& s, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 0, 1, "ls [FOLDER]"))
        return 64;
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
    QfWriteLines(
        size_t(items.Count()), [&items](size_t i) { return items[int(i)].Data.View(); }, "\nSFTP\n");
    QfPrintItems(items, std::cout);
    return 0;
}

#define QF_SFTP_ONE_ARG_COMMAND(fn, usage, call)                                                                       \
    int fn(TIdSFTPSession& s, const ToolOptions&, const std::vector<std::string>& args)                                \
    {                                                                                                                  \
        if (!QfArgCount(args, 1, 1, usage))                                                                            \
            return 64;                                                                                                 \
        call;                                                                                                          \
        return 0;                                                                                                      \
    }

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

int refuseLines()
{
    std::cerr << "quenfall-ftp: raw and site send FTP command lines; an SFTP server has none\n";
    return 64;
}

int cmdNoLines(TIdSFTPSession&, const ToolOptions&, const std::vector<std::string>&) { return refuseLines(); }

struct SftpCommandInfo {
    const char* name;
    SftpCommand run;
};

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
    std::cerr << "The server's key is not in " << key.KnownHostsFile << ":\n  " << key.KeyType << " " << key.Fingerprint
              << "\n";
    if (!::isatty(STDIN_FILENO)) {
        std::cerr << "quenfall-ftp: refusing an unknown host key without a terminal to ask on\n";
        return TIdHostKeyAnswer::hkCancel;
    }
    std::cerr << "Accept it? [y]es and remember, [o]nce, [n]o: " << std::flush;
    std::string answer;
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

int QfRunSftp(const ToolOptions& opts, const std::string& password)
{
    // Refused before connecting: the session would end there anyway.
    for (const auto& c : opts.commands)
        if (c.front() == "raw" || c.front() == "site")
            return refuseLines();
    TIdSFTPSession s;
    TIdSessionLogin login;
    login.Host = opts.host;
    login.Port = opts.port;
    login.User = opts.user;
    login.Password = password;
    TIdConnectionOptions connection;
    connection.ProxyType = opts.proxyType;
    s.Configure(login, connection);
    s.ReadTimeout = 40000;
    s.KnownHostsFile = opts.knownHosts;
    if (!opts.identity.empty())
        s.IdentityFiles = {opts.identity};
    s.OnUnknownHostKey = askHostKey;
    s.OnPassphrase = [](const std::string& file, bool again, std::string& passphrase) {
        if (!::isatty(STDIN_FILENO))
            return false;
        if (again)
            std::cerr << "Wrong passphrase.\n";
        passphrase = QfReadPassword(std::cin, "key " + file);
        return !passphrase.empty();
    };
    s.OnStatus = [](TIdComponent*, TIdStatus, const std::string& text) { std::cerr << QfShown(text, 2) << "\n"; };
    int rc = 0;
    try {
        s.Connect();
        for (const auto& c : opts.commands) {
            for (const auto& info : commands()) {
                if (c.front() == info.name)
                    rc = info.run(s, opts, std::vector<std::string>(c.begin() + 1, c.end()));
            }
            if (rc != 0)
                break;
        }
        s.Quit();
    } catch (const EIdException& e) {
        QfPrintError(e);
        return 1;
    }
    return rc;
}

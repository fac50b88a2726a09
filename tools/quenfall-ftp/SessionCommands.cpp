// The commands that run inside one logged-in session.
#include "Session.h"

#include "CommandSupport.h"
#include "ParseCommand.h"
#include "Progress.h"
#include "QueueCommands.h"
#include "Terminal.h"

#include <iostream>
#include <unistd.h>

namespace {

int cmdLogin(TIdFTP&, const ToolOptions&, const std::vector<std::string>& args)
{
    // Connect has logged in already; the session ends after the last command.
    return QfArgCount(args, 0, 0, "login") ? 0 : 64;
}

int cmdGet(TIdFTP& ftp, const ToolOptions& o, const std::vector<std::string>& args)
{
    // "-r" counts only as the first argument and is dropped here, as QfRunTreeGet expects the
    // arguments after it.
    if (!args.empty() && args[0] == "-r")
        return QfRunTreeGet(ftp, o, std::vector<std::string>(args.begin() + 1, args.end()));
    if (!QfArgCount(args, 1, 2, "get REMOTE [LOCAL]"))
        return 64;
    // Set before each transfer, so the result does not depend on the type an earlier command left
    // in the session.
    ftp.SetTransferType(TIdFTPTransferType::ftBinary);
    // Lives until the function returns, so its handlers are taken out of the engine even when Get
    // throws.
    ToolProgress progress(ftp);
    // Without LOCAL the file lands in the tool's working directory: "/pub/a.zip" is written to
    // "a.zip".
    const std::string local = args.size() > 1 ? args[1] : QfBaseName(args[0]);
    // With --resume: keep the local part and continue it; otherwise replace the file.
    ftp.Get(args[0], local, !o.resume, o.resume);
    return 0;
}

// Shared by put and append, which differ only in the usage text and the flag passed to Put. The
// argument count is checked first, so a usage error returns 64 before the session is touched.
int putOrAppend(TIdFTP& ftp, const std::vector<std::string>& args, bool append)
{
    if (!QfArgCount(args, 1, 2, append ? "append LOCAL [REMOTE]" : "put LOCAL [REMOTE]"))
        return 64;
    ftp.SetTransferType(TIdFTPTransferType::ftBinary);
    ToolProgress progress(ftp);
    ftp.Put(args[0], args.size() > 1 ? args[1] : "", append);
    return 0;
}

int cmdPut(TIdFTP& ftp, const ToolOptions& o, const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "-r")
        return QfRunTreePut(ftp, o, std::vector<std::string>(args.begin() + 1, args.end()));
    return putOrAppend(ftp, args, false);
}

int cmdAppend(TIdFTP& ftp, const ToolOptions&, const std::vector<std::string>& args)
{
    return putOrAppend(ftp, args, true);
}

int cmdSize(TIdFTP& ftp, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 1, 1, "size REMOTE"))
        return 64;
    // A negative size is printed as it is and turned into exit code 1, so a script can test for it
    // without reading the output.
    const int64_t size = ftp.Size(args[0]);
    std::cout << size << "\n";
    return size < 0 ? 1 : 0;
}

// Defines a command around one call. The count is checked before call is pasted in, so call may
// use args[0]. Its value is dropped: once the count is right, only an exception keeps the command
// from returning 0.
#define QF_ONE_ARG_COMMAND(fn, usage, call)                                                                            \
    int fn(TIdFTP& ftp, const ToolOptions&, const std::vector<std::string>& args)                                      \
    {                                                                                                                  \
        if (!QfArgCount(args, 1, 1, usage))                                                                            \
            return 64;                                                                                                 \
        call;                                                                                                          \
        return 0;                                                                                                      \
    }

// cmdCd changes the folder of the session itself, so the commands after it in the same run start
// from there.
QF_ONE_ARG_COMMAND(cmdRm, "rm REMOTE", ftp.Delete(args[0]))
QF_ONE_ARG_COMMAND(cmdMkdir, "mkdir REMOTE", ftp.MakeDir(args[0]))
QF_ONE_ARG_COMMAND(cmdRmdir, "rmdir REMOTE", ftp.RemoveDir(args[0]))
QF_ONE_ARG_COMMAND(cmdCd, "cd REMOTE", ftp.ChangeDir(args[0]))

int cmdLs(TIdFTP& ftp, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 0, 1, "ls [SPECIFIER]"))
        return 64;
    // The listing is not sent to a destination of ours; it is read from the engine's listing state
    // below, so this call must come first.
    ftp.List(nullptr, args.empty() ? "" : args[0], true);
    // The raw lines as the engine keeps them, written in large blocks.
    const TIdListingLines& lines = ftp.ListingState().ListResult().Lines;
    // The lines are fetched by index as views into the engine's own storage, so the listing must
    // not change while they are written. The last argument gives the blank line before the
    // detected format.
    QfWriteLines(
        lines.size(), [&lines](size_t i) { return lines.View(i); }, "\n");
    // A parser error gives 2 here, which becomes the exit code of ls, although the raw lines are
    // already printed.
    return QfPrintListing(ftp.ListingState(), std::cout);
}

int cmdRename(TIdFTP& ftp, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 2, 2, "rename OLD NEW"))
        return 64;
    ftp.Rename(args[0], args[1]);
    return 0;
}

int cmdPwd(TIdFTP& ftp, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 0, 0, "pwd"))
        return 64;
    // Text from the server goes through QfShown before it is printed. Its second argument follows
    // the stream: 1 with cout, 2 with cerr.
    std::cout << QfShown(ftp.RetrieveCurrentDir(), 1) << "\n";
    return 0;
}

// Puts the words back into one line with single spaces: "CHMOD", "644", "a.txt" give "CHMOD 644
// a.txt". Empty arguments at the front add no space, since s is still empty after them.
std::string joined(const std::vector<std::string>& args)
{
    std::string s;
    for (const auto& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

int cmdSite(TIdFTP& ftp, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 1, 1000, "site COMMAND [ARGS]"))
        return 64;
    ftp.Site(joined(args));
    // The reply is read from the engine's last result, so no other command may be sent between
    // Site and this loop.
    for (const auto& l : ftp.LastCmdResult().FormattedReply())
        std::cout << QfShown(l, 1) << "\n";
    return 0;
}

int cmdRaw(TIdFTP& ftp, const ToolOptions&, const std::vector<std::string>& args)
{
    if (!QfArgCount(args, 1, 1000, "raw LINE"))
        return 64;
    // With -1 any reply is accepted, so a 550 is printed like a success and the command still
    // returns 0.
    ftp.SendCmd(joined(args), -1);
    for (const auto& l : ftp.LastCmdResult().FormattedReply())
        std::cout << QfShown(l, 1) << "\n";
    return 0;
}

} // namespace

// One table serves both for finding a command and for its help text. It is built on the first call
// and lives until the program ends, so the reference stays valid. The usage texts are padded to
// put the descriptions in one column; a new entry should keep to it.
const std::vector<ToolCommandInfo>& SessionCommands()
{
    static const std::vector<ToolCommandInfo> commands = {
        {"login", cmdLogin, "login                   log in and out"},
        {"get", cmdGet, "get [-r] REMOTE [LOCAL] download (binary); --resume continues a local part; -r a folder"},
        {"put", cmdPut, "put [-r] LOCAL [REMOTE] upload (binary); -r a folder"},
        {"append", cmdAppend, "append LOCAL [REMOTE]   append to a server file"},
        {"ls", cmdLs, "ls [SPECIFIER]          raw listing, a blank line, the format and the parsed items"},
        {"size", cmdSize, "size REMOTE             print a file's size"},
        {"rm", cmdRm, "rm REMOTE               delete a file"},
        {"mkdir", cmdMkdir, "mkdir REMOTE            create a folder"},
        {"rmdir", cmdRmdir, "rmdir REMOTE            remove a folder"},
        {"rename", cmdRename, "rename OLD NEW          rename"},
        {"cd", cmdCd, "cd REMOTE               change the server folder"},
        {"pwd", cmdPwd, "pwd                     print the server folder"},
        {"site", cmdSite, "site COMMAND [ARGS]     send SITE"},
        {"raw", cmdRaw, "raw LINE                send one command line, any reply accepted"},
    };
    return commands;
}

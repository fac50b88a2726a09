/*
 * Runs a whole-folder download or upload as a batch of the transfer queue. The FTP entry points
 * describe the logged-in engine in a QfTreeSource; the SFTP commands build their own and join at
 * QfRunTree, which checks the arguments and picks the target. runTree then loads a stored batch,
 * adds the folder, releases the tool's connection, starts the queue and draws its totals until it
 * finishes. Failed items are listed and make the exit code 1; without failures the queue file is
 * removed.
 */
#include "QueueCommands.h"

#include "CommandSupport.h"
#include "IdFTPSession.h"
#include "IdTransferQueue.h"
#include "Progress.h"
#include "Terminal.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace {

// The folder's own name: the last part of the path, trailing slashes aside.
std::string folderName(std::string path)
{
    // The size test keeps a lone "/", so "///" ends as "/" and not as an empty path, while "a/b//"
    // ends as "a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return QfBaseName(path);
}

// A new engine with the settings of the tool's own, logged in.
TIdSessionFactory sessionsLike(TIdFTP& ftp)
{
    struct Settings {
        std::string host, user, password, account, externalIP;
        uint16_t port;
        TIdFtpProxySettings proxy;
        int readTimeout, transferTimeout, listenTimeout, connectTimeout;
        bool passive, useMLIS, useHost, extDataPort;
        TIdIPVersion ipVersion;
        // Shared, not copied: the sessions made here use the same transport factory as the tool's
        // engine.
        std::shared_ptr<TIdTransportFactory> transports;
        // Each worker is protected as the tool's own connection, with the same trust.
        TIdTlsMode tls;
        std::string caFile;
        std::vector<std::string> trusted;
        TIdTlsVersion tlsMax;
    };
    // The values are matched to the fields by position. Swapping two strings or two timeouts would
    // still compile and mix them up, so a new field needs its value at the same place here.
    auto s = std::make_shared<Settings>(Settings{
        ftp.Host,           ftp.Username,      ftp.Password,    ftp.Account,         ftp.ExternalIP,
        ftp.Port,           ftp.ProxySettings, ftp.ReadTimeout, ftp.TransferTimeout, ftp.ListenTimeout,
        ftp.ConnectTimeout, ftp.Passive(),     ftp.UseMLIS,     ftp.UseHOST,         ftp.UseExtensionDataPort(),
        ftp.IPVersion(),    ftp.Transports,    ftp.TlsMode,     ftp.TlsCAFile,       ftp.TlsTrustedFingerprints,
        ftp.TlsMaxVersion});
    // Captures only the shared settings, not ftp, so later changes to the tool's engine do not
    // reach the workers' sessions.
    return [s]() -> std::unique_ptr<TIdRemoteSession> {
        auto session = std::make_unique<TIdFTPSession>();
        TIdFTP& f = session->Ftp();
        f.Host = s->host;
        f.Port = s->port;
        f.Username = s->user;
        f.Password = s->password;
        f.Account = s->account;
        f.ExternalIP = s->externalIP;
        f.ProxySettings = s->proxy;
        f.ReadTimeout = s->readTimeout;
        f.TransferTimeout = s->transferTimeout;
        f.ListenTimeout = s->listenTimeout;
        f.ConnectTimeout = s->connectTimeout;
        f.UseMLIS = s->useMLIS;
        f.UseHOST = s->useHost;
        f.SetIPVersion(s->ipVersion);
        f.SetUseExtensionDataPort(s->extDataPort);
        f.SetPassive(s->passive);
        f.Transports = s->transports;
        f.TlsMode = s->tls;
        f.TlsCAFile = s->caFile;
        f.TlsTrustedFingerprints = s->trusted;
        f.TlsMaxVersion = s->tlsMax;
        // Connecting here hands the queue a session that is ready to use. If it throws, the
        // unfinished session is freed and the exception goes to the caller of the factory.
        f.Connect();
        return session;
    };
}

void drawProgress(const TIdQueueTotals& t, bool tty, bool final)
{
    // Failed items count in the total but not as done: 7 done, 1 failed and 2 waiting print as "7
    // of 10 done, 1 failed".
    const size_t all = t.Waiting + t.Running + t.Failed + t.Done;
    std::string line = std::to_string(t.Done) + " of " + std::to_string(all) + " done";
    if (t.Failed)
        line += ", " + std::to_string(t.Failed) + " failed";
    line += ", " + QfHumanBytes(double(t.BytesDone)) + " of " + QfHumanBytes(double(t.BytesTotal));
    line += ", " + QfHumanBytes(t.BytesPerSecond) + "/s";
    // A negative SecondsLeft means no estimate; 125 seconds print as "2:05".
    if (!final && t.SecondsLeft >= 0) {
        const long left = long(t.SecondsLeft);
        char buf[48];
        std::snprintf(buf, sizeof buf, ", %ld:%02ld left", left / 60, left % 60);
        line += buf;
    }
    if (!final)
        line += ", " + std::to_string(t.Connections) + (t.Connections == 1 ? " connection" : " connections");
    if (tty)
        std::fprintf(stderr, "\r%-79s%s", line.c_str(), final ? "\n" : "");
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

int runTree(const QfTreeSource& source, const ToolOptions& o, bool download, const std::string& from,
            const std::string& to)
{
    // An empty StateFile goes with a batch that is not kept: the removal at the end is skipped for
    // it too.
    TIdQueueOptions options;
    options.Connections = o.parallel;
    options.StateFile = o.queueFile;
    options.KeepModificationTimes = true;
    options.Existing = o.resume ? TIdExistingFile::Resume : TIdExistingFile::Overwrite;
    const std::string& cwd = source.currentDir;
    // Workers change folders, so server paths are made absolute first.
    auto absolute = [&cwd](const std::string& p) {
        // With "/pub" as the current folder, "docs" becomes "/pub/docs"; with "/" or an empty
        // current folder it becomes "/docs", without a doubled slash.
        if (!p.empty() && p.front() == '/')
            return p;
        return (cwd.empty() || cwd.back() != '/' ? cwd + "/" : cwd) + p;
    };
    // Held by pointer so that the queue can be destroyed at a chosen point below, before its file
    // is removed.
    auto owned = std::make_unique<TIdTransferQueue>(source.sessions, options);
    TIdTransferQueue& queue = *owned;
    std::string why;
    if (!queue.Load(&why)) {
        std::cerr << "quenfall-ftp: " << QfShown(why, 2) << "\n";
        return 1;
    }
    // A stored batch is carried on only against the server it was made for.
    const std::string& batch = source.batchInfo;
    // Must come before SetBatchInfo, which would overwrite the stored name and hide a mismatch. An
    // empty stored name passes and takes this server's name.
    if (!queue.BatchInfo().empty() && queue.BatchInfo() != batch) {
        std::cerr << "quenfall-ftp: the queue " << QfShown(o.queueFile, 2) << " belongs to "
                  << QfShown(queue.BatchInfo(), 2) << "\n";
        return 1;
    }
    queue.SetBatchInfo(batch);
    // A batch that ended with failures tries them again.
    queue.RetryFailed();
    if (download)
        queue.AddDownload(absolute(from), to, true);
    else
        queue.AddUpload(from, absolute(to), true);
    // The tool's own connection is not needed while the workers run.
    if (source.release)
        source.release();
    // Started after the release, so that the tool's connection is given up before the workers open
    // theirs.
    queue.Start();
    const bool tty = ::isatty(STDERR_FILENO);
    auto lastLine = std::chrono::steady_clock::now();
    // Each turn waits up to 200 ms. A terminal is redrawn on each turn, while a log gets a line at
    // most every 2 seconds.
    while (!queue.WaitFinished(std::chrono::milliseconds(200))) {
        const auto now = std::chrono::steady_clock::now();
        if (tty || now - lastLine >= std::chrono::seconds(2)) {
            drawProgress(queue.Totals(), tty, false);
            lastLine = now;
        }
    }
    // Read again after the end, since the last totals drawn in the loop may be older than the last
    // finished item.
    const TIdQueueTotals totals = queue.Totals();
    drawProgress(totals, tty, true);
    int failed = 0;
    for (const auto& item : queue.Items()) {
        if (item.State != TIdQueueState::Failed)
            continue;
        ++failed;
        std::cerr << "failed: " << QfShown(download ? item.Remote : item.Local, 2) << ": " << QfShown(item.Reason, 2)
                  << "\n";
    }
    // A failed save is reported but does not change the exit code, which tells only about the
    // items.
    if (!queue.Save(&why))
        std::cerr << "quenfall-ftp: " << QfShown(why, 2) << "\n";
    // Destroyed before the unlink, so the queue object can no longer write the file once it is
    // gone. After failures the file stays, and the next run with it retries them.
    owned.reset();
    if (failed == 0 && !o.queueFile.empty())
        ::unlink(o.queueFile.c_str()); // the batch is over
    return failed ? 1 : 0;
}

} // namespace

// from is the server folder for a download, the local one for an upload.
int QfRunTree(const QfTreeSource& source, const ToolOptions& o, const std::vector<std::string>& args, bool download)
{
    const char* name = download ? "get" : "put";
    if (args.empty() || args.size() > 2) {
        std::cerr << "quenfall-ftp: usage: " << (download ? "get -r REMOTE [LOCAL]" : "put -r LOCAL [REMOTE]") << "\n";
        return 64;
    }
    // Without a target the folder's own name is used, which must be a plain name ("/" or
    // ".." would put the tree somewhere else entirely).
    if (args.size() == 1 && !IdIsSafeEntryName(folderName(args[0]))) {
        std::cerr << "quenfall-ftp: " << name << " -r " << QfShown(args[0], 2) << ": give the "
                  << (download ? "local" : "server") << " folder too\n";
        return 64;
    }
    // "get -r /pub/docs/" writes to the local folder "docs"; "put -r /home/docs" goes to "docs"
    // below the server's current folder, which runTree makes absolute.
    return runTree(source, o, download, args[0], args.size() > 1 ? args[1] : folderName(args[0]));
}

namespace {

int runFtpTree(TIdFTP& ftp, const ToolOptions& o, const std::vector<std::string>& args, bool download)
{
    QfTreeSource source;
    source.sessions = sessionsLike(ftp);
    source.batchInfo = ftp.Username + "@" + ftp.Host + ":" + std::to_string(ftp.Port);
    // Asked for while the connection is still up; release closes it before the workers start.
    source.currentDir = ftp.RetrieveCurrentDir();
    source.release = [&ftp] { ftp.Disconnect(); };
    return QfRunTree(source, o, args, download);
}

} // namespace

int QfRunTreeGet(TIdFTP& ftp, const ToolOptions& o, const std::vector<std::string>& args)
{
    return runFtpTree(ftp, o, args, true);
}

int QfRunTreePut(TIdFTP& ftp, const ToolOptions& o, const std::vector<std::string>& args)
{
    return runFtpTree(ftp, o, args, false);
}

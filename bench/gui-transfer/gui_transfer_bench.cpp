// "Download" and "Upload" of one big file through the window's commands, with the
// progress display running, against curl and lftp on the same server in the same run,
// interleaved in an order that turns each round. Also the share of one core the progress
// display takes (see Bench). And the same over explicit TLS (see BenchTls).
#include "BenchCommon.h"
#include "CertificateQuestion.h"
#include "LocalPane.h"
#include "QfApplication.h"
#include "QfModal.h"
#include "QfOptionValues.h"
#include "QuenfallMain.h"
#include "RealFtpServer.h"
#include "RealFtpServerTls.h"
#include "RemotePane.h"
#include "TzListBox.h"
#include "Tz_dialogs.h"
#include "Tz_ini.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include "IdAllocator.h"
#include "IdAntiFreeze.h"
#include "IdFTP.h"

#include <QDialog>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using bench::Clock;
using bench::Median;

namespace {

// CPU time of the calling thread alone: waiting and the work of other threads do not count. Only
// the difference of two readings has a meaning.
double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Selects the one row of the list that shows name (field 2 holds it, or starts it).
bool SelectRow(TzListBox* list, const std::string& name, bool remote)
{
    list->SetItemIndex(-1);
    for (int r = 0; r < list->Count(); ++r) {
        // Both lists keep the name in field 2, but the server list packs sub-fields into it, of
        // which the name is the first. The flag has to fit the list.
        std::string field = GetFieldStr(TzSepRecord, list->Item(r), 2);
        if (remote)
            field = GetFieldStr(TzSepSubField, field, 1);
        if (field == name) {
            list->SetSelected(r, true); // one row: the same entry in either direction
            return true;
        }
    }
    return false;
}

void Bench(RealFtpServer::Kind kind, const fs::path& shm, int mib, int rounds)
{
    std::string why;
    RealFtpServer::Options o;
    o.filesRoot = bench::ServerFilesRoot();
    auto server = RealFtpServer::Start(kind, &why, o);
    // A server that does not start is reported and left out; main goes on with the next kind.
    if (!server) {
        std::printf("  %s: %s\n", RealFtpServer::KindName(kind), why.c_str());
        return;
    }
    // Rates are in decimal megabytes: 1024 MiB are 1073.74 MB, so a run of 2 s counts as 537 MB/s.
    const double mb = double(mib) * 1048576.0 / 1e6;
    fs::copy_file(shm / "src.bin", fs::path(server->homeDir()) / "big.bin");
    server->adoptHomeFiles();
    const fs::path local = shm / "local";
    fs::create_directories(local);
    fs::copy_file(shm / "src.bin", local / "up.bin", fs::copy_options::overwrite_existing);

    const fs::path netrc = shm / "netrc";
    // curl takes the login from this file and lftp from the environment variable below, so the
    // password is not part of the commands, which CommandSeconds() prints when one fails.
    bench::WriteNetrc(netrc, server->user(), server->password());
    ::setenv("LFTP_PASSWORD", server->password().c_str(), 1);
    const std::string port = std::to_string(server->port());
    const std::string url = "ftp://127.0.0.1:" + port + "/";
    const std::string out = (shm / "out.bin").string();
    const std::string src = (shm / "src.bin").string();
    const std::string curl = "curl -s --netrc-file " + netrc.string() + " ";
    const std::string lftp = "lftp --env-password -u " + server->user() + " -p " + port +
                             " -e 'set ftp:passive-mode on; set net:max-retries 1; set xfer:clobber on; ";

    Tf_QuenfallMain w;
    w.show();
    w.edFTPHost->setText(QString::fromStdString(server->host() + ":" + port));
    w.edUserID->setText(QString::fromStdString(server->user()));
    w.edPassword->setText(QString::fromStdString(server->password()));
    w.edCurDir->setText(QStringLiteral("/"));
    w.btConnectClick();
    w.GotoDir(local.string());

    // The display's cost: the thread's CPU time inside the work events and inside the
    // event processing during a transfer (where the painting happens), with the work
    // events shown, less the same with them ignored. Only those two places are metered:
    // the transfer's own system calls vary from run to run by more than the display
    // costs, so a difference of whole commands would measure that noise. The metered
    // runs are extra runs; the rates come from runs without the meters.
    TIdFTP& ftp = *w.IdFTP1;
    TIdAntiFreeze& antiFreeze = *w.IdAntiFreeze1;
    // The window's own handlers are copied once, before the first meter() call. meter() wraps
    // these copies and unmetered() puts them back; copying them again later would wrap a wrapper
    // and count its time twice.
    const auto display = ftp.OnWork;
    const auto process = antiFreeze.OnProcess;
    // A handler that does nothing, not an empty one, as the wrapper below calls it without a
    // check. Both metered runs then carry the same clock readings and differ by the display's
    // work.
    const decltype(ftp.OnWork) none = [](TIdComponent*, TWorkMode, int64_t) {};
    double metered = 0;
    const auto meter = [&](bool shown) {
        const auto work = shown ? display : none;
        // The handler outlives this call of meter(), so it holds its own copy of work. The sum is
        // taken by reference, since both handlers add to the one variable that the round reads
        // afterwards.
        ftp.OnWork = [&metered, work](TIdComponent* c, TWorkMode m, int64_t n) {
            const double t = ThreadCpuSeconds();
            work(c, m, n);
            metered += ThreadCpuSeconds() - t;
        };
        antiFreeze.OnProcess = [&metered, process] {
            const double t = ThreadCpuSeconds();
            process();
            metered += ThreadCpuSeconds() - t;
        };
        metered = 0;
    };
    const auto unmetered = [&] {
        ftp.OnWork = display;
        antiFreeze.OnProcess = process;
    };

    const auto windowDown = [&]() -> double {
        // A copy left from the run before would let the size check below pass for a download that
        // never took place.
        fs::remove(local / "big.bin");
        w.LocalRefresh();
        if (!SelectRow(w.lbFiles, "big.bin", true))
            return -1;
        // The clock starts after the refresh and the selection, so the command alone is timed. The
        // command has to return with the transfer complete; a missing file or a wrong size gives
        // -1, which the caller leaves out of the rates.
        const auto t0 = Clock::now();
        w.bnDownloadClick();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        return fs::exists(local / "big.bin") && fs::file_size(local / "big.bin") == fs::file_size(src) ? s : -1;
    };
    const auto windowUp = [&]() -> double {
        w.LocalRefresh();
        if (!SelectRow(w.lbHomeFiles, "up.bin", false))
            return -1;
        const auto t0 = Clock::now();
        w.bnUploadClick();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        // The result is checked in the server's folder on disk, without asking the server. This
        // relies on freshTarget() having removed the last upload before the run.
        const fs::path there = fs::path(server->homeDir()) / "up.bin";
        return fs::exists(there) && fs::file_size(there) == fs::file_size(src) ? s : -1;
    };

    // Every upload writes a new file. Overwriting the last run's 1 GiB makes the server
    // truncate it first and, on ext4, flush it when it closes it; a client that lists the
    // folder afterwards (the window does) waits for that flush, one that quits does not.
    const fs::path uploaded = fs::path(server->homeDir()) / "up.bin";
    for (bool download : {true, false}) {
        const auto freshTarget = [&] {
            if (!download)
                fs::remove(uploaded);
        };
        // The conversion is spelt out because the two lambdas have different types and the
        // conditional operator needs a common one.
        const std::function<double()> window = download ? std::function<double()>(windowDown) : windowUp;
        std::map<std::string, std::vector<double>> rates;
        std::vector<double> ratio, drawShare;
        const std::string curlCmd =
            download ? curl + "-o " + out + " " + url + "big.bin" : curl + "-T " + src + " " + url + "up.bin";
        const std::string lftpCmd = download ? lftp + "get big.bin -o " + out + "; quit' 127.0.0.1"
                                             : lftp + "put " + src + " -o up.bin; quit' 127.0.0.1";
        for (int r = 0; r <= rounds; ++r) { // round 0 warms up
            // The three timed runs in an order that turns with the round.
            double s[3] = {};
            for (int k = 0; k < 3; ++k) {
                // Index 0 is the window, 1 curl and 2 lftp. Round 1 runs them as 1, 2, 0 and round
                // 2 as 2, 0, 1, so in three successive rounds each takes each place once.
                const int who = (k + r) % 3;
                freshTarget();
                s[who] = who == 0 ? window() : bench::CommandSeconds(who == 1 ? curlCmd : lftpCmd);
            }
            // The metered pair, its order also turning.
            double cpu[2] = {}, wall[2] = {};
            for (int k = 0; k < 2; ++k) {
                // Index 1 holds the run with the display and index 0 the one without. Even rounds
                // begin with the display shown, odd ones with it ignored. meter() also zeroes the
                // sum, so it has to come before each run.
                const bool shown = (k + r) % 2 == 0;
                meter(shown);
                freshTarget();
                wall[shown] = window();
                cpu[shown] = metered;
            }
            // Put back ahead of the warm-up's continue, so that the timed runs of the next round
            // carry no meters in any case.
            unmetered();
            // With rounds = 3 the loop runs four times and keeps at most three samples per client.
            if (r == 0)
                continue;
            if (s[0] > 0)
                rates["window"].push_back(mb / s[0]);
            if (s[1] > 0)
                rates["curl"].push_back(mb / s[1]);
            if (s[2] > 0)
                rates["lftp"].push_back(mb / s[2]);
            // Seconds of the faster peer over the window's seconds: above 1 the window is faster.
            // A failed peer counts as 1e9 s so that it cannot be the minimum: window 2.0 s, curl
            // 1.8 s and lftp failed give 0.90.
            if (s[0] > 0 && (s[1] > 0 || s[2] > 0))
                ratio.push_back(std::min(s[1] > 0 ? s[1] : 1e9, s[2] > 0 ? s[2] : 1e9) / s[0]);
            // The display's CPU time in percent of the wall time of the run that showed it: 0.30 s
            // shown, 0.05 s ignored and 2.0 s of wall time give 12.5. Noise can push the value
            // slightly below zero.
            if (wall[0] > 0 && wall[1] > 0)
                drawShare.push_back(100.0 * (cpu[1] - cpu[0]) / wall[1]);
            if (std::getenv("QF_BENCH_ROUNDS"))
                std::printf("    round %d: window %.0f curl %.0f lftp %.0f MB/s; metered %.0f / %.0f MB/s, "
                            "cpu %.3f / %.3f s (shown / ignored)\n",
                            r, s[0] > 0 ? mb / s[0] : 0, s[1] > 0 ? mb / s[1] : 0, s[2] > 0 ? mb / s[2] : 0,
                            wall[1] > 0 ? mb / wall[1] : 0, wall[0] > 0 ? mb / wall[0] : 0, cpu[1], cpu[0]);
        }
        // On an empty series both iterators are end(), so the output below dereferences them only
        // when there are samples. Median() gives 0 then, and a client without a good run shows as
        // 0.
        const auto [rlo, rhi] = std::minmax_element(ratio.begin(), ratio.end());
        const auto [dlo, dhi] = std::minmax_element(drawShare.begin(), drawShare.end());
        std::printf("%-10s %-9s %8.0f %8.0f %8.0f %6.2f (%.2f-%.2f) %7.2f %% (%.2f-%.2f)\n",
                    RealFtpServer::KindName(kind), download ? "download" : "upload", Median(rates["window"]),
                    Median(rates["curl"]), Median(rates["lftp"]), Median(ratio), ratio.empty() ? 0 : *rlo,
                    ratio.empty() ? 0 : *rhi, Median(drawShare), drawShare.empty() ? 0 : *dlo,
                    drawShare.empty() ? 0 : *dhi);
        std::fflush(stdout);
    }
    w.btInterruptClick();
    fs::remove(netrc);
    fs::remove_all(local);
}

// --- FTP over TLS ---

std::string Spread(std::vector<double> v, int decimals)
{
    if (v.empty())
        return "-";
    // For example 410, 395 and 402 with no decimals give "402 (395-410)". The parameter is a copy,
    // so the caller's series keeps its order.
    std::sort(v.begin(), v.end());
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*f (%.*f-%.*f)", decimals, Median(v), decimals, v.front(), decimals, v.back());
    return buf;
}

// Selects every row of the server list whose name passes keep; returns how many.
int SelectRemote(Tf_QuenfallMain& w, const std::function<bool(const std::string&)>& keep)
{
    TzListBox* lb = w.lbFiles;
    const int n = lb->Count();
    int selected = 0;
    for (int r = 0; r < n; ++r) {
        // The text is read at the index GetIx() works out from the row and the sort direction,
        // while the selection below takes the row r itself. Mixing the two up would select other
        // rows than the ones tested.
        const std::string row = lb->Item(GetIx(r, w.RemotePane->Sort.Down, n));
        const bool on = keep(GetFieldStr(TzSepSubField, GetFieldStr(TzSepRecord, row, 2), 1));
        // Called for the rows that fail the test as well, which deselects what an earlier case had
        // selected; the returned count is then the whole selection.
        lb->SetSelected(r, on);
        selected += on;
    }
    return selected;
}

// As in SelectRemote(), the text comes from the mapped entry and the selection goes to the
// displayed row. It stops at the first match and returns false when the name is not listed.
bool SelectLocal(Tf_QuenfallMain& w, const std::string& name)
{
    w.LocalRefresh();
    TzListBox* lb = w.lbHomeFiles;
    lb->SetItemIndex(-1);
    for (int r = 0; r < lb->Count(); ++r)
        if (GetFieldStr(TzSepRecord, lb->Item(w.LocalPane->EntryOf(r)), 2) == name) {
            lb->SetSelected(r, true);
            return true;
        }
    return false;
}

// Rows are compared as a whole, so the text has to match the window's log wording letter for
// letter. The line with "nicht wiederverwendet" is therefore not counted with the one without
// "nicht", and a reworded log line shows up as a count of 0.
int LogCount(const Tf_QuenfallMain& w, const std::string& line)
{
    const auto rows = w.DebugListBox->Items();
    return int(std::count(rows.begin(), rows.end(), line));
}

// Matches the small files such as f0.txt or f17.txt; big.bin and up.bin fail on the first letter.
// The length is tested first because name[1] is read.
bool IsSmall(const std::string& name) { return name.size() > 1 && name[0] == 'f' && name[1] >= '0' && name[1] <= '9'; }

// The window over explicit TLS ("ftpes://" in the server field) and, for its own plain
// speed, a second window on a plain server of the same kind, beside quenfall-ftp over
// TLS, curl (--ssl-reqd) and lftp (ftp:ssl-force) on the TLS server; one download and
// one upload of the big file and a session of many small files (a multi-selection
// "Download": each file its own data connection resuming the TLS session). The order of
// the five turns each round; ratios are taken within each round.
void BenchTls(RealFtpServer::Kind kind, const TlsTestCerts& certs, const fs::path& shm, int mib, int rounds, int small)
{
    std::string why;
    RealFtpServer::Options o, plainOptions;
    // Both servers keep their files in the same kind of place, so the comparison of TLS with plain
    // is not one of storage.
    o.filesRoot = plainOptions.filesRoot = bench::ServerFilesRoot();
    if (!TlsServerOptions(kind, certs, TlsServerSetup(), o, &why)) {
        std::printf("  %s TLS: %s\n", RealFtpServer::KindName(kind), why.c_str());
        return;
    }
    auto server = RealFtpServer::Start(kind, &why, o);
    // Started only when the TLS server runs, so that after a failure there the text in why is
    // still the one that explains it.
    auto plain = server ? RealFtpServer::Start(kind, &why, plainOptions) : nullptr;
    if (!server || !plain) {
        std::printf("  %s TLS: %s\n", RealFtpServer::KindName(kind), why.c_str());
        return;
    }
    const double mb = double(mib) * 1048576.0 / 1e6;
    for (RealFtpServer* s : {server.get(), plain.get()}) {
        fs::copy_file(shm / "src.bin", fs::path(s->homeDir()) / "big.bin");
        // File i has 2000 + i bytes of a single letter: 200 files are 2000 to 2199 bytes long. The
        // names have to fit IsSmall(), which the selection, the counting and the cleaning go by.
        for (int i = 0; i < small; ++i)
            s->writeHomeFile("f" + std::to_string(i) + ".txt", std::string(size_t(2000 + i), char('a' + i % 26)));
        s->adoptHomeFiles();
    }
    const std::string src = (shm / "src.bin").string();
    const std::string out = (shm / "out.bin").string();
    const fs::path many = shm / "many";
    const fs::path netrc = shm / "netrc";
    // The netrc, the password variables, the port and the URL belong to the TLS server alone. The
    // peers connect to no other; the plain server is there for the second window.
    bench::WriteNetrc(netrc, server->user(), server->password());
    ::setenv("LFTP_PASSWORD", server->password().c_str(), 1);
    ::setenv("QF_BENCH_PW", server->password().c_str(), 1);
    const std::string port = std::to_string(server->port());
    const std::string url = "ftp://127.0.0.1:" + port + "/";
    const std::string ca = certs.caFile();

    // The two windows, each with a local folder of its own; the file to upload is a link
    // to the source, so it costs no memory.
    struct Win {
        std::unique_ptr<Tf_QuenfallMain> w;
        fs::path local;
        RealFtpServer* server;
        // The command's biggest transfer (the file, not a listing): when its work began and
        // ended, so that the time the command spends around it can be told apart.
        Clock::time_point begin, end, bigBegin, bigEnd;
        // The progress of the transfer under way, and the size of the biggest one that has ended
        // in the current command. With -1 for "none yet" even a transfer of 0 bytes is taken as
        // the first, and around() can tell that nothing was transferred.
        int64_t count = 0, bigCount = -1;
    };
    int questions = 0;
    Win tls, clear;
    tls.w = std::make_unique<Tf_QuenfallMain>();
    tls.local = shm / "win-tls";
    tls.server = server.get();
    clear.w = std::make_unique<Tf_QuenfallMain>();
    clear.local = shm / "win-plain";
    clear.server = plain.get();
    for (Win* x : {&tls, &clear}) {
        fs::remove_all(x->local);
        fs::create_directories(x->local);
        // A hard link cannot cross file systems, so the window's folder has to lie under shm
        // beside the source. It also fails on an existing name, which is why the folder is emptied
        // first.
        fs::create_hard_link(shm / "src.bin", x->local / "up.bin");
        Tf_QuenfallMain& w = *x->w;
        w.show();
        const std::string field =
            (x == &tls ? "ftpes://" : "") + x->server->host() + ":" + std::to_string(x->server->port());
        w.edFTPHost->setText(QString::fromStdString(field));
        w.edUserID->setText(QString::fromStdString(x->server->user()));
        w.edPassword->setText(QString::fromStdString(x->server->password()));
        w.edCurDir->setText(QStringLiteral("/"));
        w.btConnectClick();
        w.GotoDir(x->local.string());
        TIdFTP& ftp = *w.IdFTP1;
        // Each wrapper keeps the handler it replaces in next and calls it, so the window's
        // progress display goes on working. The captured x points to tls or clear, which live
        // until this function returns and so outlast their windows.
        ftp.OnWorkBegin = [x, next = ftp.OnWorkBegin](TIdComponent* c, TWorkMode m, int64_t n) {
            x->begin = Clock::now();
            x->count = 0;
            next(c, m, n);
        };
        ftp.OnWork = [x, next = ftp.OnWork](TIdComponent* c, TWorkMode m, int64_t n) {
            x->count = n;
            next(c, m, n);
        };
        ftp.OnWorkEnd = [x, next = ftp.OnWorkEnd](TIdComponent* c, TWorkMode m) {
            next(c, m);
            // Taken after the window's own handler, while the begin is taken before it. What the
            // window does in these two events thus counts as part of the transfer and not as time
            // around it.
            x->end = Clock::now();
            // Listings raise work events too, so only a bigger transfer replaces the stored times.
            // A listing of 15,000 bytes, the file of 1 GiB and another listing leave the times of
            // the file.
            if (x->count > x->bigCount) {
                x->bigCount = x->count;
                x->bigBegin = x->begin;
                x->bigEnd = x->end;
            }
        };
        // The enabled interrupt button serves as the sign of a login. Returning here leaves the
        // folders behind; main removes them together with shm.
        if (!w.btInterrupt->isEnabled()) {
            std::printf("  %s TLS: the window did not log in to %s\n", RealFtpServer::KindName(kind), field.c_str());
            return;
        }
    }
    // Exactly one such row is expected: the first connect asks and stores the certificate, and
    // later ones find it stored. A count of 0 or of 2 and more is printed as "NOT through the
    // question".
    questions = LogCount(*tls.w, "Zertifikat dauerhaft vertraut: " + certs.fingerprint(TlsTestCerts::Good));
    std::printf("\n%s over TLS: window %s; certificate trusted %s\n", RealFtpServer::KindName(kind),
                tls.w->sbLock->toolTip().toStdString().c_str(),
                questions == 1 ? "once through the question (\"Immer vertrauen\"), stored in the trust file"
                               : "NOT through the question");

    // Seconds the window's command spent before and after its file's transfer (connect,
    // log in, list), per window.
    std::map<const Win*, std::vector<double>> before, after, cpu;
    // With the click at 0 s, the file's transfer from 0.03 to 2.03 s and the return at 2.08 s,
    // this stores 0.03 before and 0.05 after. Without a finished transfer it stores nothing, as
    // the times would be those of an earlier command.
    const auto around = [&](const Win& x, Clock::time_point t0, Clock::time_point t1) {
        if (x.bigCount < 0)
            return;
        before[&x].push_back(std::chrono::duration<double>(x.bigBegin - t0).count());
        after[&x].push_back(std::chrono::duration<double>(t1 - x.bigEnd).count());
    };
    const auto windowGet = [&](Win& x) -> double {
        fs::remove(x.local / "big.bin");
        x.w->LocalRefresh();
        // Exactly one row has to match. The call also deselects the small files, which would
        // otherwise be downloaded and timed along with the big one.
        if (SelectRemote(*x.w, [](const std::string& n) { return n == "big.bin"; }) != 1)
            return -1;
        // Reset directly before the clock starts, so that the biggest transfer found afterwards
        // belongs to this command.
        x.bigCount = -1;
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuSeconds();
        x.w->bnDownloadClick();
        cpu[&x].push_back(ThreadCpuSeconds() - c0);
        const auto t1 = Clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        around(x, t0, t1);
        std::error_code ec;
        // For a missing file this form of file_size() does not throw but returns the largest value
        // of its type, which cannot equal the source's size; the run then counts as failed.
        const bool ok = fs::file_size(x.local / "big.bin", ec) == fs::file_size(src);
        // Removed here because clean() deals only with up.bin on the servers and with the small
        // files. Left in place, the copy would take up memory during the other runs.
        fs::remove(x.local / "big.bin");
        return ok ? s : -1;
    };
    const auto windowPut = [&](Win& x) -> double {
        if (!SelectLocal(*x.w, "up.bin"))
            return -1;
        x.bigCount = -1;
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuSeconds();
        x.w->bnUploadClick();
        cpu[&x].push_back(ThreadCpuSeconds() - c0);
        const auto t1 = Clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        around(x, t0, t1);
        std::error_code ec;
        return fs::file_size(fs::path(x.server->homeDir()) / "up.bin", ec) == fs::file_size(src) ? s : -1;
    };
    const auto countSmall = [&](const fs::path& dir) {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir))
            n += IsSmall(e.path().filename().string());
        return n;
    };
    const auto windowMany = [&](Win& x) -> double {
        x.w->LocalRefresh();
        const int selected = SelectRemote(*x.w, IsSmall);
        // Checked before the clock starts: a command that fetches fewer files would be done sooner
        // and look faster than it is.
        if (selected != small) {
            std::fprintf(stderr, "the window's server list shows %d of the %d small files\n", selected, small);
            return -1;
        }
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuSeconds();
        x.w->bnDownloadClick();
        cpu[&x].push_back(ThreadCpuSeconds() - c0);
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        const int got = countSmall(x.local);
        if (got != small)
            std::fprintf(stderr, "the window downloaded %d of the %d small files\n", got, small);
        return got == small ? s : -1;
    };

    const std::string qf = std::string(QF_TOOL_PATH) + " --passive --tls required --ca-file " + ca +
                           " --password-env QF_BENCH_PW --port " + port + " " + server->user() + "@127.0.0.1 ";
    const std::string curl = "curl -s --ssl-reqd --cacert " + ca + " --netrc-file " + netrc.string() + " ";
    const std::string lftp = "lftp --env-password -u " + server->user() + " -p " + port +
                             " -e 'set ftp:passive-mode on; set ftp:ssl-force true; set ftp:ssl-protect-data true;"
                             " set ssl:ca-file " +
                             ca + "; set net:max-retries 1; set xfer:clobber on; ";
    // lftp's mget is given no target paths, so its local folder is set first. The other two name a
    // target for each file.
    std::string qfMany, curlMany = curl, lftpMany = lftp + "lcd " + many.string() + "; mget";
    // Each peer fetches all the files with a single command, as the window does: quenfall-ftp gets
    // "get f0.txt ... -- get f1.txt ...", curl a list of addresses each with its -o, and lftp one
    // mget with all the names.
    for (int i = 0; i < small; ++i) {
        const std::string f = "f" + std::to_string(i) + ".txt";
        qfMany += (i ? " -- get " : "get ") + f + " " + (many / f).string();
        curlMany += " " + url + f + " -o " + (many / f).string();
        lftpMany += " " + f;
    }
    lftpMany += "; quit' 127.0.0.1";
    // A peer's run counts only if it ended with exit code 0 and left the full number of files;
    // this is the same condition on the count that windowMany() sets for the windows.
    const auto peerMany = [&](const std::string& cmd) -> double {
        const double s = bench::CommandSeconds(cmd);
        return s > 0 && countSmall(many) == small ? s : -1;
    };

    // Before every run: no upload left on either server, no small file left anywhere.
    const auto clean = [&] {
        for (RealFtpServer* s : {server.get(), plain.get()})
            fs::remove(fs::path(s->homeDir()) / "up.bin");
        for (const fs::path& dir : {many, tls.local, clear.local}) {
            // This also makes the folder "many", which nothing else has created before the first
            // run.
            fs::create_directories(dir);
            for (const auto& e : fs::directory_iterator(dir))
                if (IsSmall(e.path().filename().string()))
                    fs::remove(e.path());
        }
    };
    std::printf("%-6s %-20s %-20s %-20s %-20s %-20s %-17s %-17s %-17s\n", "case", "window TLS", "window plain",
                "quenfall-ftp TLS", "curl", "lftp", "vs faster peer", "TLS/plain", "window/q-ftp");
    const char* names[5] = {"window", "plain", "qf", "curl", "lftp"};
    for (int c = 0; c < 3; ++c) {
        // The order is fixed: TLS window, plain window, quenfall-ftp, curl, lftp. names[] and the
        // indexes into s[] in the ratios below depend on it, so a new entry has to be added in all
        // of these places.
        std::vector<std::function<double()>> run;
        if (c == 0)
            run = {[&] { return windowGet(tls); }, [&] { return windowGet(clear); },
                   [&] { return bench::CommandSeconds(qf + "get big.bin " + out); },
                   [&] { return bench::CommandSeconds(curl + "-o " + out + " " + url + "big.bin"); },
                   [&] { return bench::CommandSeconds(lftp + "get big.bin -o " + out + "; quit' 127.0.0.1"); }};
        else if (c == 1)
            run = {[&] { return windowPut(tls); }, [&] { return windowPut(clear); },
                   [&] { return bench::CommandSeconds(qf + "put " + src + " up.bin"); },
                   [&] { return bench::CommandSeconds(curl + "-T " + src + " " + url + "up.bin"); },
                   [&] { return bench::CommandSeconds(lftp + "put " + src + " -o up.bin; quit' 127.0.0.1"); }};
        else
            run = {[&] { return windowMany(tls); }, [&] { return windowMany(clear); },
                   [&] { return peerMany(qf + qfMany); }, [&] { return peerMany(curlMany); },
                   [&] { return peerMany(lftpMany); }};
        // The log still holds the rows of the earlier cases, so the counts at the start are
        // subtracted at the end. The warm-up is included in the difference: 200 files and 3 rounds
        // make four runs of 200 downloads.
        const int reusedBefore = LogCount(*tls.w, "Datenverbindung: Sitzung wiederverwendet");
        const int freshBefore = LogCount(*tls.w, "Datenverbindung: Sitzung nicht wiederverwendet");
        std::map<std::string, std::vector<double>> t;
        std::vector<double> vsPeer, vsPlain, vsTool;
        for (int r = 0; r <= rounds; ++r) { // round 0 warms up
            double s[5] = {};
            for (int k = 0; k < 5; ++k) {
                // Round 1 runs 1, 2, 3, 4, 0 and round 2 runs 2, 3, 4, 0, 1; it takes five rounds
                // for each client to have had each place.
                const int who = (k + r) % 5;
                clean();
                s[who] = run[size_t(who)]();
            }
            std::fflush(stderr);
            // The window runs fill these three maps themselves, so the warm-up's values have to be
            // thrown out here. The results and ratios below are not touched, as the round ends
            // before them.
            if (r == 0) {
                before.clear();
                after.clear();
                cpu.clear();
                continue;
            }
            // The two big-file cases keep a rate, where more is better, and the small files keep
            // seconds, where less is better. Failed runs are -1 and leave no sample.
            for (int k = 0; k < 5; ++k)
                if (s[k] > 0)
                    t[names[k]].push_back(c < 2 ? mb / s[k] : s[k]);
            // In all three ratios the TLS window's seconds are the divisor, so above 1 it is the
            // faster one in each case: 1.0 s plain and 1.25 s over TLS give 0.80. Both values come
            // from the same round, so a slow spell of the machine weighs less.
            if (s[0] > 0 && (s[3] > 0 || s[4] > 0))
                vsPeer.push_back(std::min(s[3] > 0 ? s[3] : 1e9, s[4] > 0 ? s[4] : 1e9) / s[0]);
            if (s[0] > 0 && s[1] > 0)
                vsPlain.push_back(s[1] / s[0]);
            if (s[0] > 0 && s[2] > 0)
                vsTool.push_back(s[2] / s[0]);
            if (std::getenv("QF_BENCH_ROUNDS"))
                std::printf("    round %d: window %.2f plain %.2f quenfall-ftp %.2f curl %.2f lftp %.2f s\n", r, s[0],
                            s[1], s[2], s[3], s[4]);
        }
        const char* unit = c < 2 ? " MB/s" : " s";
        const int d = c < 2 ? 0 : 2;
        std::printf("%-6s %-20s %-20s %-20s %-20s %-20s %-17s %-17s %-17s\n",
                    c == 0   ? "get"
                    : c == 1 ? "put"
                             : "small",
                    (Spread(t["window"], d) + unit).c_str(), (Spread(t["plain"], d) + unit).c_str(),
                    (Spread(t["qf"], d) + unit).c_str(), (Spread(t["curl"], d) + unit).c_str(),
                    (Spread(t["lftp"], d) + unit).c_str(), Spread(vsPeer, 2).c_str(), Spread(vsPlain, 2).c_str(),
                    Spread(vsTool, 2).c_str());
        // windowMany() does not call around(), since no single file stands out there, so these
        // series exist only for the first two cases.
        if (c < 2)
            std::printf("       the window's command around the transfer: TLS %s s before, %s s after; plain %s s "
                        "before, %s s after\n",
                        Spread(before[&tls], 3).c_str(), Spread(after[&tls], 3).c_str(),
                        Spread(before[&clear], 3).c_str(), Spread(after[&clear], 3).c_str());
        std::printf("       the window thread's CPU time per command: TLS %s s, plain %s s\n",
                    Spread(cpu[&tls], 3).c_str(), Spread(cpu[&clear], 3).c_str());
        before.clear();
        after.clear();
        cpu.clear();
        if (c == 2 && std::getenv("QF_BENCH_LOG")) // what the window said to the server, for a look by hand
            for (const auto& row : tls.w->DebugListBox->Items())
                std::fprintf(stderr, "log: %s\n", row.c_str());
        if (c == 2)
            std::printf("       window TLS data connections: %d resumed the session, %d did not\n",
                        LogCount(*tls.w, "Datenverbindung: Sitzung wiederverwendet") - reusedBefore,
                        LogCount(*tls.w, "Datenverbindung: Sitzung nicht wiederverwendet") - freshBefore);
        std::fflush(stdout);
    }
    clean();
    // The windows go first, while both servers are still running: those end only when this
    // function returns. Each window is destroyed before the local folder it shows is removed.
    for (Win* x : {&tls, &clear}) {
        x->w->btInterruptClick();
        x->w.reset();
        fs::remove_all(x->local);
    }
    fs::remove_all(many);
    fs::remove(netrc);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int mib = argc > 1 ? std::atoi(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (std::system("command -v curl >/dev/null && command -v lftp >/dev/null") != 0) {
        std::fprintf(stderr, "curl and lftp are needed: QF_WITH_PEERS=1 ./tools/install-deps\n");
        return 1;
    }
    QTemporaryDir home;
    ::setenv("HOME", (home.path() + "/home").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    QfApplication app(argc, argv);
    Tz_ToolsInit();
    Tz_InitFixedPaths();
    SaveIniBool("Optionen", "InternetQuestion", false);
    // Passive mode matches what the peers are told to use, and the sounds are turned off so that
    // none is played within a timed command. The settings are stored before the first window is
    // created.
    SaveIniBool("Optionen", "UsePassivMode", true);
    SaveIniBool("Optionen", "SoundIn", false);
    SaveIniBool("Optionen", "SoundOut", false);
    IdKeepFreedMemory();

    const fs::path shm = bench::ScratchFolder("qf-gui-transfer-bench");
    // ScratchFolder() clears only the folders of processes that have ended. One left by an earlier
    // process with the same number as this one looks alive to it, so it is removed here.
    fs::remove_all(shm);
    fs::create_directories(shm);
    {
        std::ofstream f(shm / "src.bin", std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char((i * 2654435761u) >> 13);
        for (int i = 0; i < mib; ++i) {
            // Marks each MiB with its number, so that neighbouring blocks differ. The mark repeats
            // after 256 blocks: block 256 begins like block 0.
            block[0] = char(i);
            f.write(block.data(), std::streamsize(block.size()));
        }
    }
    std::printf("%d MiB through the window's commands vs curl and lftp, passive, %d rounds (median MB/s)\n", mib,
                rounds);
    std::printf("%-10s %-9s %8s %8s %8s %18s %20s\n", "server", "direction", "window", "curl", "lftp", "ratio (spread)",
                "display cpu (spread)");
    const std::string only = argc > 3 ? argv[3] : "";
    for (auto kind : {RealFtpServer::PureFtpd, RealFtpServer::Vsftpd})
        if (only.empty() || only == RealFtpServer::KindName(kind))
            Bench(kind, shm, mib, rounds);

    // Over TLS. The certificate question is answered "Immer vertrauen" (it comes once per
    // server; later connects find the trust file); any other dialog or message box would
    // be a failure, said on stderr and answered with a refusal so that nothing blocks.
    const auto tlsWanted = [&](RealFtpServer::Kind kind) {
        // The third argument picks the runs: nothing runs all, a server's name alone runs only its
        // plain comparison, "tls" runs both servers over TLS, and "tls-" with a server's name runs
        // that one.
        return only.empty() || only == "tls" || only == std::string("tls-") + RealFtpServer::KindName(kind);
    };
    if (tlsWanted(RealFtpServer::Vsftpd) || tlsWanted(RealFtpServer::PureFtpd)) {
        std::string why;
        const TlsTestCerts* certs = TlsTestCerts::Get(&why);
        if (!certs) {
            std::fprintf(stderr, "TLS: %s\n", why.c_str());
            return 1;
        }
        const auto modal = Qf_SetModalHandler([](QDialog& d) {
            if (auto* q = qobject_cast<Tf_CertificateQuestion*>(&d)) {
                // The button is clicked, and no result is made up here, so that the question's own
                // handling of "Immer vertrauen" runs; its outcome is then handed on as the
                // dialog's result.
                q->bnAlways->click();
                return q->result();
            }
            std::fprintf(stderr, "unexpected dialog: %s\n", d.windowTitle().toUtf8().constData());
            return int(QDialog::Rejected);
        });
        const auto boxes = Tz_SetMessageHandler([](const TzMessageRequest& r) {
            std::fprintf(stderr, "message box: %s\n", r.text.toUtf8().constData());
            // Cancel is the refusal where the box offers it; a box without it gets Ok, so the run
            // goes on either way.
            return r.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
        });
        // Text that is no number, 0 and negative counts all become 1, so the small-file case has
        // at least one file to select and fetch.
        const int small = argc > 4 ? std::max(std::atoi(argv[4]), 1) : 200;
        std::printf("\n%d MiB and %d small files through the window's commands over explicit TLS (ftpes://) vs\n"
                    "curl --ssl-reqd and lftp ftp:ssl-force, passive, %d rounds; MB/s (seconds for the small files)\n"
                    "and ratios (higher is better) as median (min-max); \"window plain\" is the window on a plain\n"
                    "server of the same kind in the same rounds\n",
                    mib, small, rounds);
        for (auto kind : {RealFtpServer::Vsftpd, RealFtpServer::PureFtpd})
            if (tlsWanted(kind))
                BenchTls(kind, *certs, shm, mib, rounds, small);
        Tz_SetMessageHandler(boxes);
        Qf_SetModalHandler(modal);
    }
    // Removed last, as both benchmarks take their source file from this folder; until then it
    // holds that file in memory.
    fs::remove_all(shm);
    return 0;
}

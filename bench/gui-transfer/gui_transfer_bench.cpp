// "Download" and "Upload" of one big file through the window's commands, with the
// progress display running, against curl and lftp on the same server in the same run,
// interleaved in an order that turns each round. Also the share of one core the progress
// display takes (see Bench).
#include "BenchCommon.h"
#include "LocalPane.h"
#include "QfApplication.h"
#include "QfOptionValues.h"
#include "QuenfallMain.h"
#include "RealFtpServer.h"
#include "TzListBox.h"
#include "Tz_ini.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include "IdAllocator.h"
#include "IdAntiFreeze.h"
#include "IdFTP.h"

#include <QLineEdit>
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
    auto server = RealFtpServer::Start(kind, &why);
    if (!server) {
        std::printf("  %s: %s\n", RealFtpServer::KindName(kind), why.c_str());
        return;
    }
    const double mb = double(mib) * 1048576.0 / 1e6;
    fs::copy_file(shm / "src.bin", fs::path(server->homeDir()) / "big.bin");
    server->adoptHomeFiles();
    const fs::path local = shm / "local";
    fs::create_directories(local);
    fs::copy_file(shm / "src.bin", local / "up.bin", fs::copy_options::overwrite_existing);

    const fs::path netrc = shm / "netrc";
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
    const auto display = ftp.OnWork;
    const auto process = antiFreeze.OnProcess;
    const decltype(ftp.OnWork) none = [](TIdComponent*, TWorkMode, int64_t) {};
    double metered = 0;
    const auto meter = [&](bool shown) {
        const auto work = shown ? display : none;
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
        fs::remove(local / "big.bin");
        w.LocalRefresh();
        if (!SelectRow(w.lbFiles, "big.bin", true))
            return -1;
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
                const int who = (k + r) % 3;
                freshTarget();
                s[who] = who == 0 ? window() : bench::CommandSeconds(who == 1 ? curlCmd : lftpCmd);
            }
            // The metered pair, its order also turning.
            double cpu[2] = {}, wall[2] = {};
            for (int k = 0; k < 2; ++k) {
                const bool shown = (k + r) % 2 == 0;
                meter(shown);
                freshTarget();
                wall[shown] = window();
                cpu[shown] = metered;
            }
            unmetered();
            if (r == 0)
                continue;
            if (s[0] > 0)
                rates["window"].push_back(mb / s[0]);
            if (s[1] > 0)
                rates["curl"].push_back(mb / s[1]);
            if (s[2] > 0)
                rates["lftp"].push_back(mb / s[2]);
            if (s[0] > 0 && (s[1] > 0 || s[2] > 0))
                ratio.push_back(std::min(s[1] > 0 ? s[1] : 1e9, s[2] > 0 ? s[2] : 1e9) / s[0]);
            if (wall[0] > 0 && wall[1] > 0)
                drawShare.push_back(100.0 * (cpu[1] - cpu[0]) / wall[1]);
            if (std::getenv("QF_BENCH_ROUNDS"))
                std::printf("    round %d: window %.0f curl %.0f lftp %.0f MB/s; metered %.0f / %.0f MB/s, "
                            "cpu %.3f / %.3f s (shown / ignored)\n",
                            r, s[0] > 0 ? mb / s[0] : 0, s[1] > 0 ? mb / s[1] : 0, s[2] > 0 ? mb / s[2] : 0,
                            wall[1] > 0 ? mb / wall[1] : 0, wall[0] > 0 ? mb / wall[0] : 0, cpu[1], cpu[0]);
        }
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
    SaveIniBool("Optionen", "UsePassivMode", true);
    SaveIniBool("Optionen", "SoundIn", false);
    SaveIniBool("Optionen", "SoundOut", false);
    IdKeepFreedMemory();

    const fs::path shm = "/dev/shm/qf-gui-transfer-bench";
    fs::remove_all(shm);
    fs::create_directories(shm);
    {
        std::ofstream f(shm / "src.bin", std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char((i * 2654435761u) >> 13);
        for (int i = 0; i < mib; ++i) {
            block[0] = char(i);
            f.write(block.data(), std::streamsize(block.size()));
        }
    }
    std::printf("%d MiB through the window's commands vs curl and lftp, passive, %d rounds (median MB/s)\n", mib,
                rounds);
    std::printf("%-10s %-9s %8s %8s %8s %18s %20s\n", "server", "direction", "window", "curl", "lftp", "ratio (spread)",
                "display cpu (spread)");
    const char* only = argc > 3 ? argv[3] : nullptr;
    for (auto kind : {RealFtpServer::PureFtpd, RealFtpServer::Vsftpd})
        if (!only || std::string(only) == RealFtpServer::KindName(kind))
            Bench(kind, shm, mib, rounds);
    fs::remove_all(shm);
    return 0;
}

// "Download" and "Upload" of one big file through the window's commands, with the
// progress display running, against curl and lftp on the same server in the same run,
// interleaved. Also the share of one core the progress display takes: the command's CPU
// time with the work events shown less the same command's with them ignored.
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
    // The display's cost: the command's CPU time with the work events shown, less the
    // same command's with them ignored, both measured in the same round.
    const auto withDisplay = w.IdFTP1->OnWork;
    const auto noDisplay = [](TIdComponent*, TWorkMode, int64_t) {};
    double commandCpu = 0;

    const auto windowDown = [&]() -> double {
        fs::remove(local / "big.bin");
        w.LocalRefresh();
        if (!SelectRow(w.lbFiles, "big.bin", true))
            return -1;
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuSeconds();
        w.bnDownloadClick();
        commandCpu = ThreadCpuSeconds() - c0;
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        return fs::exists(local / "big.bin") && fs::file_size(local / "big.bin") == fs::file_size(src) ? s : -1;
    };
    const auto windowUp = [&]() -> double {
        w.LocalRefresh();
        if (!SelectRow(w.lbHomeFiles, "up.bin", false))
            return -1;
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuSeconds();
        w.bnUploadClick();
        commandCpu = ThreadCpuSeconds() - c0;
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        const fs::path there = fs::path(server->homeDir()) / "up.bin";
        return fs::exists(there) && fs::file_size(there) == fs::file_size(src) ? s : -1;
    };

    for (bool download : {true, false}) {
        std::map<std::string, std::vector<double>> rates;
        std::vector<double> drawShare;
        const std::string curlCmd = download ? curl + "-o " + out + " " + url + "big.bin"
                                             : curl + "-T " + src + " " + url + "up.bin";
        const std::string lftpCmd = download ? lftp + "get big.bin -o " + out + "; quit' 127.0.0.1"
                                             : lftp + "put " + src + " -o up.bin; quit' 127.0.0.1";
        for (int r = 0; r <= rounds; ++r) { // round 0 warms up
            w.IdFTP1->OnWork = withDisplay;
            const double q = download ? windowDown() : windowUp();
            const double cpuWith = commandCpu;
            const double c = bench::CommandSeconds(curlCmd);
            w.IdFTP1->OnWork = noDisplay;
            const double bare = download ? windowDown() : windowUp();
            const double cpuBare = commandCpu;
            w.IdFTP1->OnWork = withDisplay;
            const double l = bench::CommandSeconds(lftpCmd);
            if (r == 0)
                continue;
            if (q > 0) {
                rates["window"].push_back(mb / q);
                if (bare > 0)
                    drawShare.push_back(100.0 * (cpuWith - cpuBare) / q);
            }
            if (c > 0)
                rates["curl"].push_back(mb / c);
            if (l > 0)
                rates["lftp"].push_back(mb / l);
        }
        const double q = Median(rates["window"]), cu = Median(rates["curl"]), lf = Median(rates["lftp"]);
        std::printf("%-10s %-9s %10.0f %10.0f %10.0f %8.2f %10.2f %%\n", RealFtpServer::KindName(kind),
                    download ? "download" : "upload", q, cu, lf, q / std::max(cu, lf),
                    Median(drawShare));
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
    std::printf("%-10s %-9s %10s %10s %10s %8s %12s\n", "server", "direction", "window", "curl", "lftp", "ratio",
                "display cpu");
    for (auto kind : {RealFtpServer::PureFtpd, RealFtpServer::Vsftpd})
        Bench(kind, shm, mib, rounds);
    fs::remove_all(shm);
    return 0;
}

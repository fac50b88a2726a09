// "Verbinden" on a big server folder: time to both lists filled and the connection
// closed, against curl's fetch of the same listing, plus event-loop pauses, scrolling
// and peak memory. Interleaved rounds, medians.
#include "BenchCommon.h"
#include "QfApplication.h"
#include "QfSessionRunner.h"
#include "QuenfallMain.h"
#include "RealFtpServer.h"
#include "TzListBox.h"
#include "Tz_ini.h"
#include "Tz_system.h"

#include "IdAllocator.h"
#include "IdFTP.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using bench::Clock;
using bench::Median;
using bench::PeakKiB;

namespace {

// A timer that measures its own lateness: the longest gap between two ticks that
// ended after the mark was set.
class PauseMeter : public QObject {
public:
    // The clock is started before the timer and Reset does not restart it, so ticks and marks
    // share one time scale. Ticks need a running event loop, which is why a blocked loop shows up
    // as a long gap.
    PauseMeter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // The gap counts from the later of the last tick and the mark: a tick at 100 ms, the
            // mark at 130 and the next tick at 190 give 60 ms, not 90. An undisturbed loop still
            // shows about the 5 ms interval.
            const qint64 now = m_clock.nsecsElapsed();
            if (m_marked && m_last >= 0)
                m_longest = std::max(m_longest, now - std::max(m_last, m_markAt));
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    // Forgetting the last tick keeps the time between two rounds, spent on scrolling and curl, out
    // of the next measurement.
    void Reset()
    {
        m_marked = false;
        m_longest = 0;
        m_last = -1;
    }
    void Mark()
    {
        m_marked = true;
        m_markAt = m_clock.nsecsElapsed();
    }
    // Also counts the time since the last tick (a pause still going on).
    double LongestMs()
    {
        // Bench may ask before the timer has ticked again, so the open gap is taken into m_longest
        // here; later calls can only raise it until Reset.
        if (m_marked && m_last >= 0)
            m_longest = std::max(m_longest, m_clock.nsecsElapsed() - std::max(m_last, m_markAt));
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_marked = false;
    qint64 m_markAt = 0;
    qint64 m_last = -1;
    qint64 m_longest = 0;
};

// Jumps through 41 positions from top to bottom and returns the slowest step.
double ScrollWorstMs(TzListBox* list)
{
    QScrollBar* bar = list->verticalScrollBar();
    double worst = 0;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        QElapsedTimer t;
        t.start();
        // Multiplying before dividing keeps the integer steps even: with a maximum of 1000, step 1
        // is 25 and step 40 is 1000. repaint() draws at once, inside the timed span, where
        // update() would just queue it.
        bar->setValue(bar->maximum() * i / steps);
        list->viewport()->repaint();
        worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
    }
    return worst;
}

void Bench(RealFtpServer::Kind kind, int n, int rounds)
{
    RealFtpServer::Options options;
    // Room for the files, the folders and 100 more: n = 100000 gives 101100.
    options.maxListEntries = unsigned(n + n / 100 + 100);
    std::string why;
    auto server = RealFtpServer::Start(kind, &why, options);
    if (!server) {
        std::printf("  %s: %s\n", RealFtpServer::KindName(kind), why.c_str());
        return;
    }
    const fs::path dir = fs::path(server->homeDir()) / "many";
    fs::create_directories(dir);
    for (int i = 0; i < n; ++i)
        std::ofstream(dir / ("file" + std::to_string(i) + (i % 10 ? ".txt" : ".bin")));
    for (int i = 0; i < n / 100; ++i)
        fs::create_directories(dir / ("dir" + std::to_string(i)));
    server->adoptHomeFiles();

    const fs::path netrc = fs::temp_directory_path() / "qf-remote-listing-bench-netrc";
    bench::WriteNetrc(netrc, server->user(), server->password());
    const bool mlsd = kind == RealFtpServer::PureFtpd;
    const std::string curl = "curl -s --netrc-file " + netrc.string() + (mlsd ? " -X MLSD" : "") +
                             " ftp://127.0.0.1:" + std::to_string(server->port()) + "/many/";

    Tf_QuenfallMain w;
    w.show();
    w.edFTPHost->setText(QString::fromStdString(server->host() + ":" + std::to_string(server->port())));
    w.edUserID->setText(QString::fromStdString(server->user()));
    w.edPassword->setText(QString::fromStdString(server->password()));
    PauseMeter meter;
    // Starts the pause count at the listing's arrival, so the wait for the server is left out. The
    // handler refers to meter, so no listing may arrive after this function has returned.
    w.IdFTP1->OnRetrievedDir = [&meter](TIdComponent*) { meter.Mark(); };

    std::vector<double> ours, theirs, pauses, scrolls;
    int files = 0, folders = 0;
    for (int r = 0; r < rounds + 1; ++r) {
        w.edCurDir->setText(QStringLiteral("/many"));
        meter.Reset();
        const auto t0 = Clock::now();
        // Timed as a blocking call: the checks below expect filled lists and a closed connection
        // as soon as it returns.
        w.btConnectClick();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        // The fill's last pause ends when the loop runs again.
        QCoreApplication::processEvents();
        const double pause = meter.LongestMs();
        files = w.lbFiles->Count();
        folders = w.lbDirectory->Count();
        // n is a lower bound, as the folders come on top. A failure ends the rounds, but samples
        // already taken are still reported.
        if (w.IdFTP1->Connected() || files + folders < n) {
            std::printf("  %s: round %d failed (%d files, %d folders)\n", RealFtpServer::KindName(kind), r, files,
                        folders);
            break;
        }
        // Comes after the pause was read, so the scrolling does not count as one.
        const double scroll = ScrollWorstMs(w.lbFiles);
        const double c = bench::CommandSeconds(curl);
        if (r > 0) { // the first round warms up
            ours.push_back(s);
            theirs.push_back(c);
            pauses.push_back(pause);
            scrolls.push_back(scroll);
        }
    }
    w.btInterruptClick();
    // The peak belongs to the whole process and does not fall, so the second server's figure
    // includes the first's.
    std::printf("            peak memory so far %.1f MB\n", double(PeakKiB()) / 1024.0);
    fs::remove(netrc);
    // With no measured round max_element would return the end iterator, which must not be
    // dereferenced.
    if (ours.empty())
        return;
    const double o = Median(ours), t = Median(theirs);
    std::printf("  %-9s %-5s click-to-filled %.3f s (%d files, %d folders)  curl %.3f s  ratio %.2f\n",
                RealFtpServer::KindName(kind), mlsd ? "MLSD" : "LIST", o, files, folders, t, o / t);
    std::printf("            longest event-loop pause after the listing arrived %.1f ms (worst round %.1f ms); "
                "worst scroll repaint %.1f ms\n",
                Median(pauses), *std::max_element(pauses.begin(), pauses.end()),
                *std::max_element(scrolls.begin(), scrolls.end()));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform when the application object is made, so this has to be set before; a
    // value from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // A fresh configuration without the internet question.
    QTemporaryDir home;
    ::setenv("HOME", (home.path() + "/home").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    QfApplication app(argc, argv);
    Tz_ToolsInit();
    Tz_InitFixedPaths();
    SaveIniBool("Optionen", "InternetQuestion", false);
    // As the program does at start.
    IdKeepFreedMemory();
    {
        // In a block of its own so that this window is gone before Bench builds another; the
        // figure is the baseline for the later peaks.
        Tf_QuenfallMain idle;
        idle.show();
        QCoreApplication::processEvents();
        std::printf("peak memory with the window shown, before any listing: %.1f MB\n", double(PeakKiB()) / 1024.0);
    }
    std::printf("\"Verbinden\" on a folder of %d files vs curl's fetch, %d rounds (median)\n", n, rounds);
    for (auto kind : {RealFtpServer::PureFtpd, RealFtpServer::Vsftpd})
        Bench(kind, n, rounds);
    std::printf("  peak memory of the process: %.1f MB\n", double(PeakKiB()) / 1024.0);
    return 0;
}

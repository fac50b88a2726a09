// "Verbinden" on a big server folder: time to both lists filled and the connection
// closed, against curl's fetch of the same listing (FTP) or OpenSSH's sftp "ls -l" (SFTP),
// plus event-loop pauses, scrolling and peak memory. Interleaved rounds, medians.
#include "BenchCommon.h"
#include "QfApplication.h"
#include "QfSessionRunner.h"
#include "QuenfallMain.h"
#include "RealFtpServer.h"
#include "RealSshServer.h"
#include "TzListBox.h"
#include "Tz_ini.h"
#include "Tz_system.h"

#include "IdAllocator.h"
#include "IdFTP.h"
#include "IdSFTPSession.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
    PauseMeter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_marked && m_last >= 0)
                m_longest = std::max(m_longest, now - std::max(m_last, m_markAt));
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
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
    qint64 Now() const { return m_clock.nsecsElapsed(); }
    // When the mark was set (meaningful once marked).
    qint64 MarkedAt() const { return m_marked ? m_markAt : -1; }
    // Also counts the time since the last tick (a pause still going on).
    double LongestMs()
    {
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

// The files of the listed folder: n files and n / 100 folders.
void FillFolder(const fs::path& dir, int n)
{
    fs::create_directories(dir);
    for (int i = 0; i < n; ++i)
        std::ofstream(dir / ("file" + std::to_string(i) + (i % 10 ? ".txt" : ".bin")));
    for (int i = 0; i < n / 100; ++i)
        fs::create_directories(dir / ("dir" + std::to_string(i)));
}

// Marks the meter once per round when the listing has arrived: the abort button goes off
// again as soon as the session's List returns (the FTP cases use OnRetrievedDir, which
// fires at the same point).
class ListingArrived : public QObject {
public:
    ListingArrived(QWidget* abortButton, PauseMeter& meter) : m_meter(meter) { abortButton->installEventFilter(this); }
    void Reset() { m_seen = false; }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!m_seen && e->type() == QEvent::EnabledChange && !static_cast<QWidget*>(o)->isEnabled()) {
            m_seen = true;
            m_meter.Mark();
        }
        return false;
    }

private:
    PauseMeter& m_meter;
    bool m_seen = false;
};

struct Case {
    std::string name, kind, peerName, peer;
    std::function<void()> resetRound; // before each click
    std::function<bool()> connected;
};

// Interleaved rounds of "Verbinden" and the peer's command; the first round warms up.
void Measure(Tf_QuenfallMain& w, PauseMeter& meter, const Case& c, const QString& folder, int n, int rounds)
{
    std::vector<double> ours, theirs, pauses, scrolls, arrivals;
    int files = 0, folders = 0;
    for (int r = 0; r < rounds + 1; ++r) {
        w.edCurDir->setText(folder);
        meter.Reset();
        if (c.resetRound)
            c.resetRound();
        const qint64 clicked = meter.Now();
        const auto t0 = Clock::now();
        w.btConnectClick();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        // The fill's last pause ends when the loop runs again.
        QCoreApplication::processEvents();
        const double pause = meter.LongestMs();
        const double arrival = double(meter.MarkedAt() - clicked) / 1e9;
        files = w.lbFiles->Count();
        folders = w.lbDirectory->Count();
        if (c.connected() || files + folders < n) {
            std::printf("  %s: round %d failed (%d files, %d folders)\n", c.name.c_str(), r, files, folders);
            break;
        }
        const double scroll = ScrollWorstMs(w.lbFiles);
        const double t = bench::CommandSeconds(c.peer);
        if (t < 0) // the command told stderr; the round counts for neither side
            continue;
        if (r > 0) {
            ours.push_back(s);
            theirs.push_back(t);
            pauses.push_back(pause);
            scrolls.push_back(scroll);
            arrivals.push_back(arrival);
        }
    }
    w.btInterruptClick();
    std::printf("            peak memory so far %.1f MB\n", double(PeakKiB()) / 1024.0);
    if (ours.empty()) {
        std::printf("  %s: no round with both sides measured\n", c.name.c_str());
        return;
    }
    const double o = Median(ours), t = Median(theirs);
    std::printf("  %-9s %-5s click-to-filled %.3f s (%d files, %d folders)  %s %.3f s  ratio %.2f\n", c.name.c_str(),
                c.kind.c_str(), o, files, folders, c.peerName.c_str(), t, o / t);
    std::printf("            the listing arrived %.3f s after the click (connect, log in, list)\n", Median(arrivals));
    std::printf("            longest event-loop pause after the listing arrived %.1f ms (worst round %.1f ms); "
                "worst scroll repaint %.1f ms\n",
                Median(pauses), *std::max_element(pauses.begin(), pauses.end()),
                *std::max_element(scrolls.begin(), scrolls.end()));
    std::fflush(stdout);
}

void Bench(RealFtpServer::Kind kind, int n, int rounds)
{
    RealFtpServer::Options options;
    options.maxListEntries = unsigned(n + n / 100 + 100);
    std::string why;
    auto server = RealFtpServer::Start(kind, &why, options);
    if (!server) {
        std::printf("  %s: %s\n", RealFtpServer::KindName(kind), why.c_str());
        return;
    }
    FillFolder(fs::path(server->homeDir()) / "many", n);
    server->adoptHomeFiles();

    // A folder of this run: other runs of this bench may share the machine.
    QTemporaryDir work;
    const fs::path netrc = fs::path(work.path().toStdString()) / "netrc";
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
    w.IdFTP1->OnRetrievedDir = [&meter](TIdComponent*) { meter.Mark(); };
    Case c;
    c.name = RealFtpServer::KindName(kind);
    c.kind = mlsd ? "MLSD" : "LIST";
    c.peerName = "curl";
    c.peer = curl;
    c.connected = [&w] { return w.IdFTP1->Connected(); };
    Measure(w, meter, c, QStringLiteral("/many"), n, rounds);
}

// OpenSSH's sshd with the key login only, against OpenSSH's sftp listing the folder with
// "ls -l" in batch mode; both trust the server's key from the same known_hosts file.
void BenchSftp(int n, int rounds)
{
    RealSshServer::Options options;
    options.password = false; // both clients log in with the same key
    std::string why;
    auto server = RealSshServer::Start(&why, options);
    if (!server) {
        std::printf("  sshd: %s\n", why.c_str());
        return;
    }
    const fs::path folder = fs::path(server->homeDir()) / "many";
    FillFolder(folder, n);
    server->adoptHomeFiles();

    QTemporaryDir workDir; // of this run only, as above
    const fs::path work = workDir.path().toStdString();
    const fs::path known = work / "known_hosts";
    std::ofstream(known) << server->knownHostsLine();
    const fs::path batch = work / "ls.batch";
    std::ofstream(batch) << "ls -l " << folder.string() << "\n";
    const std::string sftp = "sftp -q -o BatchMode=yes -o UserKnownHostsFile=" + known.string() +
                             " -o IdentitiesOnly=yes -o IdentityAgent=none -i " + server->clientKey() + " -P " +
                             std::to_string(server->port()) + " -b " + batch.string() + " " + server->user() +
                             "@127.0.0.1";

    // The peer must list the whole folder, not fail early.
    int lines = 0;
    if (FILE* out = ::popen((sftp + " 2>/dev/null").c_str(), "r")) {
        for (int ch; (ch = std::fgetc(out)) != EOF;)
            lines += ch == '\n';
        ::pclose(out);
    }
    if (lines < n) {
        std::printf("  sshd: sftp listed %d lines only\n", lines);
        return;
    }

    Tf_QuenfallMain w;
    w.show();
    w.edFTPHost->setText(QStringLiteral("sftp://127.0.0.1:%1").arg(server->port()));
    w.edUserID->setText(QString::fromStdString(server->user()));
    w.edPassword->clear();
    w.IdSFTP1->KnownHostsFile = known.string();
    w.IdSFTP1->IdentityFiles = {server->clientKey()};
    w.IdSFTP1->UseAgent = false;
    PauseMeter meter;
    ListingArrived arrived(w.bnAbort, meter);
    Case c;
    c.name = "sshd";
    c.kind = "SFTP";
    c.peerName = "sftp";
    c.peer = sftp;
    c.resetRound = [&arrived] { arrived.Reset(); };
    c.connected = [&w] { return w.IdSFTP1->Connected(); };
    Measure(w, meter, c, QString::fromStdString(folder.string()), n, rounds);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5; // a third argument "ftp" or "sftp" runs only those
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
        Tf_QuenfallMain idle;
        idle.show();
        QCoreApplication::processEvents();
        std::printf("peak memory with the window shown, before any listing: %.1f MB\n", double(PeakKiB()) / 1024.0);
    }
    std::printf("\"Verbinden\" on a folder of %d files vs the peer's fetch, %d rounds (median)\n", n, rounds);
    const std::string only = argc > 3 ? argv[3] : "";
    if (only.empty() || only == "ftp")
        for (auto kind : {RealFtpServer::PureFtpd, RealFtpServer::Vsftpd})
            Bench(kind, n, rounds);
    if (only.empty() || only == "sftp")
        BenchSftp(n, rounds);
    std::printf("  peak memory of the process: %.1f MB\n", double(PeakKiB()) / 1024.0);
    return 0;
}

// The window's transfer queue under load. "batch": the main window, offscreen and logged
// in, runs "Verzeichnis herunterladen" of 10,000 files of 1-16 KiB in 100 folders with 4
// connections while a 5 ms timer measures its own lateness; prints the longest gap
// between two ticks and the distribution until the batch is done. "memory": a stored
// queue of 100,000 waiting items is offered by a new window (the rows filled, nothing
// runs); prints the process's peak memory (VmHWM) before and after.
#include "BenchCommon.h"
#include "QfApplication.h"
#include "QfOptionValues.h"
#include "QfQueue.h"
#include "QfQueueWindow.h"
#include "QfSessionState.h"
#include "QuenfallMain.h"
#include "RealFtpServer.h"
#include "TzListBox.h"
#include "Tz_ini.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include "IdAllocator.h"
#include "IdTransferQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using bench::PeakKiB;

namespace {

// A 5 ms timer that keeps every gap between two of its ticks once started.
class PauseMeter : public QObject {
public:
    PauseMeter()
    {
        m_timer.setInterval(5);
        // Qt's default coarse timer may shift its ticks by about 5 percent; a precise one keeps to
        // the millisecond, so a long gap points to a busy event loop and not to the timer's own
        // rounding.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            // Before Start() m_last is -1, and such a tick records no gap. Nanoseconds over 1e6
            // are milliseconds: ticks at 5,000,000 and 47,000,000 ns give a gap of 42.
            if (m_last >= 0)
                m_gaps.push_back(double(now - m_last) / 1e6);
            m_last = now;
        });
    }
    void Start()
    {
        m_gaps.clear();
        m_clock.start();
        // Zero is the moment the clock started, so the first tick already records the time since
        // Start() as a gap.
        m_last = 0;
        m_timer.start();
    }
    void Stop()
    {
        m_timer.stop();
        m_gaps.push_back(double(m_clock.nsecsElapsed() - m_last) / 1e6); // a pause still going on
    }
    void Print(const char* what) const
    {
        std::vector<double> g = m_gaps;
        if (g.empty())
            return;
        std::sort(g.begin(), g.end());
        // Takes the value at rank q * n of the sorted gaps, held to the last index: of 200 gaps,
        // p99 is index 198 and p99.9 index 199.
        const auto at = [&](double q) { return g[std::min(g.size() - 1, size_t(q * double(g.size())))]; };
        // A gap above 50 ms counts in both figures: gaps of 10, 30 and 80 ms give two over 20 ms
        // and one over 50 ms.
        const long over50 = std::count_if(g.begin(), g.end(), [](double v) { return v > 50; });
        const long over20 = std::count_if(g.begin(), g.end(), [](double v) { return v > 20; });
        std::printf("  %s: %zu ticks of the 5 ms timer; gap between ticks: median %.1f ms, p99 %.1f ms, "
                    "p99.9 %.1f ms, max %.1f ms; %ld gaps over 20 ms, %ld over 50 ms\n",
                    what, g.size(), at(0.5), at(0.99), at(0.999), g.back(), over20, over50);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    std::vector<double> m_gaps;
};

// Runs the event loop until done() holds or the limit has passed; false on the limit.
bool RunUntil(const std::function<bool()>& done, int limitMs)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    QTimer check;
    // The condition is polled, so it is noticed up to 20 ms late, or later when the event loop is
    // blocked. The limit is looked at on the same ticks, after done(), so a condition that holds
    // on the tick past the limit still counts as met.
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        } else if (clock.elapsed() > limitMs) {
            loop.quit();
        }
    });
    check.start();
    loop.exec();
    return ok;
}

// Pseudo-random bytes from a xorshift generator; the same seed and size give the same content in
// each run.
std::string Bytes(size_t seed, size_t size)
{
    std::string s(size, '\0');
    // A xorshift state of zero would stay zero for ever. The factor is odd, so the product is zero
    // only if seed + 1 is a multiple of 2^32, which the seeds 0 to 9999 used here are not.
    uint32_t x = 0x9E3779B9u * uint32_t(seed + 1);
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return s;
}

// 10,000 files of 1-16 KiB in 100 folders (as tree_bench's small tree).
void MakeTree(const fs::path& root)
{
    for (int i = 0; i < 10000; ++i) {
        // Each of the 100 folders gets 100 files, and a file keeps its own number: file 205
        // becomes d5/f205.
        const fs::path folder = root / ("d" + std::to_string(i % 100));
        fs::create_directories(folder);
        // Spreads the sizes over 1024 to 16384 bytes: i = 1 gives 1024 + 7919 = 8943, i = 2 gives
        // 1024 + 15838 % 15361 = 1501. The largest product, 9999 * 7919, fits an int.
        const std::string data = Bytes(size_t(i), size_t(1024 + (i * 7919) % (15 * 1024 + 1)));
        std::ofstream(folder / ("f" + std::to_string(i)), std::ios::binary)
            .write(data.data(), std::streamsize(data.size()));
    }
}

// A folder that does not exist sets ec and gives 0, so a batch that delivered nothing is reported
// as such and does not end in an exception.
size_t CountFiles(const fs::path& root)
{
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        n += it->is_regular_file();
    return n;
}

// Returns 0 only when the batch ended within the limit and all 10,000 files are on disk; main
// passes this on as the exit code.
int Batch(RealFtpServer::Kind kind, int connections)
{
    RealFtpServer::Options options;
    options.passivePortCount = 63; // many short data connections at once
    std::string why;
    auto server = RealFtpServer::Start(kind, &why, options);
    if (!server) {
        std::printf("  %s: %s\n", RealFtpServer::KindName(kind), why.c_str());
        return 1;
    }
    MakeTree(fs::path(server->homeDir()) / "baum");
    server->adoptHomeFiles();
    QTemporaryDir target;

    Tf_QuenfallMain w;
    w.show();
    QfOptions.QueueConnections = connections;
    w.edFTPHost->setText(QString::fromStdString(server->host() + ":" + std::to_string(server->port())));
    w.edUserID->setText(QString::fromStdString(server->user()));
    w.edPassword->setText(QString::fromStdString(server->password()));
    // The login is judged as soon as this call returns, so connecting has to run to its end inside
    // it.
    w.btConnectClick();
    if (!w.SessionState->LoggedIn()) {
        std::printf("  %s: not logged in\n", RealFtpServer::KindName(kind));
        return 1;
    }
    w.GotoDir(target.path().toStdString());
    w.Tz_FtpChangeDir("/");
    bool selected = false;
    // Field 1 of a row is compared with the folder's name. The loop ends at the first match;
    // without one the run stops before anything is timed.
    for (int r = 0; r < w.lbDirectory->Count() && !selected; ++r)
        if (GetFieldStr(TzSepRecord, w.lbDirectory->Item(r), 1) == "baum") {
            w.lbDirectory->SetItemIndex(r);
            selected = true;
        }
    if (!selected) {
        std::printf("  %s: no folder baum on the server\n", RealFtpServer::KindName(kind));
        return 1;
    }
    // Events left over from the login and the listings are handled now, so that the meter does not
    // count them as pauses of the batch.
    QCoreApplication::processEvents();

    PauseMeter meter;
    meter.Start();
    QElapsedTimer clock;
    clock.start();
    // From the event loop, as a click would: the menu entry's own time counts as a pause.
    QTimer::singleShot(0, &w, [&w] { w.VerzeichnisHerunterladen1->trigger(); });
    const bool done = RunUntil(
        [&w] {
            // No queue yet means the command has not got that far, so the wait goes on. Finished
            // totals alone are not enough: the window's waiting rows must be gone too, so that the
            // display's catching up is measured as well.
            TIdTransferQueue* q = w.Queue->Queue();
            return q && q->Totals().Finished() && w.Queue->Window()->lvQueue->model()->rowCount() == 0;
        },
        600000);
    // Stopped before the files are counted, or the walk over the folders would be recorded as a
    // pause of the event loop.
    meter.Stop();
    const double s = double(clock.elapsed()) / 1000.0;
    const TIdQueueTotals t = w.Queue->Queue()->Totals();
    const size_t files = CountFiles(fs::path(target.path().toStdString()) / "baum");
    std::printf("%s, %d connections: %s in %.1f s; %zu files arrived, %zu done, %zu failed; rows: %d done, %d "
                "failed\n",
                RealFtpServer::KindName(kind), connections, done ? "batch done" : "NOT DONE (limit)", s, files,
                size_t(t.Done), size_t(t.Failed), w.Queue->Window()->lvDone->model()->rowCount(),
                w.Queue->Window()->lvFailed->model()->rowCount());
    meter.Print("event loop during the batch");
    std::printf("  peak memory of the process: %.1f MB\n", double(PeakKiB()) / 1024.0);
    std::fflush(stdout);
    return done && files == 10000 ? 0 : 1;
}

// The stored queue the memory case offers: n waiting file items with paths of a usual length.
int WriteStoredQueue(int n)
{
    TIdQueueOptions o;
    o.StateFile = TQfQueue::StateFileName();
    // Nothing is transferred here, so the session factory can hand out null; the queue serves only
    // to write its state file.
    TIdTransferQueue queue([] { return std::unique_ptr<TIdRemoteSession>(); }, o);
    TIdSessionLogin login;
    login.Host = "127.0.0.1";
    login.Port = 2121;
    login.User = "qftest";
    queue.SetBatchInfo(TQfQueue::BatchInfoOf(login, TIdTlsMode::Plain, TQfProtocol::Ftp));
    for (int i = 0; i < n; ++i) {
        const std::string rel = "/photos/2024/album-" + std::to_string(i / 1000) + "/IMG_" + std::to_string(i) + ".jpg";
        queue.AddDownload("/home/user/site" + rel, "/home/someone/Downloads/site" + rel, false, 123456);
    }
    std::string why;
    if (!queue.Save(&why)) {
        std::fprintf(stderr, "cannot write the stored queue: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

int Memory(const char* self, int n)
{
    // The peak after main's first window has come and gone. VmHWM does not fall, so the later peak
    // less this one is what the stored queue adds.
    const long idle = PeakKiB();
    // The file is written by a child process, because building the items here would raise this
    // process's peak before the window is measured.
    if (std::system((std::string("'") + self + "' write-queue " + std::to_string(n)).c_str()) != 0)
        return 1;
    std::printf("a stored queue of %d waiting items (%.1f MB file), offered by a new window:\n", n,
                double(fs::file_size(TQfQueue::StateFileName())) / 1e6);
    PauseMeter meter;
    meter.Start();
    Tf_QuenfallMain w;
    w.show();
    const bool shown = RunUntil([&w, n] { return w.Queue->Window()->lvQueue->model()->rowCount() == n; }, 120000);
    meter.Stop();
    const long after = PeakKiB();
    std::printf("  %s; peak memory %.1f MB (%.1f MB with the window shown before, so the queue adds %.1f MB)\n",
                shown ? "all rows shown" : "NOT all rows shown", double(after) / 1024.0, double(idle) / 1024.0,
                double(after - idle) / 1024.0);
    meter.Print("event loop while the window reads and shows it");
    return shown ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string mode = argc > 1 ? argv[1] : "";
    // Handled before HOME is redirected below; otherwise the child would write the queue into a
    // temporary folder of its own, which is gone when it ends.
    if (mode == "write-queue") { // the memory case's child: the configuration comes from its parent
        QCoreApplication app(argc, argv);
        Tz_ToolsInit();
        Tz_InitFixedPaths();
        return WriteStoredQueue(argc > 2 ? std::atoi(argv[2]) : 100000);
    }
    if (mode != "batch" && mode != "memory") {
        std::fprintf(stderr, "usage: gui_queue_bench batch [pyftpdlib|vsftpd] [connections]\n"
                             "       gui_queue_bench memory [items]\n");
        return 2;
    }
    // A fresh configuration without the internet question.
    QTemporaryDir home;
    ::setenv("HOME", (home.path() + "/home").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    // The application and the path setup come after the two variables are set, so that whatever
    // they read from the environment already points into the temporary folder.
    QfApplication app(argc, argv);
    Tz_ToolsInit();
    Tz_InitFixedPaths();
    SaveIniBool("Optionen", "InternetQuestion", false);
    IdKeepFreedMemory(); // as the program does at start
    {
        // Showing and destroying one window first puts the one-time costs of a first window into
        // the baseline, so they are neither timed nor charged to the queue.
        Tf_QuenfallMain idle;
        idle.show();
        QCoreApplication::processEvents();
    }
    if (mode == "memory")
        return Memory(argv[0], argc > 2 ? std::atoi(argv[2]) : 100000);
    const std::string server = argc > 2 ? argv[2] : "pyftpdlib";
    const int connections = argc > 3 ? std::atoi(argv[3]) : 4;
    return Batch(server == "vsftpd" ? RealFtpServer::Vsftpd : RealFtpServer::PyFtpdLib, connections);
}

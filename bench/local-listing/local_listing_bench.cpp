// Local listing benchmark: GotoDir on a folder of N files until the list is filled
// and painted, peak memory, against `ls -l` on the same folder in the same run.
// Usage: bench_local_listing [rounds]          (driver: both sizes, interleaved)
//        bench_local_listing --child DIR        (one measurement, printed as a line)
#include "BenchCommon.h"
#include "QfApplication.h"
#include "QuenfallMain.h"
#include "TzListBox.h"
#include "Tz_system.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using bench::Median;

namespace {

class PaintSpy : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

int Child(int argc, char** argv, const std::string& dir)
{
    QfApplication app(argc, argv);
    QTemporaryDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    ::setenv("HOME", config.path().toUtf8().constData(), 1);
    Tz_ToolsInit();
    Tf_QuenfallMain w;
    w.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents();
    const long baseKb = bench::PeakKiB();
    PaintSpy spy;
    w.lbHomeFiles->viewport()->installEventFilter(&spy);
    QElapsedTimer t;
    t.start();
    w.GotoDir(dir);
    const double filledMs = double(t.nsecsElapsed()) / 1e6;
    // Paint the rows the list shows now, as the next frame would.
    w.lbHomeFiles->viewport()->repaint();
    const double paintedMs = spy.painted ? double(t.nsecsElapsed()) / 1e6 : -1;
    std::printf("%d %.1f %.1f %ld %ld\n", w.lbHomeFiles->Count(), filledMs, paintedMs, bench::PeakKiB(), baseKb);
    return 0;
}

// Start-up in the folder: the window lists the working folder of N files at creation.
// Prints the time until it is shown with its list painted, then the longest stall of
// the event loop during the next three seconds (a 10 ms timer measuring its own
// lateness), and the peak memory.
int ChildStart(int argc, char** argv, const std::string& dir)
{
    QTemporaryDir config;
    ::setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    ::setenv("HOME", config.path().toUtf8().constData(), 1);
    if (::chdir(dir.c_str()) != 0)
        return 1;
    QElapsedTimer t;
    t.start();
    QfApplication app(argc, argv);
    Tz_ToolsInit();
    Tf_QuenfallMain w;
    PaintSpy spy;
    w.lbHomeFiles->viewport()->installEventFilter(&spy);
    w.show();
    while (!spy.painted && t.elapsed() < 60000)
        app.processEvents(QEventLoop::AllEvents, 5);
    const double startMs = double(t.nsecsElapsed()) / 1e6;
    QElapsedTimer tick;
    tick.start();
    qint64 last = 0, worst = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = tick.elapsed();
        worst = std::max(worst, now - last - 10);
        last = now;
    });
    timer.start(10);
    while (tick.elapsed() < 3000)
        app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    std::printf("%d %.1f %lld %ld\n", w.lbHomeFiles->Count(), startMs, static_cast<long long>(worst), bench::PeakKiB());
    return 0;
}

struct Ours {
    int rows = 0;
    double filledMs = 0, paintedMs = 0;
    long peakKb = 0, baseKb = 0;
};

Ours RunOurs(const std::string& self, const std::string& dir)
{
    QProcess p;
    p.start(QString::fromStdString(self), {QStringLiteral("--child"), QString::fromStdString(dir)});
    p.waitForFinished(120000);
    Ours o;
    std::sscanf(p.readAllStandardOutput().constData(), "%d %lf %lf %ld %ld", &o.rows, &o.filledMs, &o.paintedMs,
                &o.peakKb, &o.baseKb);
    return o;
}

// Wall time and peak memory of `ls -l dir` with its output thrown away.
std::pair<double, long> RunLs(const std::string& dir)
{
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("ls", "ls", "-l", dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    return {double(t.nsecsElapsed()) / 1e6, ru.ru_maxrss};
}

void Fill(const std::string& dir, int n)
{
    QDir().mkpath(QString::fromStdString(dir));
    std::string name;
    for (int i = 0; i < n; ++i) {
        name = dir + "/Datei_" + std::to_string((i * 7919) % n) + (i % 3 == 0 ? ".txt" : i % 3 == 1 ? ".HTM" : ".jpg");
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (i % 5)
                (void)!::write(fd, name.data(), size_t(i % 97));
            ::close(fd);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child")
        return Child(argc, argv, argv[2]);
    if (argc >= 3 && std::string(argv[1]) == "--start")
        return ChildStart(argc, argv, argv[2]);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir tmp;
    const std::string self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toStdString();
    std::printf("%8s %10s %10s %10s %9s %9s %9s %7s\n", "files", "filled ms", "painted ms", "ls -l ms", "ratio",
                "peak MB", "delta MB", "ls MB");
    std::vector<std::string> dirs;
    for (int n : {10000, 100000}) {
        const std::string dir = tmp.path().toStdString() + "/f" + std::to_string(n);
        Fill(dir, n);
        std::vector<double> filled, painted, ls;
        long peak = 0, delta = 0, lsPeak = 0;
        int rows = 0;
        for (int r = 0; r < rounds; ++r) {
            const auto [lsMs, lsKb] = RunLs(dir);
            ls.push_back(lsMs);
            lsPeak = std::max(lsPeak, lsKb);
            const Ours o = RunOurs(self, dir);
            rows = o.rows;
            filled.push_back(o.filledMs);
            painted.push_back(o.paintedMs);
            peak = std::max(peak, o.peakKb);
            delta = std::max(delta, o.peakKb - o.baseKb);
        }
        std::printf("%8d %10.1f %10.1f %10.1f %9.2f %9.1f %9.1f %7.1f%s\n", n, Median(filled), Median(painted),
                    Median(ls), Median(painted) / std::max(0.001, Median(ls)), double(peak) / 1024,
                    double(delta) / 1024, double(lsPeak) / 1024, rows == n ? "" : "  (row count differs!)");
        dirs.push_back(dir);
    }
    // Start-up with the big folder as the working folder (the list shows it at once).
    std::printf("\n%8s %10s %14s %9s\n", "files", "start ms", "worst stall ms", "peak MB");
    for (size_t i = 0; i < dirs.size(); ++i) {
        QProcess p;
        p.start(QString::fromStdString(self), {QStringLiteral("--start"), QString::fromStdString(dirs[i])});
        p.waitForFinished(180000);
        int rows = 0;
        double startMs = 0;
        long long stall = 0;
        long peakKb = 0;
        std::sscanf(p.readAllStandardOutput().constData(), "%d %lf %lld %ld", &rows, &startMs, &stall, &peakKb);
        std::printf("%8d %10.1f %14lld %9.1f\n", rows, startMs, stall, double(peakKb) / 1024);
    }
    return 0;
}

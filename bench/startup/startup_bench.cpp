// Startup benchmark: builds the main window the way the program does and reports
// the time from process start (as the kernel records it) and from entering main()
// to the window's first paint; further rounds build and show the window again in
// the same process (warm). Runs with a fresh configuration folder.
// Usage: bench_startup [rounds]   (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "QfApplication.h"
#include "QuenfallMain.h"
#include "Tz_system.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Seconds since boot at which this process started (clock ticks of the kernel).
double ProcessStartSeconds()
{
    std::ifstream in("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    const auto close = all.rfind(')');
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        rest >> field; // field 22 is starttime
    return std::stod(field) / double(sysconf(_SC_CLK_TCK));
}

double BootSecondsNow()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Waits until the window has been painted once.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest)
            painted = true;
        return false;
    }
};

double ShowOnce()
{
    QElapsedTimer t;
    t.start();
    Tf_QuenfallMain w;
    FirstPaint fp;
    w.installEventFilter(&fp);
    w.show();
    while (!fp.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    w.removeEventFilter(&fp);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    Tz_ToolsInit();
    QfApplication app(argc, argv);
    const double first = ShowOnce();
    const double fromMain = double(sinceMain.nsecsElapsed()) / 1e6;
    const double fromProcess = (BootSecondsNow() - ProcessStartSeconds()) * 1000.0;

    std::vector<double> warm;
    for (int i = 1; i < rounds; ++i)
        warm.push_back(ShowOnce());
    std::sort(warm.begin(), warm.end());

    std::printf("platform: %s\n", qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("process start to window painted: %.0f ms (kernel clock ticks, +-10 ms)\n", fromProcess);
    std::printf("main() to window painted: %.1f ms (window alone: %.1f ms)\n", fromMain, first);
    if (!warm.empty())
        std::printf("warm rounds (%zu): min %.1f ms, median %.1f ms, max %.1f ms\n", warm.size(), warm.front(),
                    warm[warm.size() / 2], warm.back());
    return 0;
}

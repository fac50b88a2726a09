/*
 * Reports an FTP engine's transfers on stderr. The constructor hooks handlers into the engine: the
 * begin event resets the counters and the clock, work events draw at least 100 ms apart, and the
 * end event draws the closing line. The destructor clears the handlers, since they hold this
 * object's address, so the engine must outlive it.
 */
#include "Progress.h"

#include <cstdio>
#include <unistd.h>

std::string QfHumanBytes(double b)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    // 1536 is divided once and prints as "1.5 KiB"; the limit on u keeps larger values in TiB.
    while (b >= 1024 && u < 4) {
        b /= 1024;
        ++u;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, u ? "%.1f %s" : "%.0f %s", b, units[u]);
    return buf;
}

ToolProgress::ToolProgress(TIdFTP& ftp) : m_ftp(ftp), m_tty(::isatty(2))
{
    m_ftp.OnWorkBegin = [this](TIdComponent*, TWorkMode, int64_t max) {
        m_max = max;
        m_count = 0;
        m_start = m_lastDraw = std::chrono::steady_clock::now();
    };
    m_ftp.OnWork = [this](TIdComponent*, TWorkMode, int64_t count) {
        m_count = count;
        if (std::chrono::steady_clock::now() - m_lastDraw >= std::chrono::milliseconds(100))
            draw(false);
    };
    m_ftp.OnWorkEnd = [this](TIdComponent*, TWorkMode) { draw(true); };
}

ToolProgress::~ToolProgress()
{
    m_ftp.OnWorkBegin = nullptr;
    m_ftp.OnWork = nullptr;
    m_ftp.OnWorkEnd = nullptr;
}

void ToolProgress::draw(bool final)
{
    const auto now = std::chrono::steady_clock::now();
    m_lastDraw = now;
    const double secs = std::chrono::duration<double>(now - m_start).count();
    const double speed = secs > 0 ? double(m_count) / secs : 0;
    std::string line = QfHumanBytes(double(m_count));
    if (m_max > 0)
        line += " of " + QfHumanBytes(double(m_max));
    line += ", " + QfHumanBytes(speed) + "/s";
    // 90 seconds print as ", 1:30 left"; an unknown size or a zero speed gives no estimate.
    if (m_max > 0 && speed > 0 && !final) {
        const long left = long(double(m_max - m_count) / speed);
        char buf[32];
        std::snprintf(buf, sizeof buf, ", %ld:%02ld left", left / 60, left % 60);
        line += buf;
    }
    // On a terminal the line is redrawn in place; in a log each redraw is a line of its own.
    if (m_tty)
        std::fprintf(stderr, "\r%-70s%s", line.c_str(), final ? "\n" : "");
    else if (final || !m_drawn)
        std::fprintf(stderr, "%s\n", line.c_str());
    // Off a terminal this holds back further draws until a final one.
    m_drawn = true;
}

// Transfer progress on stderr: bytes, speed and remaining time, redrawn at most ten times
// a second while the transfer runs.
#pragma once

#include "IdFTP.h"

#include <chrono>
#include <string>

// A byte count as "512 B", "1.5 MiB" and so on.
std::string QfHumanBytes(double bytes);

class ToolProgress {
public:
    explicit ToolProgress(TIdFTP& ftp);
    ~ToolProgress();

private:
    void draw(bool final);
    TIdFTP& m_ftp;
    int64_t m_max = 0;
    int64_t m_count = 0;
    bool m_tty = false;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};

// Keeps a GUI alive while its engine blocks: every wait of the engine's connections is cut
// into slices, and between slices the anti-freeze lets the application process its events.
// It belongs to one engine (TIdFTP::AntiFreeze) and runs on that engine's thread, so
// engines on other threads never call it; an engine without one processes no events.
#pragma once

#include <chrono>
#include <functional>

class TIdAntiFreeze {
public:
    // No slice is longer, with or without an anti-freeze: a stop must end a wait within
    // a quarter second.
    static constexpr int kLongestSliceMs = 100;

    bool Active = true;
    // When true, events are processed only once a wait has lasted IdleTimeOut.
    bool OnlyWhenIdle = true;
    int IdleTimeOut = 250; // milliseconds
    // What "process events" means; defaults to QCoreApplication::processEvents.
    std::function<void()> OnProcess;

    // Called by the TCP layer between wait slices; waitedMs is how long the wait has lasted.
    void DoProcess(int waitedMs);
    // Called between blocks of a transfer; processes events at most every few milliseconds
    // so a fast transfer is not slowed down by the GUI.
    void DoIdle();
    // Longest slice a wait may block before calling DoProcess again.
    int SliceMs() const;

private:
    void process();
    std::chrono::steady_clock::time_point m_lastIdle{};
};

// Keeps the GUI alive while the engine blocks: every wait of the TCP layer is cut into
// slices, and between slices the anti-freeze lets the application process its events.
#pragma once

#include <functional>

class TIdAntiFreeze {
public:
    TIdAntiFreeze();
    ~TIdAntiFreeze();

    bool Active = true;
    // When true, events are processed only once a wait has lasted IdleTimeOut.
    bool OnlyWhenIdle = true;
    int IdleTimeOut = 250; // milliseconds
    // What "process events" means; defaults to QCoreApplication::processEvents.
    std::function<void()> OnProcess;

    // Called by the TCP layer between wait slices; waitedMs is how long the wait has lasted.
    static void DoProcess(int waitedMs);
    // Called between blocks of a transfer; processes events at most every few milliseconds
    // so a fast transfer is not slowed down by the GUI.
    static void DoIdle();
    // Longest slice a wait may block before calling DoProcess again (at most 100 ms,
    // so the stop signal ends a wait quickly).
    static int SliceMs();

private:
    static TIdAntiFreeze* s_instance;
};

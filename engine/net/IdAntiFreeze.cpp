/*
 * Keeps an application responsive from inside blocking work. DoProcess serves waits and DoIdle
 * serves transfers, both ending in process(), while SliceMs tells a wait how long it may block
 * before the next turn.
 */
#include "IdAntiFreeze.h"

#include <QCoreApplication>
#include <algorithm>

void TIdAntiFreeze::process()
{
    if (OnProcess)
        OnProcess();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TIdAntiFreeze::DoProcess(int waitedMs)
{
    if (!Active || (OnlyWhenIdle && waitedMs < IdleTimeOut))
        return;
    process();
}

void TIdAntiFreeze::DoIdle()
{
    if (!Active)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Turns lie at least 15 ms apart: a call 10 ms after the last turn returns and leaves
    // m_lastIdle as it was.
    if (now - m_lastIdle < std::chrono::milliseconds(15))
        return;
    m_lastIdle = now;
    process();
}

int TIdAntiFreeze::SliceMs() const
{
    // Short slices keep repaints and the abort button snappy.
    if (!Active)
        return kLongestSliceMs;
    if (!OnlyWhenIdle)
        return 20;
    return IdleTimeOut > 0 ? std::min(IdleTimeOut, kLongestSliceMs) : kLongestSliceMs;
}

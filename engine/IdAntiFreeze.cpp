/*
 * Keeps the application responsive during blocking waits by running OnProcess or, without one, the
 * Qt event loop. The static functions act on the instance created last and do nothing while there
 * is none or it is inactive. SliceMs gives the length of one wait, and DoProcess takes the time
 * waited.
 */
#include "IdAntiFreeze.h"

#include <QCoreApplication>
#include <chrono>

TIdAntiFreeze* TIdAntiFreeze::s_instance = nullptr;

TIdAntiFreeze::TIdAntiFreeze() { s_instance = this; }

TIdAntiFreeze::~TIdAntiFreeze()
{
    // A newer instance may have taken over the slot; it must stay registered.
    if (s_instance == this)
        s_instance = nullptr;
}

void TIdAntiFreeze::DoProcess(int waitedMs)
{
    TIdAntiFreeze* af = s_instance;
    if (!af || !af->Active)
        return;
    if (af->OnlyWhenIdle && waitedMs < af->IdleTimeOut)
        return;
    if (af->OnProcess)
        af->OnProcess();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TIdAntiFreeze::DoIdle()
{
    TIdAntiFreeze* af = s_instance;
    if (!af || !af->Active)
        return;
    static auto last = std::chrono::steady_clock::time_point();
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(15))
        return;
    // Set before the handler runs, so a nested DoIdle call within 15 ms returns at once.
    last = now;
    if (af->OnProcess)
        af->OnProcess();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

int TIdAntiFreeze::SliceMs()
{
    // Short slices keep repaints and the abort button snappy; without an
    // anti-freeze there is nothing to do between slices.
    TIdAntiFreeze* af = s_instance;
    if (!af || !af->Active)
        return 1000;
    // When OnlyWhenIdle is set, a full slice just meets the IdleTimeOut check in DoProcess.
    return af->OnlyWhenIdle ? (af->IdleTimeOut > 0 ? af->IdleTimeOut : 250) : 20;
}

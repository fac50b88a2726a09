#include "IdAntiFreeze.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>

TIdAntiFreeze* TIdAntiFreeze::s_instance = nullptr;

TIdAntiFreeze::TIdAntiFreeze() { s_instance = this; }

TIdAntiFreeze::~TIdAntiFreeze()
{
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
    last = now;
    if (af->OnProcess)
        af->OnProcess();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

int TIdAntiFreeze::SliceMs()
{
    // Short slices keep repaints and the abort button snappy. Even without an
    // anti-freeze the stop signal is looked at between slices: a stop must end a
    // wait within a quarter second, so no slice is longer than 100 ms.
    constexpr int kLongest = 100;
    TIdAntiFreeze* af = s_instance;
    if (!af || !af->Active)
        return kLongest;
    if (!af->OnlyWhenIdle)
        return 20;
    return af->IdleTimeOut > 0 ? std::min(af->IdleTimeOut, kLongest) : kLongest;
}

/*
 * Asks both callbacks of TIdWaits afresh at each turn, so a stop or a changed anti-freeze counts
 * from the next slice on; either callback may be empty.
 */
#include "IdWaits.h"

#include "IdAntiFreeze.h"
#include "IdException.h"

void TIdWaits::CheckStop() const
{
    if (ShouldStop && ShouldStop())
        throw EIdStopped("Operation stopped.");
}

namespace {
TIdAntiFreeze* current(const TIdWaits& w) { return w.AntiFreeze ? w.AntiFreeze() : nullptr; }
} // namespace

int TIdWaits::SliceMs() const
{
    const TIdAntiFreeze* af = current(*this);
    // Without an anti-freeze a slice is still bounded, so a waiting loop gets back to CheckStop.
    return af ? af->SliceMs() : TIdAntiFreeze::kLongestSliceMs;
}

void TIdWaits::Between(int waitedMs) const
{
    if (TIdAntiFreeze* af = current(*this))
        af->DoProcess(waitedMs);
}

void TIdWaits::Idle() const
{
    if (TIdAntiFreeze* af = current(*this))
        af->DoIdle();
}

// What every wait of a connection consults between its slices: the stop signal and the
// anti-freeze. Each engine hands its own to each of its connections, so engines on
// different threads share nothing here.
#pragma once

#include <functional>

class TIdAntiFreeze;

struct TIdWaits {
    // Asked before and between slices; true ends the wait with EIdStopped.
    std::function<bool()> ShouldStop;
    // The anti-freeze that gets its turn between slices and between transfer blocks
    // (empty, or null returned: none). Asked at each turn, so an engine's current one
    // counts, also for connections it opened before.
    std::function<TIdAntiFreeze*()> AntiFreeze;

    // Raises EIdStopped when the stop signal is up.
    void CheckStop() const;
    // How long one slice may block.
    int SliceMs() const;
    // Between two slices of a wait that has lasted waitedMs.
    void Between(int waitedMs) const;
    // Between two blocks of a transfer.
    void Idle() const;
};

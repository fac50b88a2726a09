// Common base of the engine's objects that appear as the sender of an event.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Passed with a text through TIdStatusEvent. The hs values report connection steps and the ftp
// values transfer steps, such as ftpTransfer when a download starts.
enum class TIdStatus {
    hsResolving,
    hsConnecting,
    hsConnected,
    hsDisconnecting,
    hsDisconnected,
    hsStatusText,
    ftpTransfer,
    ftpReady,
    ftpAborted
};

class TIdComponent {
public:
    // Being virtual, it lets an object be deleted through a TIdComponent pointer and lets a
    // handler use dynamic_cast on its sender.
    virtual ~TIdComponent() = default;
    std::string Name;
};

using TIdStatusEvent = std::function<void(TIdComponent* sender, TIdStatus status, const std::string& text)>;
using TIdNotifyEvent = std::function<void(TIdComponent* sender)>;

enum class TWorkMode { wmRead, wmWrite };

using TIdWorkBeginEvent = std::function<void(TIdComponent* sender, TWorkMode mode, int64_t countMax)>;
using TIdWorkEvent = std::function<void(TIdComponent* sender, TWorkMode mode, int64_t count)>;
using TIdWorkEndEvent = std::function<void(TIdComponent* sender, TWorkMode mode)>;

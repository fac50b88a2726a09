// A logging intercept: once attached to a connection it sees every line sent and received.
// Secrets (the arguments of PASS, ACCT and XAUT) are masked before anyone sees them.
#pragma once

#include "IdComponent.h"

#include <functional>
#include <string>

class TIdLogEvent : public TIdComponent {
public:
    bool Active = true;
    std::function<void(const std::string& line)> OnSent;
    std::function<void(const std::string& line)> OnReceived;

    void LogSent(const std::string& line) const;
    void LogReceived(const std::string& line) const;

    // "PASS secret" -> "PASS ****"; other lines unchanged.
    static std::string MaskSecrets(const std::string& line);
};

// Fuzzes the PASV and EPSV reply parsers: only EConvertError may escape, an EPSV port is one
// the reply really names, and a passive connection always goes to the control peer.
#include "IdFTP.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::string ip;
        uint16_t port = 0;
        TIdFTP::ParsePasvReply(text, ip, port);
        if (TIdFTP::PassiveTarget(ip, "203.0.113.7", true) != "203.0.113.7")
            std::abort();
        (void)TIdFTP::PassiveTarget(ip, "203.0.113.7", false);
    } catch (const EConvertError&) {
    }
    try {
        const uint16_t port = TIdFTP::ParseEpsvReply(text);
        if (port == 0 || text.find(std::to_string(port)) == std::string::npos)
            std::abort();
    } catch (const EConvertError&) {
    }
    return 0;
}

// Value types of a remote session that the protocol engines share.
#pragma once

#include "IdTlsTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// ASCII or binary: announced to the server, bytes are never converted. A protocol
// without the distinction ignores it.
enum class TIdFTPTransferType { ftASCII, ftBinary };

// Server, port and account of the next connect.
struct TIdSessionLogin {
    std::string Host;
    uint16_t Port = 21;
    std::string User;
    std::string Password;
};

// How the connection is made: passive data connections and the proxy in front of the
// server. Kinds of proxy are the FTP engine's ten (0 = none).
struct TIdConnectionOptions {
    bool Passive = false;
    int ProxyType = 0;
    std::string ProxyHost;
    uint16_t ProxyPort = 0;
    std::string ProxyUser;
    std::string ProxyPassword;
    // Encryption (FTP over TLS): the mode, a CA file instead of the system's store, and
    // certificate fingerprints trusted whatever their check says (see IdTlsTypes.h).
    TIdTlsMode Tls = TIdTlsMode::Plain;
    std::string TlsCAFile;
    std::vector<std::string> TrustedFingerprints;
};

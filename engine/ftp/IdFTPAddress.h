// The server field's text: "host", "host:port", "[2001:db8::1]:port", each optionally
// after a scheme that sets the protection: "ftp://" plain, "ftpes://" explicit TLS
// (required), "ftps://" implicit TLS (port 990 unless given). The window and the
// command-line driver read server texts through this one reader.
#pragma once

#include "IdTlsTypes.h"

#include <cstdint>
#include <string>

struct TIdServerAddress {
    std::string Host; // without brackets
    uint16_t Port = 21;
    TIdTlsMode Mode = TIdTlsMode::Plain;
    bool SchemeGiven = false; // false: Mode is the default passed in
    bool PortGiven = false;
};

// Reads text (surrounding blanks and one trailing "/" are ignored). A text without a
// scheme gets defaultMode, and port 990 when that mode is Implicit, else 21. False, with
// the reason in *error, for an unknown scheme, an empty host or a port that is not 1-65535.
bool IdParseServerAddress(const std::string& text, TIdTlsMode defaultMode, TIdServerAddress& out,
                          std::string* error = nullptr);
// The scheme for a mode: "ftp://", "ftpes://" (Auto and Required), "ftps://".
std::string IdServerScheme(TIdTlsMode mode);

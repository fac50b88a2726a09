/*
 * Turns a TLS mode into its URL scheme, and typed server text into mode, host and port. Parsing
 * peels the text from the outside in: scheme, one trailing slash, then host and port. The default
 * port depends on the mode, so it is chosen only after the scheme is known.
 */
#include "IdFTPAddress.h"

#include "IdText.h"

namespace {
bool fail(std::string* error, const std::string& why)
{
    // Callers that need no message may pass null.
    if (error)
        *error = why;
    return false;
}
} // namespace

std::string IdServerScheme(TIdTlsMode mode)
{
    switch (mode) {
    case TIdTlsMode::Plain:
        return "ftp://";
    case TIdTlsMode::Auto:
    // Both modes share a scheme, so an Auto address written out and parsed again comes back as
    // Required.
    case TIdTlsMode::Required:
        return "ftpes://";
    case TIdTlsMode::Implicit:
        return "ftps://";
    }
    return "ftp://";
}

bool IdParseServerAddress(const std::string& text, TIdTlsMode defaultMode, TIdServerAddress& out, std::string* error)
{
    // Filled locally and copied at the end, so a failed parse leaves out unchanged.
    TIdServerAddress a;
    std::string rest = IdTrim(text);
    a.Mode = defaultMode;
    const size_t sep = rest.find("://");
    if (sep != std::string::npos) {
        const std::string scheme = IdLower(rest.substr(0, sep));
        if (scheme == "ftp")
            a.Mode = TIdTlsMode::Plain;
        else if (scheme == "ftpes")
            a.Mode = TIdTlsMode::Required;
        else if (scheme == "ftps")
            a.Mode = TIdTlsMode::Implicit;
        else
            return fail(error, "Unknown scheme \"" + rest.substr(0, sep) + "://\" (ftp://, ftpes:// or ftps://).");
        a.SchemeGiven = true;
        rest = rest.substr(sep + 3);
    }
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (rest.find('/') != std::string::npos)
        return fail(error, "A server address has no path: \"" + text + "\".");
    std::string portText;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            return fail(error, "Missing \"]\" after the IPv6 address.");
        // "[::1]:2121" gives the host "::1" without brackets, and ":2121" remains for the port.
        a.Host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return fail(error, "Unexpected text after the IPv6 address.");
            portText = after.substr(1);
            a.PortGiven = true;
        }
    } else {
        const size_t colon = rest.find(':');
        // More than one colon: a bare IPv6 address, without a port.
        if (colon != std::string::npos && rest.find(':', colon + 1) == std::string::npos) {
            a.Host = rest.substr(0, colon);
            portText = rest.substr(colon + 1);
            a.PortGiven = true;
        } else {
            a.Host = rest;
        }
    }
    if (a.Host.empty())
        return fail(error, "No server given.");
    a.Port = a.Mode == TIdTlsMode::Implicit ? 990 : 21;
    if (a.PortGiven) {
        unsigned long long port = 0;
        // "host:" fails here, since the colon set PortGiven but the port text is empty. The upper
        // limit also keeps the cast to 16 bits lossless.
        if (!IdTryParseDigits(portText, 65535, port) || port < 1)
            return fail(error, "Bad port \"" + portText + "\" (1 to 65535).");
        a.Port = uint16_t(port);
    }
    out = a;
    return true;
}

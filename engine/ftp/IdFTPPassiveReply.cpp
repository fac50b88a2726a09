// Reading the address of a passive data connection from a PASV or EPSV reply.
#include "IdFTP.h"

#include "IdText.h"

namespace {
long long toInt(const std::string& field)
{
    long long v = 0;
    const std::string t = IdTrim(field);
    if (!IdTryStrToInt64(t, v))
        throw EConvertError("'" + t + "' is not a valid integer value");
    return v;
}

// Private and loopback addresses a server behind NAT may announce by mistake.
bool isNotRoutable(const std::string& ip)
{
    for (const char* p : {"127", "10.", "169.254", "192.168"})
        if (IdStartsWithNoCase(ip, p))
            return true;
    if (IdStartsWithNoCase(ip, "172") && ip.size() >= 7 && ip[6] == '.') {
        long long second = 0;
        if (IdTryStrToInt64(ip.substr(4, 2), second))
            return second >= 16 && second <= 31;
    }
    return false;
}
} // namespace

void TIdFTP::ParsePasvReply(const std::string& text, std::string& ip, uint16_t& port)
{
    const std::string line = IdTrim(text);
    std::string params;
    const size_t open = line.find('(');
    if (open == std::string::npos) {
        const size_t blank = line.rfind(' ');
        params = blank == std::string::npos ? line : line.substr(blank + 1);
    } else {
        const size_t close = line.find(')', open);
        params = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    const auto f = IdSplit(params, ',');
    if (f.size() < 6)
        throw EConvertError("'" + params + "' is not a valid PASV address");
    ip = f[0] + "." + f[1] + "." + f[2] + "." + f[3];
    port = uint16_t((toInt(f[4]) & 0xFF) * 256 + (toInt(f[5]) & 0xFF));
}

std::string TIdFTP::PassiveTarget(const std::string& announced, const std::string& peer, bool useControlHost)
{
    if (useControlHost)
        return peer;
    if (isNotRoutable(announced) && !isNotRoutable(peer))
        return peer;
    return announced;
}

uint16_t TIdFTP::ParseEpsvReply(const std::string& line)
{
    // "229 Entering Extended Passive Mode (|||port|)": the host is always the control peer.
    const size_t open = line.find('(');
    const size_t close = line.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos || close - open < 5)
        throw EConvertError("Invalid EPSV reply: " + line);
    const std::string inner = line.substr(open + 1, close - open - 1);
    const auto parts = IdSplit(inner, inner[0]);
    if (parts.size() < 4)
        throw EConvertError("Invalid EPSV reply: " + line);
    // A port the reply does not really name is an error, not another port.
    const long long port = toInt(parts[3]);
    if (port < 1 || port > 65535)
        throw EConvertError("Invalid EPSV reply: " + line);
    return uint16_t(port);
}

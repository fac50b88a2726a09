#include "IdSFTPAddress.h"

#include "IdText.h"

namespace {
constexpr std::string_view kScheme = "sftp://";

bool fail(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return false;
}
} // namespace

bool IdIsSFTPAddress(std::string_view text)
{
    return text.size() >= kScheme.size() && IdLower(text.substr(0, kScheme.size())) == kScheme;
}

bool IdParseSFTPAddress(std::string_view text, TIdSFTPAddress& out, std::string* why)
{
    if (!IdIsSFTPAddress(text))
        return fail(why, "Die Adresse beginnt nicht mit sftp://.");
    std::string_view rest = text.substr(kScheme.size());
    // Only one slash is dropped: "host/" passes, "host//" still holds a slash and is refused as a
    // path below.
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.find_first_of(" \t\r\n/") != std::string_view::npos)
        return fail(why, "Die Adresse darf weder Leerzeichen noch einen Pfad enthalten.");
    TIdSFTPAddress a;
    // The last @ separates, so "a@b@host" gives the user "a@b".
    const size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        a.User = std::string(rest.substr(0, at));
        rest = rest.substr(at + 1);
        if (a.User.empty())
            return fail(why, "Vor dem @ fehlt der Benutzername.");
    }
    std::string_view port;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return fail(why, "Die IPv6-Adresse ist nicht mit ] abgeschlossen.");
        a.Host = std::string(rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return fail(why, "Nach der IPv6-Adresse darf nur :Port folgen.");
            port = rest.substr(1);
            if (port.empty())
                return fail(why, "Nach dem Doppelpunkt fehlt der Port.");
        }
    } else {
        // An IPv6 address needs brackets: "fe80::1" splits into host "fe80" and port ":1", and the
        // second colon refuses it.
        const size_t colon = rest.find(':');
        a.Host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = rest.substr(colon + 1);
            if (port.empty() || port.find(':') != std::string_view::npos)
                return fail(why, "Der Port nach dem Doppelpunkt ist ungültig.");
        }
    }
    if (a.Host.empty())
        return fail(why, "In der Adresse fehlt der Server.");
    if (!port.empty()) {
        unsigned long long value = 0;
        if (!IdTryParseDigits(port, 65535, value) || value == 0)
            return fail(why, "Der Port muss eine Zahl von 1 bis 65535 sein.");
        a.Port = uint16_t(value);
    }
    out = std::move(a);
    return true;
}

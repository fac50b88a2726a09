/*
 * Keeps one accepted certificate fingerprint per host and port in an ini file. Trust writes and
 * Fingerprints reads the entry under the name that Key builds, so both have to go through it to
 * meet. Each call opens the file anew; no entry is held in memory between calls.
 */
#include "QfCertificateTrust.h"

#include "Tz_ini.h"
#include "Tz_system.h"

#include "IdTls.h"

namespace {
const char* const kSection = "Vertraut";
} // namespace

std::string TQfCertificateTrust::DefaultFileName() { return Tz_ExtractFilePath(AppIniName) + "Zertifikate.ini"; }

std::string TQfCertificateTrust::FileName() const { return m_fileName.empty() ? DefaultFileName() : m_fileName; }

std::string TQfCertificateTrust::Key(const std::string& host, uint16_t port)
{
    std::string key;
    // Only ASCII letters are folded, so "FTP.Example.org" with port 21 becomes
    // "ftp.example.org:21", while the bytes of a UTF-8 name stay as they are.
    for (char c : host)
        key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return key + ":" + std::to_string(port);
}

std::vector<std::string> TQfCertificateTrust::Fingerprints(const std::string& host, uint16_t port) const
{
    TzIniFile ini(FileName());
    const std::string value = IdNormalizeFingerprint(ini.ReadString(kSection, Key(host, port), ""));
    // An entry that normalizes to nothing counts as no trust, not as an empty fingerprint to
    // compare with.
    if (value.empty())
        return {};
    return {value};
}

bool TQfCertificateTrust::Trust(const std::string& host, uint16_t port, const std::string& fingerprint,
                                std::string* error)
{
    const std::string value = IdNormalizeFingerprint(fingerprint);
    // A key is one line up to "="; a leading "[", ";" or "#" would make it a section or a comment.
    const bool keyable =
        !host.empty() && host.find_first_of("=\r\n") == std::string::npos && host.find_first_of("[;#") != 0;
    if (value.empty() || !keyable) {
        if (error)
            *error = "Das Zertifikat von " + host + " kann nicht gespeichert werden.";
        return false;
    }
    TzIniFile ini(FileName());
    ini.WriteString(kSection, Key(host, port), value);
    if (!ini.UpdateFile()) {
        if (error)
            *error = "Nach " + ini.FileName() + " konnte nicht geschrieben werden: " + ini.ErrorString();
        return false;
    }
    return true;
}

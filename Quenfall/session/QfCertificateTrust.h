// Certificates the user chose to trust always: one SHA-256 fingerprint per server
// (host as typed, and port), kept in a file of its own beside the settings file
// ("Zertifikate.ini", section "Vertraut", key "host:port"), written atomically with
// mode 0600 like the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TQfCertificateTrust {
public:
    // The file in the folder of the settings file (AppIniName at the time of the call).
    static std::string DefaultFileName();

    // fileName empty: DefaultFileName() at each use (the tests move the settings folder).
    explicit TQfCertificateTrust(std::string fileName = {}) : m_fileName(std::move(fileName)) {}

    std::string FileName() const;
    // The trusted fingerprint of host:port as a one-element list; empty when none.
    std::vector<std::string> Fingerprints(const std::string& host, uint16_t port) const;
    // Trusts fingerprint for host:port from now on (replacing an earlier one). False, with
    // the reason in *error, when the file cannot be written or the host cannot be a key.
    bool Trust(const std::string& host, uint16_t port, const std::string& fingerprint, std::string* error = nullptr);

    static std::string Key(const std::string& host, uint16_t port);

private:
    std::string m_fileName;
};

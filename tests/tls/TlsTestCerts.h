// Certificates for the TLS tests, made at run time with OpenSSL into a temporary folder
// (readable by the servers' session account): a test CA, and server certificates for
// 127.0.0.1 and localhost signed by it, self-signed, expired, or for another name.
#pragma once

#include <memory>
#include <string>

class TlsTestCerts {
public:
    enum Kind { Good, SelfSigned, Expired, OtherName };

    // One set per process, made on first use; nullptr (with the reason) when that failed.
    static const TlsTestCerts* Get(std::string* whyNot = nullptr);

    std::string caFile() const { return dir_ + "/ca.pem"; }
    std::string certFile(Kind k) const { return dir_ + "/" + name(k) + ".crt"; }
    std::string keyFile(Kind k) const { return dir_ + "/" + name(k) + ".key"; }
    // Certificate and key in one file (pure-ftpd, vsftpd).
    std::string pemFile(Kind k) const { return dir_ + "/" + name(k) + ".pem"; }
    // "SHA256:AB:..." as the engine shows it.
    std::string fingerprint(Kind k) const;

    ~TlsTestCerts();

private:
    TlsTestCerts() = default;
    static const char* name(Kind k);
    bool make(std::string* whyNot);
    std::string dir_;
    std::string fingerprints_[4];
};

/*
 * Makes a throwaway CA and four server certificates with OpenSSL and keeps them as PEM files in a
 * temporary folder. Get runs make once per process and hands the same object to later callers.
 * make creates the CA before the others, because three of the four are signed with its key, then
 * writes the files and records each server certificate's SHA-256 fingerprint. The folder belongs
 * to the object, whose destructor removes it, so the paths hold only while the object lives.
 */
#include "TlsTestCerts.h"

#include "ServerProcess.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Owns both OpenSSL objects, also when makeCert stops half way, since freeing null does nothing.
// It is handed on by reference or pointer; a copy would free the same key and certificate twice.
struct Made {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~Made()
    {
        EVP_PKEY_free(key);
        X509_free(cert);
    }
};

// Builds the extension from OpenSSL's text syntax. The context names issuer and subject because
// values such as "hash" and "keyid" are worked out from those certificates. X509_add_ext stores a
// copy, so ext is freed here whether or not it succeeded.
bool addExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for cn with alt names san (none when empty), signed by signer (itself when
// null), valid from notBeforeDays to notAfterDays relative to now.
bool makeCert(Made& out, const char* cn, const char* san, bool ca, const Made* signer, long notBeforeDays,
              long notAfterDays, long serial)
{
    out.key = EVP_EC_gen("P-256");
    out.cert = X509_new();
    if (!out.key || !out.cert)
        return false;
    X509* c = out.cert;
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Negative days lie in the past: -30 and -1 give a period that ended a day ago.
    X509_gmtime_adj(X509_getm_notBefore(c), notBeforeDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(c), notAfterDays * 86400);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quenfall Tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    // Without a signer the certificate is its own issuer, so its subject name has to be complete
    // before it is copied as issuer name.
    X509* issuerCert = signer ? signer->cert : c;
    X509_set_issuer_name(c, X509_get_subject_name(issuerCert));
    // The key goes in before the extensions because the subject key identifier "hash" is computed
    // from it.
    X509_set_pubkey(c, out.key);
    if (ca) {
        if (!addExt(c, issuerCert, NID_basic_constraints, "critical,CA:TRUE") ||
            !addExt(c, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign"))
            return false;
    } else {
        if (!addExt(c, issuerCert, NID_basic_constraints, "CA:FALSE") ||
            !addExt(c, issuerCert, NID_ext_key_usage, "serverAuth"))
            return false;
    }
    if (san && *san && !addExt(c, issuerCert, NID_subject_alt_name, san))
        return false;
    // "keyid" takes the signer's subject key identifier, which the CA got from this same line when
    // it was made.
    addExt(c, issuerCert, NID_subject_key_identifier, "hash");
    if (signer)
        addExt(c, issuerCert, NID_authority_key_identifier, "keyid");
    // Signing comes last because the signature covers all fields above. X509_sign returns the
    // signature's length, or 0 on failure.
    return X509_sign(c, signer ? signer->key : out.key, EVP_sha256()) > 0;
}

bool writePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    bool ok = true;
    if (cert)
        ok = PEM_write_X509(f, cert) == 1;
    if (ok && key)
        ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose stands first so the file is closed even after a failed write; its own result counts
    // because buffered bytes may only reach the disk here.
    ok = std::fclose(f) == 0 && ok;
    return ok && chmod(path.c_str(), 0644) == 0;
}

std::string fingerprintOf(X509* cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    X509_digest(cert, EVP_sha256(), md, &len);
    std::string s = "SHA256:";
    char hex[4];
    for (unsigned int i = 0; i < len; ++i) {
        // Only the first byte goes without a colon: AB 01 becomes "SHA256:AB:01". Four characters
        // hold ":AB" and the terminating null.
        std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", md[i]);
        s += hex;
    }
    return s;
}
} // namespace

const char* TlsTestCerts::name(Kind k)
{
    switch (k) {
    case Good:
        return "server";
    case SelfSigned:
        return "selfsigned";
    case Expired:
        return "expired";
    case OtherName:
        return "othername";
    }
    return "?";
}

std::string TlsTestCerts::fingerprint(Kind k) const { return fingerprints_[k]; }

TlsTestCerts::~TlsTestCerts()
{
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!dir_.empty())
        fs::remove_all(dir_, ec);
}

bool TlsTestCerts::make(std::string* whyNot)
{
    // Named by the process, so a later run removes what a killed one left.
    qf_test::SweepStaleTempDirs("qf-tls-certs");
    dir_ = qf_test::MakeTempDir("qf-tls-certs");
    if (dir_.empty() || chmod(dir_.c_str(), 0755) != 0) {
        *whyNot = "cannot make a folder for the test certificates";
        return false;
    }
    Made ca, good, self, expired, other;
    const char* local = "IP:127.0.0.1,DNS:localhost";
    // The || chain runs left to right and stops at the first failure, so ca is complete before it
    // signs. self passes no signer and signs with its own key.
    if (!makeCert(ca, "Quenfall Test CA", nullptr, true, nullptr, -2, 30, 1) ||
        !makeCert(good, "localhost", local, false, &ca, -1, 30, 2) ||
        !makeCert(self, "localhost", local, false, nullptr, -1, 30, 3) ||
        !makeCert(expired, "localhost", local, false, &ca, -30, -1, 4) ||
        !makeCert(other, "other.example", "DNS:other.example", false, &ca, -1, 30, 5)) {
        *whyNot = "OpenSSL could not make the test certificates";
        return false;
    }
    if (!writePem(caFile(), ca.cert, nullptr)) {
        *whyNot = "cannot write the test CA";
        return false;
    }
    const std::pair<Kind, Made*> all[] = {{Good, &good}, {SelfSigned, &self}, {Expired, &expired}, {OtherName, &other}};
    for (const auto& [kind, m] : all) {
        if (!writePem(certFile(kind), m->cert, nullptr) || !writePem(keyFile(kind), nullptr, m->key) ||
            !writePem(pemFile(kind), m->cert, m->key)) {
            *whyNot = "cannot write the test certificates";
            return false;
        }
        fingerprints_[kind] = fingerprintOf(m->cert);
    }
    return true;
}

const TlsTestCerts* TlsTestCerts::Get(std::string* whyNot)
{
    static std::once_flag once;
    static std::unique_ptr<TlsTestCerts> certs;
    static std::string why;
    // A failure is final for the process: later calls skip make and return nullptr with the kept
    // reason. The failed object is destroyed at the end of the lambda, which removes its folder.
    std::call_once(once, [] {
        std::unique_ptr<TlsTestCerts> c(new TlsTestCerts);
        if (c->make(&why))
            certs = std::move(c);
    });
    if (!certs && whyNot)
        *whyNot = why;
    return certs.get();
}

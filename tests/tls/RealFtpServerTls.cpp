/*
 * Fills in the options that make a RealFtpServer demand TLS, each kind in its own way: vsftpd by
 * configuration lines, pure-ftpd by command-line arguments, pyftpdlib by environment variables. A
 * setup that the kind cannot meet is refused before any option changes. Pinning a protocol version
 * also writes an OpenSSL configuration file, which the server finds through OPENSSL_CONF.
 */
#include "RealFtpServerTls.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// The configuration files made by this process, removed when it ends.
struct MadeFiles {
    std::vector<std::string> paths;
    ~MadeFiles()
    {
        for (const auto& p : paths)
            ::unlink(p.c_str());
    }
};

// An OpenSSL configuration that pins the server's protocol version; the server loads it
// through OPENSSL_CONF. The file stays for the life of the process (one per version).
std::string versionConfig(const std::string& version)
{
    static std::mutex mutex;
    // Static, so the files outlive each call and are unlinked only when the process's statics are
    // destroyed; a server started later can still read its file.
    static MadeFiles made;
    const std::lock_guard<std::mutex> lock(mutex);
    const std::string path = "/tmp/qf-tls-" + std::to_string(getpid()) + "-" + version + ".cnf";
    // A second call for the same version yields the same path, which is listed once while the file
    // is written again with the same text.
    if (std::find(made.paths.begin(), made.paths.end(), path) == made.paths.end())
        made.paths.push_back(path);
    std::ofstream out(path);
    // Each section names the next, down to the defaults OpenSSL applies to its TLS contexts.
    // Minimum and maximum get the same value, so "TLSv1.2" leaves just that version.
    out << "openssl_conf = qf_init\n[qf_init]\nssl_conf = qf_ssl\n[qf_ssl]\nsystem_default = qf_default\n"
           "[qf_default]\nMinProtocol = "
        << version << "\nMaxProtocol = " << version << "\n";
    out.close();
    // Set explicitly because the umask may have narrowed the mode, and the server may run under
    // another account.
    chmod(path.c_str(), 0644);
    return path;
}
} // namespace

bool TlsServerOptions(RealFtpServer::Kind kind, const TlsTestCerts& certs, const TlsServerSetup& setup,
                      RealFtpServer::Options& o, std::string* whyNot)
{
    if (kind != RealFtpServer::Vsftpd && (setup.implicit || !setup.onlyVersion.empty())) {
        *whyNot = "only vsftpd is started with implicit TLS or a pinned protocol version";
        return false;
    }
    switch (kind) {
    case RealFtpServer::Vsftpd:
        // This replaces any extraConfig the caller had set, so further lines must be added after
        // the call. Certificate and key come from the same PEM file, which therefore has to hold
        // both.
        o.extraConfig = {"ssl_enable=YES",
                         "allow_anon_ssl=NO",
                         "force_local_logins_ssl=YES",
                         "force_local_data_ssl=YES",
                         "require_ssl_reuse=YES",
                         "ssl_tlsv1=YES",
                         "ssl_sslv2=NO",
                         "ssl_sslv3=NO",
                         "ssl_ciphers=HIGH",
                         "rsa_cert_file=" + certs.pemFile(setup.cert),
                         "rsa_private_key_file=" + certs.pemFile(setup.cert),
                         std::string("implicit_ssl=") + (setup.implicit ? "YES" : "NO")};
        if (!setup.logFile.empty()) {
            for (const char* line : {"debug_ssl=YES", "xferlog_enable=YES", "xferlog_std_format=NO"})
                o.extraConfig.push_back(line);
            o.extraConfig.push_back("vsftpd_log_file=" + setup.logFile);
        }
        if (!setup.onlyVersion.empty())
            o.extraEnv.push_back("OPENSSL_CONF=" + versionConfig(setup.onlyVersion));
        return true;
    case RealFtpServer::PureFtpd:
        // 3: TLS required for the login and for every data connection.
        o.extraArgs = {"-Y", "3", "-2", certs.pemFile(setup.cert)};
        return true;
    case RealFtpServer::PyFtpdLib:
        o.extraEnv = {"QF_FTP_TLS_CERT=" + certs.certFile(setup.cert), "QF_FTP_TLS_KEY=" + certs.keyFile(setup.cert)};
        return true;
    }
    return false;
}

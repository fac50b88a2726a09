// Options that start a real server (RealFtpServer) with FTP over TLS required for logins
// and data, with one of the test certificates: vsftpd (require_ssl_reuse, optionally
// implicit TLS, optionally limited to one protocol version), pure-ftpd (-Y 3) and
// pyftpdlib (TLS_FTPHandler).
#pragma once

#include "RealFtpServer.h"
#include "TlsTestCerts.h"

#include <string>

struct TlsServerSetup {
    TlsTestCerts::Kind cert = TlsTestCerts::Good;
    bool implicit = false; // vsftpd only
    // vsftpd only: the one protocol version it speaks, "TLSv1.2" or "TLSv1.3" ("": any).
    std::string onlyVersion;
    // vsftpd only: its log (with debug_ssl) goes here.
    std::string logFile;
};

// False (with the reason) when the kind cannot do what setup asks.
bool TlsServerOptions(RealFtpServer::Kind kind, const TlsTestCerts& certs, const TlsServerSetup& setup,
                      RealFtpServer::Options& options, std::string* whyNot);

// Options and the logged-in session of the command-line driver.
#pragma once

#include "IdFTP.h"
#include "IdLogEvent.h"

#include <string>
#include <vector>

struct ToolOptions {
    std::string user;
    std::string host;
    uint16_t port = 21;
    bool portGiven = false;
    // Set by --tls or the scheme of the host (ftp://, ftpes://, ftps://).
    TIdTlsMode tls = TIdTlsMode::Plain;
    bool tlsGiven = false;
    std::string caFile;
    std::vector<std::string> trustedFingerprints;
    bool passive = true;
    bool transcript = false;
    bool resume = false;
    int proxyType = 0;
    std::string proxyHost;
    uint16_t proxyPort = 0;
    std::string proxyUser;
    std::string proxyPasswordEnv;
    std::string passwordEnv;
    // sftp://user@host[:port] targets: the session runs over SFTP (SftpCommands.h).
    bool sftp = false;
    std::string knownHosts;
    std::string identity;
    int parallel = 2;                               // get -r, put -r: connections at once
    std::string queueFile;                          // get -r, put -r: the batch is kept here and resumed from it
    std::vector<std::vector<std::string>> commands; // each: name then arguments
};

// Runs one command in the logged-in session; returns the exit code (0 on success).
using ToolCommand = int (*)(TIdFTP& ftp, const ToolOptions& opts, const std::vector<std::string>& args);

struct ToolCommandInfo {
    const char* name;
    ToolCommand run;
    const char* usage;
};

// The session commands, in the order the help lists them.
const std::vector<ToolCommandInfo>& SessionCommands();

// quenfall-ftp: a command-line driver over the FTP engine, for scripted checks and for
// diagnosing servers.
#include "CommandSupport.h"
#include "IdFTPAddress.h"
#include "Session.h"
#include "SftpCommands.h"
#include "Terminal.h"

#include "IdSFTPAddress.h"
#include "IdText.h"

#include "IdAllocator.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#if __has_include("ParseCommand.h")
#include "ParseCommand.h"
// Defined only when the header is found, so main can leave out the parse and parsers branches,
// whose functions would otherwise be undeclared.
#define QF_HAVE_PARSE 1
#endif

namespace {

// Prints to standard error, even for --help, so standard output stays free for command results.
// The list of commands comes from SessionCommands(), the same table main uses to check names and
// to run them, so a new entry there shows up here without an edit.
void usage()
{
    std::cerr << "usage: quenfall-ftp [OPTIONS] USER@HOST COMMAND [ARGS] [-- COMMAND [ARGS]]...\n"
                 "       quenfall-ftp [OPTIONS] sftp://USER@HOST[:PORT] COMMAND [ARGS] [-- COMMAND [ARGS]]...\n"
                 "       HOST: host, host:port, ftp://host (plain), ftpes://host (explicit TLS, required),\n"
                 "             ftps://host (implicit TLS, port 990); also ftpes://USER@host[:port]\n"
                 "       quenfall-ftp parse [--system TEXT] [--names-only | --mlsd] [--now TIME] [FILE]\n"
                 "       quenfall-ftp parsers\n"
                 "options: --port N  --passive | --active  --transcript  --resume\n"
                 "         --proxy-type N --proxy-host H --proxy-port P --proxy-user U\n"
                 "         --proxy-password-env VAR  --password-env VAR\n"
                 "         --known-hosts FILE  --identity KEYFILE   (sftp:// targets)\n"
                 "         --tls auto|required|implicit  --ca-file FILE  --trust-fingerprint SHA256:HEX\n"
                 "         --parallel N (get -r, put -r: 1 to 10 connections)  --queue FILE (keep the batch there)\n"
                 "         (get -r and put -r also on sftp:// targets: every connection logs in as the first)\n"
                 "The password is read from the variable named by --password-env, else from standard input.\n"
                 "commands:\n";
    for (const auto& c : SessionCommands())
        std::cerr << "  " << c.usage << "\n";
}

// Accepts decimal 1 to 65535 and leaves out unchanged on failure.
bool parsePort(const std::string& s, uint16_t& out)
{
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // strtol stops at the first character that is not a digit, so "21x" leaves end on the x and is
    // refused. A number too large for long comes back as the largest long and fails the upper
    // bound, which is why the range is tested before the cast to uint16_t: 65536 would otherwise
    // wrap to 0.
    if (s.empty() || *end || v < 1 || v > 65535)
        return false;
    out = uint16_t(v);
    return true;
}

// Returns false (after printing why) when the command line cannot be used.
bool parseArgs(int argc, char** argv, ToolOptions& o)
{
    int i = 1;
    // Fetches the value after an option and moves i onto it, so the loop's own ++i then goes on to
    // the next option. Returns null, with the message already printed, when the option is the last
    // argument; callers just return false.
    auto need = [&](const char* opt) -> const char* {
        if (i + 1 >= argc) {
            std::cerr << "quenfall-ftp: " << opt << " needs a value\n";
            return nullptr;
        }
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = nullptr;
        if (a == "--port" || a == "--proxy-port") {
            if (!(v = need(a.c_str())))
                return false;
            if (!parsePort(v, a == "--port" ? o.port : o.proxyPort)) {
                std::cerr << "quenfall-ftp: bad port " << v << "\n";
                return false;
            }
            // Only --port counts as a given port. It keeps the default of 990 or 21 from replacing
            // the value further down; a proxy port has no say in that.
            if (a == "--port")
                o.portGiven = true;
        } else if (a == "--tls") {
            if (!(v = need("--tls")))
                return false;
            const std::string m = v;
            if (m == "auto")
                o.tls = TIdTlsMode::Auto;
            else if (m == "required")
                o.tls = TIdTlsMode::Required;
            else if (m == "implicit")
                o.tls = TIdTlsMode::Implicit;
            else {
                std::cerr << "quenfall-ftp: --tls takes auto, required or implicit\n";
                return false;
            }
            // Remembered apart from the mode itself, because the mode alone cannot tell a choice
            // made here from a default, and the address scheme may replace only a default.
            o.tlsGiven = true;
        } else if (a == "--ca-file") {
            if (!(v = need("--ca-file")))
                return false;
            o.caFile = v;
        } else if (a == "--trust-fingerprint") {
            if (!(v = need("--trust-fingerprint")))
                return false;
            // The normalised form serves only as a test here: an empty result means the text is no
            // fingerprint. What is stored is the text as typed, and each use of the option adds
            // one more entry.
            if (IdNormalizeFingerprint(v).empty()) {
                std::cerr << "quenfall-ftp: a fingerprint is SHA256: and 64 hex digits (colons optional), got " << v
                          << "\n";
                return false;
            }
            o.trustedFingerprints.push_back(v);
        } else if (a == "--passive") {
            // This and --active write the same field, so the last one on the command line wins.
            o.passive = true;
        } else if (a == "--active") {
            o.passive = false;
        } else if (a == "--transcript") {
            o.transcript = true;
        } else if (a == "--resume") {
            o.resume = true;
        } else if (a == "--proxy-type") {
            if (!(v = need("--proxy-type")))
                return false;
            o.proxyType = std::atoi(v);
            if (o.proxyType < 0 || o.proxyType > 9) {
                std::cerr << "quenfall-ftp: proxy type must be 0 to 9\n";
                return false;
            }
        } else if (a == "--proxy-host") {
            if (!(v = need("--proxy-host")))
                return false;
            o.proxyHost = v;
        } else if (a == "--proxy-user") {
            if (!(v = need("--proxy-user")))
                return false;
            o.proxyUser = v;
        } else if (a == "--proxy-password-env") {
            if (!(v = need("--proxy-password-env")))
                return false;
            o.proxyPasswordEnv = v;
        } else if (a == "--password-env") {
            if (!(v = need("--password-env")))
                return false;
            // Holds the name of the variable, not the password. The variable is read later, once
            // the command line has been accepted.
            o.passwordEnv = v;
        } else if (a == "--known-hosts" || a == "--identity") {
            if (!(v = need(a.c_str())))
                return false;
            (a == "--known-hosts" ? o.knownHosts : o.identity) = v;
        } else if (a == "--parallel") {
            if (!(v = need("--parallel")))
                return false;
            o.parallel = std::atoi(v);
            if (o.parallel < 1 || o.parallel > 10) {
                std::cerr << "quenfall-ftp: --parallel must be 1 to 10\n";
                return false;
            }
        } else if (a == "--queue") {
            if (!(v = need("--queue")))
                return false;
            o.queueFile = v;
        } else if (a == "--help" || a == "-h") {
            usage();
            // Leaves from inside the parser with 0, since asking for help is a success; returning
            // false would make main exit with 64.
            std::exit(0);
        } else if (a.rfind("--", 0) == 0 && a != "--") {
            std::cerr << "quenfall-ftp: unknown option " << a << "\n";
            return false;
        } else {
            // The first argument that is not an option ends the options. What follows the target
            // belongs to the commands, so a --resume placed there is passed on as a command word
            // and does not set o.resume.
            break;
        }
    }
    if (i >= argc) {
        usage();
        return false;
    }
    std::string target = argv[i++];
    // For an SFTP address QfReadSftpTarget fills in user, host and port, and the !sftp tests below
    // skip the FTP parsing. Both kinds meet again where the commands are collected.
    const bool sftp = IdIsSFTPAddress(target);
    if (sftp && !QfReadSftpTarget(target, o))
        return false;
    // "ftpes://user@host:port": the scheme goes in front of the host.
    std::string scheme;
    const size_t sep = target.find("://");
    if (!sftp && sep != std::string::npos && target.rfind('@') != std::string::npos && sep < target.rfind('@')) {
        scheme = target.substr(0, sep + 3);
        target = target.substr(sep + 3);
    }
    const size_t at = target.rfind('@');
    if (!sftp && (at == std::string::npos || at == 0 || at + 1 == target.size())) {
        std::cerr << "quenfall-ftp: expected USER@HOST, got " << target << "\n";
        return false;
    }
    if (!sftp) {
        o.user = target.substr(0, at);
        TIdServerAddress address;
        std::string why;
        if (!IdParseServerAddress(scheme + target.substr(at + 1), o.tls, address, &why)) {
            std::cerr << "quenfall-ftp: " << why << "\n";
            return false;
        }
        o.host = address.Host;
        // --tls wins over the scheme; a port in the address over --port.
        if (!o.tlsGiven)
            o.tls = address.Mode;
        // This must follow the choice of o.tls, because the default port depends on the final
        // mode: with no port given anywhere, implicit TLS gets 990 and the other modes get 21.
        if (address.PortGiven)
            o.port = address.Port;
        else if (!o.portGiven)
            o.port = o.tls == TIdTlsMode::Implicit ? 990 : 21;
    }
    std::vector<std::string> cmd;
    // Splits the remaining words at each "--": "ls / -- get a b" becomes {ls, /} and {get, a, b}.
    // Empty groups from a doubled or trailing "--" are dropped, so every stored command has at
    // least its name, and main relies on that when it calls front().
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            if (!cmd.empty())
                o.commands.push_back(cmd);
            cmd.clear();
        } else {
            cmd.push_back(a);
        }
    }
    if (!cmd.empty())
        o.commands.push_back(cmd);
    if (o.commands.empty()) {
        std::cerr << "quenfall-ftp: no command given\n";
        return false;
    }
    return true;
}

// Ends the process once the session is over without freeing the listing and the session
// piece by piece: for a large listing that took a noticeable part of the run, and the
// system takes the memory back at once.
[[noreturn]] void exitNow(int rc)
{
    // _Exit runs no destructors or exit handlers and need not write out buffered data, so output
    // still held would be lost without these flushes. The C++ streams go first because they may
    // pass their text on to the C buffers that fflush then empties.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(rc);
}

// The password for an sftp:// target, by the same rule as for FTP, then the session.
int runSftp(const ToolOptions& opts)
{
    std::string password;
    if (!opts.passwordEnv.empty()) {
        // An unset variable ends the run with 64, the code for a bad command line, while a
        // variable set to nothing is taken as an empty password.
        const char* pw = std::getenv(opts.passwordEnv.c_str());
        if (!pw) {
            std::cerr << "quenfall-ftp: variable " << opts.passwordEnv << " is not set\n";
            return 64;
        }
        password = pw;
    } else {
        password = QfReadPassword(std::cin, opts.user);
    }
    return QfRunSftp(opts, password);
}

} // namespace

int main(int argc, char** argv)
{
    IdKeepFreedMemory();
#ifdef QF_HAVE_PARSE
    // Handled before parseArgs because these two take no USER@HOST target. They are recognised
    // only as the first argument.
    if (argc >= 2 && std::string(argv[1]) == "parse")
        return QfRunParse(std::vector<std::string>(argv + 2, argv + argc), std::cin, std::cout, std::cerr);
    if (argc >= 2 && std::string(argv[1]) == "parsers")
        return QfRunParsers(std::cout);
#endif
    ToolOptions opts;
    if (!parseArgs(argc, argv, opts))
        return 64;
    // Checks every name before a password is read or a connection made, so a typo in the third
    // command cannot leave the first two already carried out.
    for (const auto& c : opts.commands) {
        bool known = false;
        for (const auto& info : SessionCommands())
            known = known || c.front() == info.name;
        if (!known) {
            std::cerr << "quenfall-ftp: unknown command " << c.front() << "\n";
            return 64;
        }
    }

    // exitNow does not return, so everything below is for FTP targets only.
    if (opts.sftp)
        exitNow(runSftp(opts));

    TIdFTP ftp;
    TIdLogEvent log;
    ftp.Host = opts.host;
    ftp.Port = opts.port;
    ftp.Username = opts.user;
    ftp.ReadTimeout = 40000;
    ftp.TransferTimeout = 40000;
    ftp.SetPassive(opts.passive);
    if (!opts.passwordEnv.empty()) {
        const char* pw = std::getenv(opts.passwordEnv.c_str());
        if (!pw) {
            std::cerr << "quenfall-ftp: variable " << opts.passwordEnv << " is not set\n";
            return 64;
        }
        ftp.Password = pw;
    } else {
        ftp.Password = QfReadPassword(std::cin, opts.user);
    }
    // The cast relies on parseArgs having limited the number to 0 to 9.
    ftp.ProxySettings.ProxyType = TIdFtpProxyType(opts.proxyType);
    ftp.ProxySettings.Host = opts.proxyHost;
    ftp.ProxySettings.Port = opts.proxyPort;
    ftp.ProxySettings.UserName = opts.proxyUser;
    if (!opts.proxyPasswordEnv.empty()) {
        const char* pw = std::getenv(opts.proxyPasswordEnv.c_str());
        ftp.ProxySettings.Password = pw ? pw : "";
    }
    ftp.TlsMode = opts.tls;
    ftp.TlsCAFile = opts.caFile;
    ftp.TlsTrustedFingerprints = opts.trustedFingerprints;
    // No question on a command line: a certificate that fails its check stops the
    // connection, and the message says how to trust it.
    ftp.OnCertificate = [](TIdComponent*, const TIdCertificateInfo& c) {
        // The 2 is the descriptor of standard error, where this text goes: QfShown escapes it when
        // that is a terminal and leaves it unchanged when it is redirected to a file.
        std::cerr << "quenfall-ftp: the certificate of " << QfShown(c.Host, 2) << ":" << c.Port
                  << " is not trusted: " << QfShown(c.Reason, 2) << "\n"
                  << "  subject:     " << QfShown(c.Subject, 2) << "\n"
                  << "  issuer:      " << QfShown(c.Issuer, 2) << "\n"
                  << "  valid:       " << c.NotBefore << " to " << c.NotAfter << "\n"
                  << "  fingerprint: " << c.Fingerprint << "\n";
        if (c.TrustedFingerprintChanged)
            std::cerr << "  WARNING: this is not the certificate you trusted for this server before.\n";
        std::cerr << "To trust this certificate, check the fingerprint with the server's owner and run again with\n"
                  << "  --trust-fingerprint " << c.Fingerprint << "\n"
                  << "or name the authority that signed it with --ca-file FILE.\n";
        return false;
    };
    // Server text is shown escaped on a terminal: a reply must not retitle or clear it.
    ftp.OnStatus = [](TIdComponent*, TIdStatus, const std::string& text) { std::cerr << QfShown(text, 2) << "\n"; };
    if (opts.transcript) {
        log.OnSent = [](const std::string& l) { std::cerr << "> " << QfShown(l, 2) << "\n"; };
        log.OnReceived = [](const std::string& l) { std::cerr << "< " << QfShown(l, 2) << "\n"; };
        // Set before Connect so that the log is in place for the login too. ftp holds the address
        // of log, which must therefore outlive its use.
        ftp.Intercept = &log;
    }

    try {
        ftp.Connect();
        for (const auto& c : opts.commands) {
            // The search goes on after a match, so a name listed twice in the table would run
            // twice; keep names unique.
            for (const auto& info : SessionCommands()) {
                if (c.front() != info.name)
                    continue;
                // The name is stripped: for "get a b" the handler receives {a, b}. The first
                // non-zero result stops the batch and becomes the exit code.
                const int rc = info.run(ftp, opts, std::vector<std::string>(c.begin() + 1, c.end()));
                if (rc != 0) {
                    // Has to be called by hand, because exitNow skips the destructor of ftp.
                    ftp.Disconnect();
                    exitNow(rc);
                }
            }
        }
        // Still inside the try block, so an EIdException thrown while disconnecting gives exit
        // code 1 even when every command succeeded.
        ftp.Disconnect();
    } catch (const EIdException& e) {
        QfPrintError(e);
        ftp.Disconnect();
        exitNow(1);
    }
    exitNow(0);
}

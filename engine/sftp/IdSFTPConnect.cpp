// Connecting: the TCP connection (ours, so the stop signal and the time-out reach it),
// the SSH handshake, the host key against known_hosts, the logins and the SFTP channel.
#include "IdSFTPImpl.h"

#include "IdAntiFreeze.h"
#include "IdSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Host and port for messages; an IPv6 host gets brackets so the port stays readable: "::1" with 22
// gives "[::1]:22".
std::string hostPort(const TIdSessionLogin& login)
{
    const bool v6 = login.Host.find(':') != std::string::npos;
    return (v6 ? "[" + login.Host + "]" : login.Host) + ":" + std::to_string(login.Port);
}

std::string joinNames(const std::vector<std::string>& names)
{
    std::string s;
    for (const auto& n : names)
        s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Turns the bit set from ssh_userauth_list into names for the refusal message; "keine" when none
// of the known bits is set.
std::string methodNames(int methods)
{
    std::vector<std::string> names;
    if (methods & SSH_AUTH_METHOD_PUBLICKEY)
        names.push_back("publickey");
    if (methods & SSH_AUTH_METHOD_PASSWORD)
        names.push_back("password");
    if (methods & SSH_AUTH_METHOD_INTERACTIVE)
        names.push_back("keyboard-interactive");
    if (methods & SSH_AUTH_METHOD_HOSTBASED)
        names.push_back("hostbased");
    if (methods & SSH_AUTH_METHOD_GSSAPI_MIC)
        names.push_back("gssapi-with-mic");
    return names.empty() ? "keine" : joinNames(names);
}

// Frees the key at the end of the scope, also when FailSsh raises in between.
struct KeyHolder {
    ssh_key key = nullptr;
    ~KeyHolder() { ssh_key_free(key); }
};

// The passphrase question of one key file, asked through libssh's callback.
struct PassphraseRequest {
    TIdSFTPSession* session;
    std::function<bool(bool again, std::string& passphrase)> ask;
    // Set by the callback and cleared before each import, so TryKeyFile can tell a wrong
    // passphrase from a file that failed for another reason.
    bool asked = false;
    bool again = false;
    bool refused = false;
};

// libssh calls this when a key file is encrypted. The passphrase needs room for its closing zero,
// so a buffer of 8 takes at most 7 characters; a longer one counts as refused, like a cancelled
// question, and is never cut short. -1 makes the import fail.
int passphraseCallback(const char*, char* buf, size_t len, int, int, void* userdata)
{
    auto* request = static_cast<PassphraseRequest*>(userdata);
    std::string passphrase;
    request->asked = true;
    if (!request->ask(request->again, passphrase) || passphrase.size() + 1 > len) {
        request->refused = true;
        return -1;
    }
    std::memcpy(buf, passphrase.c_str(), passphrase.size() + 1);
    std::fill(passphrase.begin(), passphrase.end(), '\0');
    return 0;
}
} // namespace

// m_sftp is set by StartSftp and cleared by Close, so a session that is merely logged in does not
// pass either.
void TIdSFTPSession::Impl::Require() const
{
    if (!m_sftp)
        throw EIdNotConnected("Not Connected");
}

// Runs the steps in a fixed order: socket, SSH handshake, host key, login, SFTP channel. Each
// raises on failure, and the handler at the end closes whatever was opened so far, so after a
// failed Connect the object can connect again.
void TIdSFTPSession::Impl::Connect()
{
    if (m_ssh)
        throw EIdAlreadyConnected("Already connected.");
    const TIdSessionLogin& login = s.m_login;
    if (login.Host.empty())
        throw EIdHostRequired("Host is required");
    if (s.m_options.ProxyType != 0)
        throw EIdSSHError("SFTP-Verbindungen über einen Proxy werden nicht unterstützt.");
    try {
        const int fd = ConnectSocket();
        m_ssh = ssh_new();
        // No SSH session has taken over the descriptor yet, so it is closed here, and m_fd is
        // reset under the same lock so that nobody uses the closed number.
        if (!m_ssh) {
            std::lock_guard<std::mutex> lock(s.m_fdMutex);
            ::close(fd);
            s.m_fd = -1;
            throw EIdSSHError("libssh konnte keine Sitzung anlegen.");
        }
        int port = login.Port;
        bool no = false;
        // libssh gets whole seconds here, rounded up and at least 1: 1500 ms become 2 s, 0 ms
        // become 1 s.
        long timeoutSec = std::max(1, (std::max(s.ReadTimeout, s.ConnectTimeout) + 999) / 1000);
        const std::string knownHosts = s.KnownHostsFile.empty() ? DefaultKnownHostsFile() : s.KnownHostsFile;
        // With a descriptor given, libssh opens no connection of its own. Host and port are still
        // needed, as the known_hosts entry is looked up by them.
        ssh_options_set(m_ssh, SSH_OPTIONS_FD, &fd);
        ssh_options_set(m_ssh, SSH_OPTIONS_HOST, login.Host.c_str());
        ssh_options_set(m_ssh, SSH_OPTIONS_PORT, &port);
        if (!login.User.empty())
            ssh_options_set(m_ssh, SSH_OPTIONS_USER, login.User.c_str());
        // The profile says where to connect; ~/.ssh/config does not redirect it.
        ssh_options_set(m_ssh, SSH_OPTIONS_PROCESS_CONFIG, &no);
        ssh_options_set(m_ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
        ssh_options_set(m_ssh, SSH_OPTIONS_TIMEOUT, &timeoutSec);
        if (!s.AgentSocket.empty())
            ssh_options_set(m_ssh, SSH_OPTIONS_IDENTITY_AGENT, s.AgentSocket.c_str());
        s.Post([this] {
            if (s.OnStatus)
                s.OnStatus(&s, TIdStatus::hsConnecting, "SSH-Verbindung mit " + hostPort(s.m_login) + " ...");
        });
        if (ssh_connect(m_ssh) != SSH_OK)
            FailSsh("Die SSH-Verbindung mit " + hostPort(login));
        s.Progress();
        CheckHostKey();
        Authenticate();
        StartSftp();
    } catch (...) {
        Close(false);
        throw;
    }
    // Set only after the SFTP channel stands; Close relies on it to decide whether a disconnect is
    // reported.
    s.m_connected = true;
    s.Post([this] {
        if (s.OnStatus)
            s.OnStatus(&s, TIdStatus::hsConnected, "Verbunden mit " + hostPort(s.m_login) + " (SFTP).");
        if (s.OnConnected)
            s.OnConnected(&s);
    });
}

// Returns a connected, blocking descriptor that is also kept in s.m_fd. The connect itself runs
// non-blocking and is waited for in short slices, so that a stop and ConnectTimeout take effect
// while the server is silent.
int TIdSFTPSession::Impl::ConnectSocket()
{
    const TIdSessionLogin& login = s.m_login;
    TIdWaits waits;
    waits.ShouldStop = [this] { return s.m_stop.load(); };
    s.Post([this] {
        if (s.OnStatus)
            s.OnStatus(&s, TIdStatus::hsResolving, "Suche " + s.m_login.Host + " ...");
    });
    std::string ip;
    // IPv4 is tried first, IPv6 only when that lookup fails. A stop is passed on by itself,
    // otherwise it would start the second lookup.
    try {
        ip = TIdSocket::Resolve(login.Host, TIdAddressFamily::IPv4, waits);
    } catch (const EIdStopped&) {
        throw;
    } catch (const EIdException&) {
        ip = TIdSocket::Resolve(login.Host, TIdAddressFamily::IPv6, waits);
    }
    // The address is already numeric, so getaddrinfo asks no name server here; it only builds the
    // socket address for either family.
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(ip.c_str(), std::to_string(login.Port).c_str(), &hints, &res) != 0 || !res)
        throw EIdResolveError(0, "Die Adresse " + ip + " ist ungültig.");
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> resGuard(res, freeaddrinfo);
    const int fd = ::socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw EIdSocketError(errno, "Socket: " + IdSystemErrorText(errno));
    {
        // From here on other threads can reach the descriptor through m_fd, so every later close
        // has to reset it under this lock.
        std::lock_guard<std::mutex> lock(s.m_fdMutex);
        s.m_fd = fd;
    }
    // Closes the descriptor and raises. The exception is built by the caller before close runs, so
    // its errno is still that of the connect, and the template parameter keeps its exact type for
    // the handlers.
    auto fail = [&](auto exception) {
        {
            std::lock_guard<std::mutex> lock(s.m_fdMutex);
            ::close(fd);
            s.m_fd = -1;
        }
        throw exception;
    };
    int err = 0;
    if (::connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; anything else is a final
        // failure.
        if (errno != EINPROGRESS)
            fail(EIdSocketError(errno,
                                "Verbindung mit " + hostPort(login) + " fehlgeschlagen: " + IdSystemErrorText(errno)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.ConnectTimeout);
        for (;;) {
            if (s.m_stop)
                fail(EIdStopped("Abgebrochen."));
            if (std::chrono::steady_clock::now() >= deadline)
                fail(EIdConnectTimeout("Zeitüberschreitung beim Verbinden mit " + hostPort(login) + "."));
            pollfd p{fd, POLLOUT, 0};
            // A slice that ran out (0) and an interrupted poll (-1) both go round again, past the
            // stop and deadline checks.
            if (::poll(&p, 1, TIdAntiFreeze::kLongestSliceMs) > 0)
                break;
            s.Progress(); // the connect has its own time-out
        }
        // A socket becomes writable on failure as well, so only SO_ERROR tells whether the connect
        // succeeded.
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        // Checked before err: a stop that came during the last slice is reported as a stop and not
        // as a socket error.
        if (s.m_stop)
            fail(EIdStopped("Abgebrochen."));
        if (err != 0)
            fail(EIdSocketError(err,
                                "Verbindung mit " + hostPort(login) + " fehlgeschlagen: " + IdSystemErrorText(err)));
    }
    // Small requests go out at once instead of being gathered (TCP_NODELAY). The line after it
    // takes O_NONBLOCK back, which was wanted only for the connect above.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Has to run after the handshake, which delivers the key, and before Authenticate, so that no
// password goes to a server whose key was not accepted. Returning means accepted; every other
// outcome raises.
void TIdSFTPSession::Impl::CheckHostKey()
{
    KeyHolder server;
    if (ssh_get_server_publickey(m_ssh, &server.key) != SSH_OK)
        FailSsh("Das Lesen des Server-Schlüssels");
    unsigned char* hash = nullptr;
    size_t hashLen = 0;
    if (ssh_get_publickey_hash(server.key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) != 0)
        FailSsh("Das Berechnen des Fingerabdrucks");
    char* fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
    ssh_clean_pubkey_hash(&hash);
    TIdSSHHostKey key;
    key.Host = s.m_login.Host;
    key.Port = s.m_login.Port;
    key.KeyType = ssh_key_type_to_char(ssh_key_type(server.key));
    key.Fingerprint = fingerprint ? fingerprint : "";
    ssh_string_free_char(fingerprint);
    // The same choice as in Connect, so the messages name the file libssh really checks.
    key.KnownHostsFile = s.KnownHostsFile.empty() ? DefaultKnownHostsFile() : s.KnownHostsFile;

    switch (ssh_session_is_known_server(m_ssh)) {
    case SSH_KNOWN_HOSTS_OK:
        // The key matches its entry: no question is asked.
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        // Intended: no way to accept; the user removes the old key as with OpenSSH.
        throw EIdSSHHostKeyChanged(
            "WARNUNG: Der Schlüssel des Servers " + hostPort(s.m_login) +
            " hat sich geändert!\nEs könnte jemand die Verbindung belauschen oder umleiten. Die Verbindung wurde "
            "abgelehnt.\nNeuer Schlüssel: " +
            key.KeyType + " " + key.Fingerprint +
            "\nWenn die Änderung bekannt ist, entfernen Sie den alten Eintrag aus " + key.KnownHostsFile +
            " (ssh-keygen -R) und verbinden Sie sich erneut.");
    // No known_hosts file, or no entry for this server: both lead to the question below.
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        break;
    case SSH_KNOWN_HOSTS_ERROR:
    // A failed check, or a result not listed here, ends the connect rather than being treated as
    // an unknown key.
    default:
        FailSsh("Die Prüfung des Server-Schlüssels gegen " + key.KnownHostsFile);
    }
    // Cancel is the starting value, so without a handler an unknown key is refused.
    TIdHostKeyAnswer answer = TIdHostKeyAnswer::hkCancel;
    s.Ask([&] {
        if (s.OnUnknownHostKey)
            answer = s.OnUnknownHostKey(key);
    });
    // A stop during the question is reported as a stop, whatever the answer was.
    if (s.m_stop)
        throw EIdStopped("Abgebrochen.");
    if (answer == TIdHostKeyAnswer::hkCancel)
        throw EIdSSHHostKeyRefused("Der Schlüssel des Servers " + hostPort(s.m_login) +
                                   " ist unbekannt und wurde nicht angenommen (" + key.KeyType + " " + key.Fingerprint +
                                   ").");
    // Any other answer but cancel accepts the key for this connection and writes nothing.
    if (answer == TIdHostKeyAnswer::hkAcceptAndRemember) {
        // OpenSSH keeps known_hosts in a folder only the user may enter.
        const size_t slash = key.KnownHostsFile.find_last_of('/');
        // Makes only the last folder of the path. The result is not looked at: usually the folder
        // exists, and a real failure shows when the file is written. A file directly under "/"
        // needs no folder.
        if (slash != std::string::npos && slash > 0)
            ::mkdir(key.KnownHostsFile.substr(0, slash).c_str(), 0700);
        // A failed write does not end the connect, as the user has accepted the key; it is only
        // reported as status text.
        if (ssh_session_update_known_hosts(m_ssh) != SSH_OK) {
            const std::string why = ssh_get_error(m_ssh);
            s.Post([this, why, file = key.KnownHostsFile] {
                if (s.OnStatus)
                    s.OnStatus(&s, TIdStatus::hsStatusText,
                               "Der Schlüssel konnte nicht in " + file + " gespeichert werden: " + why);
            });
        }
    }
}

// Tries the ways in the order agent, key files, password, keyboard-interactive, skipping those the
// server does not offer, and returns at the first success. tried collects what was really
// attempted, for the final message.
void TIdSFTPSession::Impl::Authenticate()
{
    const std::string user = s.m_login.User;
    // The "none" request comes first because the server's answer to it carries the list of methods
    // that ssh_userauth_list returns. A server that needs no login accepts it right away.
    int rc = ssh_userauth_none(m_ssh, nullptr);
    if (rc == SSH_AUTH_SUCCESS)
        return;
    if (rc == SSH_AUTH_ERROR)
        FailSsh("Die Anmeldung");
    const int methods = ssh_userauth_list(m_ssh, nullptr);
    std::vector<std::string> tried;
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
        const char* envSocket = std::getenv("SSH_AUTH_SOCK");
        const bool haveAgent = !s.AgentSocket.empty() || (envSocket && *envSocket);
        if (s.UseAgent && haveAgent) {
            tried.push_back("SSH-Agent");
            rc = ssh_userauth_agent(m_ssh, nullptr);
            if (rc == SSH_AUTH_SUCCESS)
                return;
            // An agent without a fitting key is no reason to give up: only a stop, a time-out or a
            // lost connection raises here, otherwise the key files follow.
            CheckConnectionLost("Die Anmeldung");
        }
        std::vector<std::string> files = s.IdentityFiles;
        if (files.empty()) {
            const std::string known = DefaultKnownHostsFile();
            // The + 1 keeps the slash: "/home/u/.ssh/known_hosts" gives "/home/u/.ssh/".
            const std::string folder = known.substr(0, known.rfind('/') + 1); // ~/.ssh/
            files = {folder + "id_ed25519", folder + "id_ecdsa", folder + "id_rsa"};
        }
        for (const auto& file : files) {
            // Missing or unreadable files are passed over and do not appear under "Versucht".
            if (::access(file.c_str(), R_OK) != 0)
                continue;
            tried.push_back("Schlüssel " + file);
            if (TryKeyFile(file))
                return;
        }
    }
    const std::string& password = s.m_login.Password;
    if ((methods & SSH_AUTH_METHOD_PASSWORD) && !password.empty()) {
        tried.push_back("Kennwort");
        rc = ssh_userauth_password(m_ssh, nullptr, password.c_str());
        if (rc == SSH_AUTH_SUCCESS)
            return;
        if (rc == SSH_AUTH_ERROR)
            FailSsh("Die Anmeldung mit Kennwort");
    }
    // Some servers take the account's password only by this method, so it is tried even after the
    // password method was refused.
    if ((methods & SSH_AUTH_METHOD_INTERACTIVE) && !password.empty()) {
        tried.push_back("keyboard-interactive");
        if (TryKeyboardInteractive())
            return;
    }
    throw EIdSSHAuthFailed("Der Server " + hostPort(s.m_login) + " hat die Anmeldung als \"" + user +
                           "\" abgelehnt.\nVersucht: " + (tried.empty() ? "nichts Passendes" : joinNames(tried)) +
                           ". Der Server erlaubt: " + methodNames(methods) + ".");
}

// True when the key logged in; false lets Authenticate go on with the next file. It raises only
// when libssh reports an error instead of a refusal.
bool TIdSFTPSession::Impl::TryKeyFile(const std::string& path)
{
    KeyHolder pub;
    // The public half comes from the .pub file or else from the key file itself. If neither gives
    // it, the check with the server is skipped and the private key is tried directly.
    if (ssh_pki_import_pubkey_file((path + ".pub").c_str(), &pub.key) != SSH_OK &&
        ssh_pki_import_pubkey_file(path.c_str(), &pub.key) != SSH_OK)
        pub.key = nullptr;
    if (pub.key) {
        // Only a key the server would take is worth a passphrase question.
        const int rc = ssh_userauth_try_publickey(m_ssh, nullptr, pub.key);
        if (rc == SSH_AUTH_ERROR)
            FailSsh("Die Anmeldung mit Schlüssel");
        if (rc != SSH_AUTH_SUCCESS)
            return false;
    }
    PassphraseRequest request;
    request.session = &s;
    request.ask = [this, &path](bool again, std::string& passphrase) {
        bool given = false;
        s.Ask([&] {
            if (s.OnPassphrase)
                given = s.OnPassphrase(path, again, passphrase);
        });
        return given;
    };
    KeyHolder priv;
    // Up to three passphrases. again is false for the first question and true for the next two, so
    // the handler can say that the last one was wrong.
    for (int attempt = 0; attempt < 3; ++attempt) {
        request.asked = false;
        // The callback also keeps OpenSSL from asking on a terminal.
        if (ssh_pki_import_privkey_file(path.c_str(), nullptr, passphraseCallback, &request, &priv.key) == SSH_OK)
            break;
        priv.key = nullptr;
        // No question asked means the import failed for a reason no passphrase can mend; a refused
        // one means the user does not want this key.
        if (!request.asked || request.refused)
            return false;
        request.again = true;
    }
    if (!priv.key)
        return false;
    const int rc = ssh_userauth_publickey(m_ssh, nullptr, priv.key);
    if (rc == SSH_AUTH_ERROR)
        FailSsh("Die Anmeldung mit Schlüssel");
    return rc == SSH_AUTH_SUCCESS;
}

// SSH_AUTH_INFO means the server has sent a round of prompts and waits for the answers. A round
// may hold no prompts at all; it is then answered by the next call alone. After eight rounds a
// server still asking gives false.
bool TIdSFTPSession::Impl::TryKeyboardInteractive()
{
    int rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
    // Every prompt is answered with the password; a server that keeps asking is refused.
    for (int round = 0; rc == SSH_AUTH_INFO && round < 8; ++round) {
        const int prompts = ssh_userauth_kbdint_getnprompts(m_ssh);
        for (int i = 0; i < prompts; ++i)
            ssh_userauth_kbdint_setanswer(m_ssh, unsigned(i), s.m_login.Password.c_str());
        rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
    }
    if (rc == SSH_AUTH_ERROR)
        FailSsh("Die Anmeldung (keyboard-interactive)");
    return rc == SSH_AUTH_SUCCESS;
}

void TIdSFTPSession::Impl::StartSftp()
{
    // libssh opens the channel and asks for the subsystem in sftp_new, the version
    // exchange follows in sftp_init: a refusal in either means no SFTP here.
    m_sftp = sftp_new(m_ssh);
    const bool ready = m_sftp && sftp_init(m_sftp) == SSH_OK;
    if (!ready) {
        // A connection that broke meanwhile must not be reported as a server without SFTP, so this
        // comes first.
        CheckConnectionLost("Das Öffnen des SFTP-Kanals");
        const std::string why = ssh_get_error(m_ssh);
        if (m_sftp)
            sftp_free(m_sftp);
        // Close would otherwise free the same channel a second time when Connect cleans up.
        m_sftp = nullptr;
        throw EIdSFTPNoSubsystem("Der Server " + hostPort(s.m_login) + " bietet kein SFTP an" +
                                 (why.empty() ? "." : ": " + why));
    }
    // The server's full path for "." is the folder the login starts in; it becomes the first
    // current folder.
    char* home = sftp_canonicalize_path(m_sftp, ".");
    if (!home)
        FailRequest("Das Ermitteln des Startordners", ".");
    std::lock_guard<std::mutex> lock(s.m_cwdMutex);
    s.m_cwd = home;
    ssh_string_free_char(home);
}

// Can be called in any state and repeatedly: each part is released only if it is there, and its
// pointer is then cleared. notifyPeer true sends the SSH disconnect message, false cuts the
// connection first.
void TIdSFTPSession::Impl::Close(bool notifyPeer)
{
    const bool wasOpen = m_ssh != nullptr;
    if (!notifyPeer)
        s.CutConnection();
    {
        // From here on Stop must not reach a descriptor number that may be reused.
        std::lock_guard<std::mutex> lock(s.m_fdMutex);
        s.m_fd = -1;
    }
    // Before ssh_free, because the SFTP channel belongs to the SSH session and is gone with it.
    if (m_sftp) {
        sftp_free(m_sftp);
        m_sftp = nullptr;
    }
    if (m_ssh) {
        if (notifyPeer)
            ssh_disconnect(m_ssh);
        ssh_free(m_ssh);
        m_ssh = nullptr;
    }
    if (wasOpen) {
        // The exchange hands out the old value once, so each completed connect reports at most one
        // disconnect.
        const bool wasConnected = s.m_connected.exchange(false);
        if (wasConnected) {
            s.Post([this] {
                if (s.OnStatus)
                    s.OnStatus(&s, TIdStatus::hsDisconnected, "Getrennt.");
                if (s.OnDisconnected)
                    s.OnDisconnected(&s);
            });
        }
    }
}

// Called after a failed step to find out whether the connection itself is the cause. If so, it
// closes and raises; if it returns, the connection still stands and the caller deals with the
// failure. The stop and the time-out come first, since a connection ended by them would otherwise
// be reported as broken off by the server.
void TIdSFTPSession::Impl::CheckConnectionLost(const std::string& action)
{
    if (s.m_stop) {
        Close(false);
        throw EIdStopped("Abgebrochen.");
    }
    if (s.m_timedOut) {
        Close(false);
        throw EIdReadTimeout(action + " fehlgeschlagen: der Server hat " + std::to_string(s.ReadTimeout / 1000) +
                             " s lang nicht geantwortet (Zeitüberschreitung).");
    }
    if (m_ssh && !ssh_is_connected(m_ssh)) {
        // Read before Close, which frees the session holding the text.
        const std::string why = ssh_get_error(m_ssh);
        Close(false);
        throw EIdSSHError(action + " fehlgeschlagen: die Verbindung zum Server ist abgebrochen" +
                          (why.empty() ? "." : " (" + why + ")."));
    }
    // The SSH connection can outlive the SFTP channel, for example when the server's SFTP process
    // ends; without the channel the session is of no use, so it is closed too.
    if (m_sftp && m_sftp->channel && (ssh_channel_is_eof(m_sftp->channel) || ssh_channel_is_closed(m_sftp->channel))) {
        Close(false);
        throw EIdSSHError(action + " fehlgeschlagen: der Server hat den SFTP-Kanal geschlossen.");
    }
}

// Never returns: either CheckConnectionLost raises with the more exact cause, or the general error
// with libssh's text follows. The session is closed in both cases, so callers must not touch m_ssh
// afterwards.
void TIdSFTPSession::Impl::FailSsh(const std::string& what)
{
    CheckConnectionLost(what);
    const std::string why = m_ssh ? ssh_get_error(m_ssh) : "";
    Close(false);
    throw EIdSSHError(what + " ist fehlgeschlagen" + (why.empty() ? "." : ": " + why));
}

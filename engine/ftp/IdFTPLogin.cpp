// Connection life: opening, greeting, HOST, login with proxy variants, features, QUIT.
#include "IdFTP.h"

#include "IdOTP.h"
#include "IdText.h"

#include <cerrno>
#include <cstdlib>

// Runs the control connection from opening to closing. Connect clears the session state, opens the
// socket, reads the greeting, then sends HOST, negotiates TLS and logs in, in that order, because
// each step relies on the one before. The replies gathered on the way become shared state: the
// greeting and the FEAT lines decide whether the server's time zone is asked for, and FEAT also
// picks the data port commands, the listing command and the text encoding. Disconnect ends the
// session and also serves the failure paths.
TIdFTP::TIdFTP() = default;

// The status callback captures this object, so it is cleared before the members go: a status text
// sent while the handler is torn down must not reach a half-destroyed client.
TIdFTP::~TIdFTP()
{
    if (m_io)
        m_io->OnStatus = nullptr;
}

// IPv6 switches the extended commands on, since PASV and PORT carry IPv4 addresses only. Going
// back to IPv4 leaves them on.
void TIdFTP::SetIPVersion(TIdIPVersion v)
{
    m_ipVersion = v;
    if (v == TIdIPVersion::Id_IPv6)
        m_useExtDataPort = true;
}

void TIdFTP::SetUseExtensionDataPort(bool v)
{
    if (!v && m_ipVersion == TIdIPVersion::Id_IPv6)
        throw EIdFTPMustUseExtWithIPv6("UseExtensionDataPort must be true for IPv6 connections.");
    m_useExtDataPort = v;
}

void TIdFTP::SetPassive(bool v)
{
    if (!v && m_tryNATFastTrack)
        throw EIdFTPPassiveMustBeTrueWithNATFT("Can not use active transfers with NAT fastracking.");
    m_passive = v;
}

// Turning this on forces passive mode, which SetPassive then refuses to leave. Turning it off
// keeps passive mode as it is.
void TIdFTP::SetTryNATFastTrack(bool v)
{
    m_tryNATFastTrack = v;
    if (v)
        m_passive = true;
}

// While connected, the new type is stored only after the server answers 200; SendCmd throws
// otherwise, and the field still matches the server. Without a connection the type is just
// remembered, and SendTransferType announces it after an automatic login.
void TIdFTP::SetTransferType(TIdFTPTransferType t)
{
    if (t == m_transferType || m_transferRunning)
        return;
    if (Connected())
        SendCmd(t == TIdFTPTransferType::ftASCII ? "TYPE A" : "TYPE I", 200);
    m_transferType = t;
}

void TIdFTP::SendTransferType() { SendCmd(m_transferType == TIdFTPTransferType::ftASCII ? "TYPE A" : "TYPE I", 200); }

void TIdFTP::DoStatus(TIdStatus status, const std::string& text)
{
    if (OnStatus)
        OnStatus(this, status, text);
}

bool TIdFTP::Connected() { return m_io && m_io->Connected(); }

// Makes at most two rounds, as sendHost can go from true to false only once. Opening and greeting
// stay outside the try block: an "Already connected" error must not close the running session, and
// ReadGreeting closes the connection itself.
void TIdFTP::Connect()
{
    bool sendHost = UseHOST;
    for (;;) {
        ResetSessionState();
        OpenControlConnection();
        ReadGreeting();
        try {
            if (sendHost && !SendHost()) {
                // Some servers hang up on HOST: try once more without it.
                CloseNoQuit();
                sendHost = false;
                continue;
            }
            // After HOST, so that the server knows which certificate to show.
            NegotiateExplicitTls();
            LoginAfterGreeting();
        } catch (...) {
            try {
                Disconnect(true);
            } catch (...) {
                // The error that ended the login is the one to report.
            }
            throw;
        }
        return;
    }
}

void TIdFTP::ResetSessionState()
{
    // Fresh connection state; only the extended-data-port flag may carry over.
    m_tzInfo = TIdFTPTZInfo();
    // NegotiateFeatures may have cleared this flag for the previous server, so each new connection
    // starts from the user's setting again.
    if (m_useExtDataPort)
        m_usingExtDataPort = true;
    m_capabilities.clear();
    m_langSupport.clear();
    m_canUseMLS = false;
    m_compressionSupported = false;
    m_tls.reset();
    m_dataProtected = false;
}

void TIdFTP::OpenControlConnection()
{
    if (!m_io) {
        // The handler is created once and reused by later connections; the settings below are
        // copied each time, so changes made between sessions take effect.
        m_io = std::make_unique<TIdIOHandlerSocket>();
        // The line handler reports the first status texts itself, as their sender.
        m_io->OnStatus = [this](TIdComponent* sender, TIdStatus st, const std::string& text) {
            if (OnStatus)
                OnStatus(sender, st, text);
        };
    }
    if (m_io->Opened())
        throw EIdAlreadyConnected("Already connected.");
    m_io->Intercept = Intercept;
    m_io->ConnectTimeout = ConnectTimeout;
    m_io->Waits = waits();
    m_io->Family = m_ipVersion == TIdIPVersion::Id_IPv6 ? TIdAddressFamily::IPv6 : TIdAddressFamily::IPv4;
    m_io->LookupHook = LookupHook;
    m_io->Transports = Transports;

    std::string host = Host;
    uint16_t port = Port;
    const auto kind = ProxySettings.ProxyType;
    // With no proxy, a transparent one or one without a host name, the socket goes straight to
    // Host.
    if (kind != TIdFtpProxyType::fpcmNone && kind != TIdFtpProxyType::fpcmTransparent && !ProxySettings.Host.empty()) {
        host = ProxySettings.Host;
        port = ProxySettings.Port;
    }
    if (host.empty())
        throw EIdHostRequired("A Host is required");
    m_io->Open(host, port);
    DoStatus(TIdStatus::hsConnected, "Connected.");
    // Implicit TLS has to start before the greeting is read, because the server sends its first
    // line already encrypted.
    if (TlsMode == TIdTlsMode::Implicit)
        StartControlTls();
    if (OnConnected)
        OnConnected(this);
    // Undoes the switch to UTF-8 that an earlier session may have made.
    m_io->DefStringEncoding = DefStringEncoding;
}

void TIdFTP::ReadGreeting()
{
    try {
        GetInternalResponse(m_io->DefStringEncoding);
        // A 1xx greeting, such as 120, only announces a delay; the real 220 must still follow.
        if (m_lastCmdResult.NumericCode() / 100 == 1) {
            if (OnBannerWarning)
                OnBannerWarning(this, m_lastCmdResult.FormattedReply());
            GetResponse(220);
        } else {
            CheckResponse(m_lastCmdResult.NumericCode(), {220});
        }
    } catch (...) {
        CloseNoQuit();
        throw;
    }
    // Copied because the next command overwrites m_lastCmdResult, while the banner event still
    // needs the greeting.
    m_greeting = m_lastCmdResult;
    m_serverDesc = m_greeting.Text.empty() ? std::string() : m_greeting.Text.front();
}

// Returns false only when the connection broke, which tells Connect to retry without HOST. A
// server that merely rejects the command keeps its connection and the login goes on.
bool TIdFTP::SendHost()
{
    std::string name = ServerHOST.empty() ? Host : ServerHOST;
    if (name == m_io->PeerAddress())
        name = "[" + name + "]";
    try {
        if (SendCmd("HOST " + name, -1) != 220)
            m_io->CheckForDisconnect(true, true);
    } catch (const EIdConnClosedGracefully&) {
        return false;
    } catch (const EIdSocketError& e) {
        if (e.LastError != ECONNABORTED && e.LastError != ECONNRESET)
            throw;
        return false;
    }
    return true;
}

void TIdFTP::LoginAfterGreeting()
{
    if (OnBannerBeforeLogin)
        OnBannerBeforeLogin(this, m_greeting.FormattedReply());
    if (AutoLogin) {
        Login();
        ProtectDataChannel();
        if (OnAfterClientLogin)
            OnAfterClientLogin(this);
        SendSyst();
        if (NeedsSiteZone())
            SendSiteZone();
        SendTransferType();
        DoStatus(TIdStatus::ftpReady, "Connection established");
    } else {
        SendSyst();
        if (AutoIssueFEAT)
            NegotiateFeatures();
        ProtectDataChannel();
    }
}

// Does nothing when already closed, so error paths may call it again.
void TIdFTP::Disconnect(bool notifyPeer)
{
    if (!m_io)
        return;
    if (notifyPeer && m_io->Opened()) {
        try {
            if (m_io->Connected()) {
                m_io->WriteLn("QUIT");
                // The reply is read without CheckResponse, so a 421 here cannot start a second,
                // nested close.
                if (m_io->Readable(100))
                    GetInternalResponse(m_io->DefStringEncoding);
            }
        } catch (...) {
            // A failed QUIT changes nothing: the connection is closed below anyway.
        }
    }
    if (m_io->Opened()) {
        DoStatus(TIdStatus::hsDisconnecting, "Disconnecting.");
        m_io->Close();
        if (OnDisconnected)
            OnDisconnected(this);
        DoStatus(TIdStatus::hsDisconnected, "Disconnected.");
    }
}

void TIdFTP::SendSyst()
{
    const int code = SendCmd("SYST", -1);
    if (code == 500)
        m_systemDesc = "Unknown";
    else
        m_systemDesc = m_lastCmdResult.Text.empty() ? std::string() : m_lastCmdResult.Text.front();
}

bool TIdFTP::NeedsSiteZone() const
{
    for (const char* p : {"Serv-U ", "BPFTP Server ", "TitanFTP server ", "Titan FTP Server "})
        if (IdStartsWithNoCase(m_serverDesc, p))
            return true;
    for (const auto& f : ExtFacts("SITE"))
        if (IdSameText(f, "ZONE"))
            return true;
    return false;
}

namespace {
// "+hh:mm", "-hhmm", "+h", optionally after "GMT" or "UTC"; result in days.
bool parseZoneOffset(std::string s, double& days)
{
    s = IdTrim(s);
    if (IdStartsWithNoCase(s, "GMT") || IdStartsWithNoCase(s, "UTC"))
        s = IdTrim(s.substr(3));
    if (s.empty() || (s[0] != '+' && s[0] != '-'))
        return false;
    const int sign = s[0] == '-' ? -1 : 1;
    std::string digits;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] == ':')
            continue;
        if (s[i] < '0' || s[i] > '9')
            return false;
        digits += s[i];
    }
    // With three or four digits the last two are minutes: "+5:30" gives "530", so 5 h 30 min, or
    // 330 / 1440 = 0.229 days.
    int h = 0, m = 0;
    if (digits.size() == 1 || digits.size() == 2)
        h = std::atoi(digits.c_str());
    else if (digits.size() == 3 || digits.size() == 4) {
        h = std::atoi(digits.substr(0, digits.size() - 2).c_str());
        m = std::atoi(digits.substr(digits.size() - 2).c_str());
    } else
        return false;
    if (h > 23 || m > 59)
        return false;
    days = sign * (h * 60 + m) / 1440.0;
    return true;
}
} // namespace

void TIdFTP::SendSiteZone()
{
    if (SendCmd("SITE ZONE", -1) != 210 || m_lastCmdResult.Text.empty())
        return;
    const std::string line = m_lastCmdResult.Text.front();
    // Here the number counts minutes, not hhmm. The cut at 3 keeps the minus sign: "UTC-300" gives
    // -300, so -300 / 1440 = -0.208 days, five hours.
    if (IdStartsWithNoCase(line, "UTC-")) {
        long long minutes = 0;
        if (IdTryStrToInt64(IdTrim(line.substr(3)), minutes) && std::llabs(minutes) < 24 * 60) {
            const double offset = double(std::llabs(minutes)) / 1440.0;
            m_tzInfo.GMTOffset = minutes < 0 ? -offset : offset;
            m_tzInfo.GMTOffsetAvailable = true;
        } else {
            m_tzInfo.GMTOffsetAvailable = false;
        }
        return;
    }
    double days = 0;
    // An offset text we cannot read leaves the time zone unknown rather than wrong.
    m_tzInfo.GMTOffsetAvailable = parseZoneOffset(line, days);
    m_tzInfo.GMTOffset = m_tzInfo.GMTOffsetAvailable ? days : 0.0;
}

bool TIdFTP::IsExtSupported(const std::string& cmd) const
{
    for (const auto& line : m_capabilities) {
        const std::string t = IdTrimLeft(line);
        const size_t sp = t.find(' ');
        if (IdSameText(t.substr(0, sp), cmd))
            return true;
    }
    return false;
}

// Uses the first matching line only: "SITE ZONE;CHMOD" yields "ZONE" and "CHMOD" for "SITE".
std::vector<std::string> TIdFTP::ExtFacts(const std::string& cmd) const
{
    std::vector<std::string> facts;
    for (const auto& line : m_capabilities) {
        const std::string t = IdTrimLeft(line);
        const size_t sp = t.find(' ');
        if (!IdSameText(t.substr(0, sp), cmd))
            continue;
        if (sp == std::string::npos)
            break;
        for (const auto& f : IdSplit(t.substr(sp + 1), ';')) {
            const std::string ft = IdTrim(f);
            if (!ft.empty())
                facts.push_back(ft);
        }
        break;
    }
    return facts;
}

void TIdFTP::NegotiateFeatures()
{
    const int code = SendCmd("FEAT", -1);
    m_capabilities.clear();
    // The first and last lines frame the feature list and are dropped, so a reply of two lines or
    // fewer names no features.
    if ((code == 211 || code == 221) && m_lastCmdResult.Text.size() > 2)
        m_capabilities.assign(m_lastCmdResult.Text.begin() + 1, m_lastCmdResult.Text.end() - 1);
    // Both are needed: passive transfers send EPSV, active ones EPRT. This can only turn the flag
    // off.
    if (m_usingExtDataPort)
        m_usingExtDataPort = IsExtSupported("EPRT") && IsExtSupported("EPSV");
    m_canUseMLS = IsExtSupported("MLSD") || IsExtSupported("MLST");
    m_langSupport = ExtFacts("LANG");
    m_compressionSupported = false;
    // The whole line is compared, since IsExtSupported looks at the first word alone and would
    // accept any MODE line.
    for (const auto& line : m_capabilities)
        if (IdTrim(line) == "MODE Z")
            m_compressionSupported = true;
    if (IsExtSupported("CLNT")) {
        std::string id = ClientInfo.ClientName;
        if (id.empty()) {
            id = "Quenfall 5.1";
        } else if (!ClientInfo.ClientVersion.empty()) {
            // The platform is added only when a name and a version are set too.
            id += " " + ClientInfo.ClientVersion;
            if (!ClientInfo.PlatformDescription.empty())
                id += " " + ClientInfo.PlatformDescription;
        }
        SendCmd("CLNT " + id, -1);
    }
    if (IsExtSupported("UTF8"))
        m_io->DefStringEncoding = TIdTextEncoding::EncUTF8;
}

/*
 * Runs a remote session over FTP by forwarding calls to one owned engine, m_ftp, and relaying the
 * engine's events to the session's own handlers. Calls go down through the methods, while status,
 * progress and certificate questions come back through the lambdas the constructor installs.
 * Configure has to precede Connect, because the engine works from the fields it fills. Beyond
 * forwarding, the code builds the MDTM and MFMT exchanges for file times and chooses how a CHMOD
 * is sent. Exceptions from the engine pass through uncaught.
 */
#include "IdFTPSession.h"

#include "IdText.h"

#include <ctime>

// The lambdas capture this and test the session's event at call time, so a handler may be set or
// replaced after construction. The events live in the base class, which is destroyed after m_ftp.
TIdFTPSession::TIdFTPSession()
{
    // The engine reports through the session's events, set or not.
    m_ftp.OnStatus = [this](TIdComponent* sender, TIdStatus status, const std::string& text) {
        if (OnStatus)
            OnStatus(sender, status, text);
    };
    m_ftp.OnConnected = [this](TIdComponent* sender) {
        if (OnConnected)
            OnConnected(sender);
    };
    m_ftp.OnDisconnected = [this](TIdComponent* sender) {
        if (OnDisconnected)
            OnDisconnected(sender);
    };
    m_ftp.OnWorkBegin = [this](TIdComponent* sender, TWorkMode mode, int64_t countMax) {
        if (OnWorkBegin)
            OnWorkBegin(sender, mode, countMax);
    };
    m_ftp.OnWork = [this](TIdComponent* sender, TWorkMode mode, int64_t count) {
        if (OnWork)
            OnWork(sender, mode, count);
    };
    m_ftp.OnWorkEnd = [this](TIdComponent* sender, TWorkMode mode) {
        if (OnWorkEnd)
            OnWorkEnd(sender, mode);
    };
    // With no session handler the answer is false. The engine sees its own OnCertificate as set
    // either way, so StartControlTls installs its callback for a session even when nobody listens.
    m_ftp.OnCertificate = [this](TIdComponent*, const TIdCertificateInfo& cert) {
        return OnCertificate && OnCertificate(cert);
    };
}

void TIdFTPSession::SetPassive(bool passive) { m_ftp.SetPassive(passive); }

void TIdFTPSession::Configure(const TIdSessionLogin& login, const TIdConnectionOptions& options)
{
    m_ftp.SetPassive(options.Passive);
    m_ftp.Username = login.User;
    m_ftp.Password = login.Password;
    m_ftp.Host = login.Host;
    m_ftp.Port = login.Port;
    TIdFtpProxySettings& proxy = m_ftp.ProxySettings;
    // An unknown kind means no proxy rather than a guess.
    const int kind =
        options.ProxyType >= 0 && options.ProxyType <= int(TIdFtpProxyType::fpcmCustomProxy) ? options.ProxyType : 0;
    // The cast is valid because kind was limited to the enumerators 0 to 9: a stored 12 or -1
    // becomes 0, fpcmNone.
    proxy.ProxyType = TIdFtpProxyType(kind);
    proxy.Host = options.ProxyHost;
    proxy.Port = options.ProxyPort;
    proxy.UserName = options.ProxyUser;
    proxy.Password = options.ProxyPassword;
    m_ftp.TlsMode = options.Tls;
    m_ftp.TlsCAFile = options.TlsCAFile;
    m_ftp.TlsTrustedFingerprints = options.TrustedFingerprints;
}

void TIdFTPSession::Connect() { m_ftp.Connect(); }

bool TIdFTPSession::Connected() { return m_ftp.Connected(); }

void TIdFTPSession::Quit() { m_ftp.Quit(); }

void TIdFTPSession::Disconnect(bool notifyPeer) { m_ftp.Disconnect(notifyPeer); }

void TIdFTPSession::Abort() { m_ftp.Abort(); }

bool TIdFTPSession::TransferRunning() const { return m_ftp.TransferRunning(); }

void TIdFTPSession::Stop() { m_ftp.Stop(); }

void TIdFTPSession::ClearStop() { m_ftp.ClearStop(); }

bool TIdFTPSession::StopRequested() const { return m_ftp.StopRequested(); }

void TIdFTPSession::ChangeDir(const std::string& folder) { m_ftp.ChangeDir(folder); }

std::string TIdFTPSession::CurrentDir() { return m_ftp.RetrieveCurrentDir(); }

void TIdFTPSession::SetTransferType(TIdFTPTransferType type) { m_ftp.SetTransferType(type); }

void TIdFTPSession::List() { m_ftp.List(nullptr, "", true); }

TIdFTPListItems& TIdFTPSession::Listing() { return m_ftp.DirectoryListing(); }

void TIdFTPSession::ClearListing() { m_ftp.ListingState().Clear(); }

void TIdFTPSession::Get(const std::string& source, TIdStream& dest, bool resume) { m_ftp.Get(source, dest, resume); }

// For a file that exists, resume alone appends if the server accepts REST and otherwise raises
// EIdFTPFileAlreadyExists, as does a call with neither flag.
void TIdFTPSession::Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume)
{
    m_ftp.Get(source, destFile, canOverwrite, resume);
}

// A startPos of -1 uploads from the beginning without REST; 0 or more positions the source and
// sends REST, unless append selects APPE. An empty destFile takes the part of sourceFile after its
// last slash.
void TIdFTPSession::Put(const std::string& sourceFile, const std::string& destFile, bool append, int64_t startPos)
{
    m_ftp.Put(sourceFile, destFile, append, startPos);
}

int64_t TIdFTPSession::Size(const std::string& file) { return m_ftp.Size(file); }

// Leaves unixUtc untouched whenever it answers false.
bool TIdFTPSession::ModifiedTime(const std::string& file, int64_t& unixUtc)
{
    // The order matters: the reply is examined only after the command has gone out, and front()
    // below needs the non-empty Text checked here.
    if (!m_ftp.IsExtSupported("MDTM") || m_ftp.SendCmd("MDTM " + file, -1) != 213 || m_ftp.LastCmdResult().Text.empty())
        return false;
    // "213 YYYYMMDDHHMMSS" (fractions of a second may follow), always UTC.
    const std::string text = IdTrim(m_ftp.LastCmdResult().Text.front());
    // The widths below add up to 14, so this check keeps text[at] in range.
    if (text.size() < 14)
        return false;
    int parts[6] = {};
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < widths[i]; ++k, ++at) {
            if (text[at] < '0' || text[at] > '9')
                return false;
            parts[i] = parts[i] * 10 + (text[at] - '0');
        }
    }
    // "20240229123005" gives parts 2024, 2, 29, 12, 30, 5, hence tm_year 124 and tm_mon 1, as tm
    // counts years from 1900 and months from 0.
    std::tm tm{};
    tm.tm_year = parts[0] - 1900;
    tm.tm_mon = parts[1] - 1;
    tm.tm_mday = parts[2];
    tm.tm_hour = parts[3];
    tm.tm_min = parts[4];
    tm.tm_sec = parts[5];
    // Parts are built from digits and cannot be negative, so the time fields need only upper
    // bounds; 60 admits a leap second.
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 || parts[3] > 23 || parts[4] > 59 ||
        parts[5] > 60)
        return false;
    // timegm reads the fields as UTC; mktime would shift the result by the local zone.
    unixUtc = int64_t(timegm(&tm));
    return true;
}

bool TIdFTPSession::SetModifiedTime(const std::string& file, int64_t unixUtc)
{
    if (!m_ftp.IsExtSupported("MFMT"))
        return false;
    const time_t t = time_t(unixUtc);
    std::tm tm{};
    // gmtime_r returns null when the year does not fit into tm.
    if (!gmtime_r(&t, &tm))
        return false;
    char stamp[32];
    // Time 0 becomes "19700101000000", the same layout ModifiedTime reads.
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    return m_ftp.SendCmd(std::string("MFMT ") + stamp + " " + file, -1) == 213;
}

void TIdFTPSession::Delete(const std::string& file) { m_ftp.Delete(file); }

void TIdFTPSession::Rename(const std::string& oldName, const std::string& newName) { m_ftp.Rename(oldName, newName); }

void TIdFTPSession::MakeDir(const std::string& folder) { m_ftp.MakeDir(folder); }

void TIdFTPSession::RemoveDir(const std::string& folder) { m_ftp.RemoveDir(folder); }

void TIdFTPSession::ChangeMode(const std::string& folder, const std::string& name, const std::string& octalMode)
{
    // Intended: in the root folder the bare name goes out as a raw line and any reply
    // is accepted, so a refusal there is not reported (the re-read listing shows the
    // outcome); elsewhere SITE must answer 200. The window's permission tests pin both.
    if (folder == "/")
        m_ftp.SendCmd("SITE CHMOD " + octalMode + " " + name, -1);
    else
        m_ftp.Site("CHMOD " + octalMode + " " + folder + "/" + name);
}

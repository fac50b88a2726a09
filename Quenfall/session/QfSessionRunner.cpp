#include "QfSessionRunner.h"

#include "QfProtocolSession.h"

#include "IdAntiFreeze.h"
#include "IdException.h"
#include "IdFTPAddress.h"
#include "IdText.h"
#include "IdTls.h"

#include <QCoreApplication>

#include <exception>

bool Qf_ParseServerField(const std::string& text, std::string& host, uint16_t& port, std::string* error)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        host = text;
        port = 21;
        return true;
    }
    const std::string digits = text.substr(colon + 1);
    unsigned long long value = 0;
    if (!IdTryParseDigits(digits, 65535, value) || value < 1) {
        if (error)
            *error = "Der Port \xE2\x80\x9E" + digits +
                     "\xE2\x80\x9C im Feld \xE2\x80\x9EServer\xE2\x80\x9C ist ung"
                     "\xC3\xBCltig. Erlaubt sind die Zahlen 1 bis 65535 (Beispiel: ftp.example.org:2121).";
        return false;
    }
    host = text.substr(0, colon);
    port = uint16_t(value);
    return true;
}

bool Qf_ParseServerAddress(const std::string& text, TIdTlsMode defaultMode, std::string& host, uint16_t& port,
                           TIdTlsMode& mode, std::string* error)
{
    const size_t sep = text.find("://");
    if (sep == std::string::npos) {
        // Without a scheme the field reads as it always has.
        if (!Qf_ParseServerField(text, host, port, error))
            return false;
        mode = defaultMode;
        return true;
    }
    const std::string scheme = IdLower(IdTrim(text.substr(0, sep)));
    if (scheme != "ftp" && scheme != "ftpes" && scheme != "ftps") {
        if (error)
            *error = "\xE2\x80\x9E" + text.substr(0, sep + 3) +
                     "\xE2\x80\x9C im Feld \xE2\x80\x9EServer\xE2\x80\x9C ist unbekannt. Erlaubt sind ftp:// "
                     "(unverschl\xC3\xBCsselt), ftpes:// (TLS erforderlich), ftps:// (implizites TLS) und "
                     "sftp:// (SSH), Beispiel: ftpes://ftp.example.org:21.";
        return false;
    }
    TIdServerAddress address;
    std::string why;
    if (!IdParseServerAddress(text, defaultMode, address, &why)) {
        if (error)
            *error = "Die Angabe \xE2\x80\x9E" + text +
                     "\xE2\x80\x9C im Feld \xE2\x80\x9EServer\xE2\x80\x9C ist ung"
                     "\xC3\xBCltig (" +
                     why + "). Beispiel: ftpes://ftp.example.org:21.";
        return false;
    }
    host = address.Host;
    port = address.Port;
    mode = address.Mode;
    return true;
}

TQfSessionRunner::TQfSessionRunner(std::unique_ptr<TIdRemoteSession> session, const TQfOptions& options)
    : m_session(std::move(session)), m_options(options)
{
    m_protocols = dynamic_cast<TQfProtocolSession*>(m_session.get());
    // The engine asks during the handshake, inside the running operation's connect and
    // on this thread: the question is a modal one of that operation.
    m_session->OnCertificate = [this](const TIdCertificateInfo& cert) {
        const bool goOn = OnCertificate && Modal([&] { return OnCertificate(cert) ? 1 : 0; }) == 1;
        m_certificateRefused = !goOn && OnCertificate;
        return goOn;
    };
}

void TQfSessionRunner::HookAntiFreeze(TIdAntiFreeze& antiFreeze)
{
    auto previous = antiFreeze.OnProcess;
    m_process = [this, previous] {
        ++m_eventDepth;
        try {
            if (BeforeEvents)
                BeforeEvents();
            if (previous)
                previous();
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        } catch (...) {
            --m_eventDepth;
            throw;
        }
        --m_eventDepth;
    };
    antiFreeze.OnProcess = m_process;
}

void TQfSessionRunner::ProcessEvents()
{
    if (m_process) {
        m_process();
        return;
    }
    ++m_eventDepth;
    if (BeforeEvents)
        BeforeEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --m_eventDepth;
}

int TQfSessionRunner::Modal(const std::function<int()>& show)
{
    ++m_eventDepth;
    try {
        const int result = show();
        --m_eventDepth;
        return result;
    } catch (...) {
        --m_eventDepth;
        throw;
    }
}

void TQfSessionRunner::ApplyPassive() { m_session->SetPassive(m_options.UsePassivMode); }

void TQfSessionRunner::ApplyOptions()
{
    TIdConnectionOptions options;
    options.Passive = m_options.UsePassivMode;
    options.ProxyType = m_options.ProxyType;
    options.ProxyHost = m_options.ProxyHost;
    options.ProxyPort = uint16_t(m_options.ProxyPortNumber());
    options.ProxyUser = m_options.ProxyUserName;
    options.ProxyPassword = m_options.ProxyPassword;
    options.Tls = m_tlsMode;
    if (m_tlsMode != TIdTlsMode::Plain)
        options.TrustedFingerprints = m_trust.Fingerprints(m_login.Host, m_login.Port);
    m_session->Configure(m_login, options);
}

void TQfSessionRunner::SelectProtocol()
{
    if (m_protocol == TQfProtocol::Ftp) {
        if (m_protocols)
            m_protocols->Use(TQfProtocol::Ftp);
        return;
    }
    if (!m_protocols)
        throw EIdException("SFTP-Verbindungen sind in diesem Fenster nicht verf\xC3\xBCgbar.");
    // The proxy kinds are FTP logins; going around a proxy the user set up is not ours to decide.
    if (m_options.ProxyType != 0)
        throw EIdException(
            "SFTP-Verbindungen k\xC3\xB6nnen nicht \xC3\xBC"
            "ber den eingestellten Proxy laufen. W\xC3\xA4hlen Sie unter Extras, Optionen, Proxy die Art "
            "\xE2\x80\x9EOhne\xE2\x80\x9C, um sich per SFTP zu verbinden.");
    m_protocols->Use(m_protocol);
}

void TQfSessionRunner::Connect()
{
    SelectProtocol();
    ApplyOptions();
    m_certificateRefused = false;
    try {
        m_session->Connect();
    } catch (const EIdTLSCertificateRejected& e) {
        // The user said no: that is an answer, not an error.
        if (m_certificateRefused)
            throw EQfInterrupted();
        throw std::runtime_error("Das Zertifikat des Servers ist nicht vertrauensw\xC3\xBCrdig; die Verbindung "
                                 "wurde abgebrochen. (" +
                                 std::string(e.what()) + ")");
    } catch (const EIdTLSRequired& e) {
        throw std::runtime_error("Der Server lehnt die Verschl\xC3\xBCsselung (TLS) ab, die f\xC3\xBCr diese "
                                 "Verbindung erforderlich ist. Die Verbindung wurde beendet; nichts wurde "
                                 "unverschl\xC3\xBCsselt gesendet, auch nicht der Benutzername. (" +
                                 std::string(e.what()) + ")");
    }
    if (OnSecurity)
        OnSecurity(m_session->Security(), m_tlsMode);
}

bool TQfSessionRunner::EnsureConnected(const std::string& currentFolder)
{
    if (m_session->Connected())
        return false;
    Connect();
    m_session->ChangeDir(currentFolder);
    return true;
}

void TQfSessionRunner::DisconnectIfConnected()
{
    if (m_session->Connected())
        m_session->Quit();
}

bool TQfSessionRunner::CloseForExit()
{
    if (Busy() || !m_session->Connected())
        return false;
    try {
        m_session->Quit(); // QUIT, then close; a failed QUIT closes all the same
    } catch (...) {
        // Nothing more can be done about a connection at exit.
    }
    return true;
}

bool TQfSessionRunner::Run(const Operation& op)
{
    if (m_depth > 0) {
        // From a nested event: the engine is inside another call.
        if (m_eventDepth != m_opEventDepth)
            return false;
        // From the running operation's own code: a step of it.
        op(*m_session);
        return true;
    }
    m_depth = 1;
    m_opEventDepth = m_eventDepth;
    m_interrupted = false;
    m_session->ClearStop();
    if (OnBusyChanged)
        OnBusyChanged(true);
    std::exception_ptr error;
    try {
        op(*m_session);
    } catch (...) {
        error = std::current_exception();
    }
    m_depth = 0;
    m_session->ClearStop(); // the interrupted operation has unwound; the next one may wait again
    const bool interrupted = m_interrupted;
    m_interrupted = false;
    if (OnBusyChanged)
        OnBusyChanged(false);
    if (error && !interrupted) {
        try {
            std::rethrow_exception(error);
        } catch (const EQfInterrupted&) {
        } catch (...) {
            if (OnError)
                OnError();
        }
    }
    Finish();
    return true;
}

void TQfSessionRunner::Finish()
{
    // The preempting work runs here, after the interrupted operation has unwound.
    while (m_pending && m_depth == 0) {
        auto work = std::move(m_pending);
        m_pending = nullptr;
        work();
    }
}

void TQfSessionRunner::RunPreempting(std::function<void()> work)
{
    if (!Busy()) {
        work();
        return;
    }
    m_pending = std::move(work);
    Interrupt(false);
}

void TQfSessionRunner::Interrupt(bool dropConnection)
{
    if (!Busy())
        return;
    m_interrupted = true;
    bool drop = dropConnection;
    try {
        // The transfer reads the server's answers to the abort itself and unwinds.
        if (m_session->TransferRunning())
            m_session->Abort();
        else
            drop = true; // a command waits for its reply: only closing ends that wait
    } catch (...) {
        drop = true;
    }
    if (drop) {
        // Ends whatever the operation waits for (a host name, a connect, an accept,
        // a reply) at its next slice, also before there is a connection to close.
        m_session->Stop();
        try {
            m_session->Disconnect(false);
        } catch (...) {
            // Dropping a connection has nothing to lose: the operation unwinds anyway.
        }
    }
}

void TQfSessionRunner::StopForClose()
{
    if (Busy()) {
        Interrupt(true);
        return;
    }
    try {
        // A running transfer waits on its data connection: abort closes that one too.
        if (m_session->TransferRunning())
            m_session->Abort();
    } catch (...) {
        // The connection is dropped below.
    }
    m_session->Stop(); // also a resolve or connect that has no socket to close yet
    try {
        m_session->Disconnect(false);
    } catch (...) {
        // Nothing is left to close.
    }
}

void TQfSessionRunner::AbortTransfer()
{
    if (Busy() && m_session->TransferRunning())
        m_session->Abort();
}

void TQfSessionRunner::CheckInterrupted() const
{
    if (m_interrupted)
        throw EQfInterrupted();
}

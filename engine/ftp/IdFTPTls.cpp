// FTP over TLS: AUTH TLS or the implicit handshake on the control connection, PBSZ and
// PROT for the data connections, and what each of them negotiated.
#include "IdFTP.h"

namespace {
// Modes in which a refusal ends the session instead of continuing unencrypted.
bool isRequired(TIdTlsMode mode) { return mode == TIdTlsMode::Required || mode == TIdTlsMode::Implicit; }
} // namespace

TIdTlsInfo TIdFTP::TlsInfo() const { return m_tls ? m_tls->Info() : TIdTlsInfo(); }

// Needs an open m_io. On success m_tls stays set, which is what lets ProtectDataChannel go on to
// ask for encrypted data connections.
void TIdFTP::StartControlTls()
{
    TIdTlsSettings settings;
    settings.CAFile = TlsCAFile;
    settings.TrustedFingerprints = TlsTrustedFingerprints;
    settings.MaxVersion = TlsMaxVersion;
    if (OnCertificate)
        settings.OnCertificate = [this](const TIdCertificateInfo& cert) { return OnCertificate(this, cert); };
    // The name the user typed is what the certificate must name, also behind a proxy.
    m_tls = std::make_unique<TIdTlsContext>(settings, Host, Port);
    try {
        m_io->StartTls(*m_tls, ReadTimeout > 0 ? ReadTimeout : -1);
    } catch (...) {
        // Without a context TlsInfo reports the default again and ProtectDataChannel does nothing;
        // the handshake's own exception still reaches the caller.
        m_tls.reset();
        CloseNoQuit();
        throw;
    }
    DoStatus(TIdStatus::hsStatusText, IdTlsDescription(m_tls->Info()));
}

// Has to run before the login, so that a refusal in Required mode comes before any password is
// sent. Implicit mode returns here because it uses no AUTH command.
void TIdFTP::NegotiateExplicitTls()
{
    if (TlsMode != TIdTlsMode::Auto && TlsMode != TIdTlsMode::Required)
        return;
    const int code = SendCmd("AUTH TLS", -1);
    if (code != 234) {
        if (TlsMode == TIdTlsMode::Required) {
            const std::string reply = m_lastCmdResult.TextAsMessage();
            CloseNoQuit();
            throw EIdTLSRequired("The server refused TLS (AUTH TLS: " + std::to_string(code) + " " + reply +
                                 "); the login was not sent.");
        }
        DoStatus(TIdStatus::hsStatusText, "Der Server lehnt TLS ab (AUTH TLS): weiter ohne Verschlüsselung.");
        return;
    }
    StartControlTls();
}

// Does nothing without control TLS or once protection is agreed. After a tolerated refusal
// m_dataProtected stays false, so another call asks again.
void TIdFTP::ProtectDataChannel()
{
    if (!m_tls || m_dataProtected)
        return;
    const char* failed = nullptr;
    // PBSZ must precede PROT by the FTP TLS standard, and PROT is not sent if PBSZ fails. Any 2xx
    // passes: 200 / 100 is 2, while 534 / 100 is 5.
    if (SendCmd("PBSZ 0", -1) / 100 != 2)
        failed = "PBSZ 0";
    else if (SendCmd("PROT P", -1) / 100 != 2)
        failed = "PROT P";
    if (!failed) {
        m_dataProtected = true;
        return;
    }
    if (isRequired(TlsMode)) {
        // Taken before Disconnect, whose own exchange with the server could replace the last
        // reply.
        const std::string reply = std::to_string(m_lastCmdResult.NumericCode()) + " " + m_lastCmdResult.TextAsMessage();
        Disconnect(true);
        throw EIdTLSRequired(std::string("The server refused encrypted data connections (") + failed + ": " + reply +
                             ").");
    }
    DoStatus(TIdStatus::hsStatusText, std::string("Der Server lehnt verschlüsselte Datenverbindungen ab (") + failed +
                                          "): Daten gehen unverschlüsselt.");
}

void TIdFTP::FinishDataTls()
{
    // The cast yields null for a plain data connection or none at all, so callers need not check
    // first.
    auto* t = dynamic_cast<TIdTlsTransport*>(m_data.get());
    if (!t || !t->IsOpen())
        return;
    // An upload of nothing still owes the server its handshake.
    if (!t->HandshakeDone())
        t->Handshake(ReadTimeout > 0 ? ReadTimeout : -1);
    // Reported only after the handshake, which decides whether the session is reused.
    DoStatus(TIdStatus::hsStatusText, t->SessionReused() ? "Datenverbindung: Sitzung wiederverwendet"
                                                         : "Datenverbindung: Sitzung nicht wiederverwendet");
    // Only logged here; InternalGet tests the same condition and raises when fewer bytes arrived
    // than announced.
    if (t->EndedWithoutNotify())
        DoStatus(TIdStatus::hsStatusText, "Datenverbindung: vom Server ohne TLS-Abschluss beendet");
}

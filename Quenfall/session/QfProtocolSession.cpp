#include "QfProtocolSession.h"

TQfProtocolSession::TQfProtocolSession(std::unique_ptr<TIdRemoteSession> ftp, std::unique_ptr<TIdRemoteSession> sftp)
    : m_ftp(std::move(ftp)), m_sftp(std::move(sftp))
{
    Forward(*m_ftp);
    Forward(*m_sftp);
}

TQfProtocolSession::~TQfProtocolSession()
{
    Unhook(*m_ftp);
    Unhook(*m_sftp);
}

void TQfProtocolSession::Use(TQfProtocol protocol)
{
    if (protocol == m_protocol || Active().Connected())
        return;
    // The other session keeps its listing: the remote list's rows point into it until
    // the next listing replaces them.
    m_protocol = protocol;
}

void TQfProtocolSession::Forward(TIdRemoteSession& inner)
{
    // Read at the time of the event: the handlers are set (and cleared) on this object.
    inner.OnStatus = [this](TIdComponent* s, TIdStatus st, const std::string& text) {
        if (OnStatus)
            OnStatus(s, st, text);
    };
    inner.OnConnected = [this](TIdComponent* s) {
        if (OnConnected)
            OnConnected(s);
    };
    inner.OnDisconnected = [this](TIdComponent* s) {
        if (OnDisconnected)
            OnDisconnected(s);
    };
    inner.OnWorkBegin = [this](TIdComponent* s, TWorkMode mode, int64_t max) {
        if (OnWorkBegin)
            OnWorkBegin(s, mode, max);
    };
    inner.OnWork = [this](TIdComponent* s, TWorkMode mode, int64_t count) {
        if (OnWork)
            OnWork(s, mode, count);
    };
    inner.OnWorkEnd = [this](TIdComponent* s, TWorkMode mode) {
        if (OnWorkEnd)
            OnWorkEnd(s, mode);
    };
    // No handler here means no one to ask: the engine then refuses the certificate.
    inner.OnCertificate = [this](const TIdCertificateInfo& cert) { return OnCertificate && OnCertificate(cert); };
}

void TQfProtocolSession::Unhook(TIdRemoteSession& inner)
{
    inner.OnStatus = nullptr;
    inner.OnConnected = nullptr;
    inner.OnDisconnected = nullptr;
    inner.OnWorkBegin = nullptr;
    inner.OnWork = nullptr;
    inner.OnWorkEnd = nullptr;
    inner.OnCertificate = nullptr;
}

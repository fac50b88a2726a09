// The FTP client engine: one control connection, login, commands and transfers.
#pragma once

#include "IdComponent.h"
#include "IdException.h"
#include "IdFTPListing.h"
#include "IdFTPTypes.h"
#include "IdIOHandler.h"
#include "IdReplyFTP.h"
#include "IdSocket.h"
#include "IdStream.h"
#include "IdTls.h"
#include "IdTransport.h"

#include <atomic>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class TIdAntiFreeze;
class TIdLogEvent;

using TIdBannerEvent = std::function<void(TIdComponent* sender, const std::vector<std::string>& lines)>;
using TIdNeedAccountEvent = std::function<void(TIdComponent* sender, std::string& account)>;
using TIdStreamEvent = std::function<void(TIdComponent* sender, TIdStream& stream)>;
// A certificate that failed its check: true goes on with it, false ends the connection.
using TIdCertificateEvent = std::function<bool(TIdComponent* sender, const TIdCertificateInfo& cert)>;

QF_DECLARE_EXCEPTION(EIdFTPUploadFileNameCanNotBeEmpty, EIdException);
QF_DECLARE_EXCEPTION(EConvertError, EIdException);

class TIdFTP : public TIdComponent {
public:
    TIdFTP();
    ~TIdFTP() override;

    // --- settings ---
    std::string Host;
    uint16_t Port = 21;
    std::string Username;
    std::string Password;
    std::string Account;
    TIdFtpProxySettings ProxySettings;
    int ReadTimeout = 60000;
    int TransferTimeout = 0;
    int ListenTimeout = 10000;
    int ConnectTimeout = 20000;
    bool UseHOST = true;
    std::string ServerHOST;
    bool UseMLIS = true;
    bool AutoLogin = true;
    bool AutoIssueFEAT = true;
    TIdFTPClientIdentifier ClientInfo;
    TIdTextEncoding DefStringEncoding = TIdTextEncoding::Enc8Bit;
    TIdLogEvent* Intercept = nullptr;
    // Active mode: local port (range) of the data listener; 0 = any free port.
    uint16_t DataPort = 0;
    uint16_t DataPortMin = 0;
    uint16_t DataPortMax = 0;
    // Address announced in PORT instead of the local one.
    std::string ExternalIP;
    // Passive data connections go to the control connection's peer, whatever address the
    // server announces: a hostile server could otherwise point them at any host.
    bool PassiveUseControlHost = true;
    // Gets its turn between the slices of this engine's waits (null: none). It runs on the
    // engine's thread: an engine on a worker thread has none or one of its own.
    TIdAntiFreeze* AntiFreeze = nullptr;
    // Tests only: answers this engine's host name lookups instead of the system resolver
    // (an empty answer fails the lookup). Runs on the resolver thread.
    TIdLookupHook LookupHook;
    // Makes the control and data connections (null: plain TCP), so a layer such as TLS
    // can wrap the byte streams without the FTP code knowing.
    std::shared_ptr<TIdTransportFactory> Transports;

    // --- TLS (RFC 4217) ---
    // Plain sends nothing of TLS. Auto and Required send AUTH TLS after the greeting (and
    // HOST), PBSZ 0 and PROT P after the login; Auto goes on in plain where the server
    // refuses, Required ends the connection before USER. Implicit: the handshake first.
    TIdTlsMode TlsMode = TIdTlsMode::Plain;
    // PEM file of the authorities to trust instead of the system's store.
    std::string TlsCAFile;
    // Certificates that pass whatever the check says ("SHA256:" + hex; see IdTls.h).
    std::vector<std::string> TlsTrustedFingerprints;
    // Tests and benchmarks pin the protocol; Any: the best both sides have.
    TIdTlsVersion TlsMaxVersion = TIdTlsVersion::Any;
    // A certificate that fails the check and is not trusted goes here; without a handler
    // (or on false) the connection ends with EIdTLSCertificateRejected.
    TIdCertificateEvent OnCertificate;
    // What the current connection negotiated (Active false while it is plain).
    TIdTlsInfo TlsInfo() const;
    // True once PROT P is in force: data connections are TLS too.
    bool DataProtected() const { return m_dataProtected; }

    TIdIPVersion IPVersion() const { return m_ipVersion; }
    // The family host names are looked up in (a numeric address keeps its own). IPv6
    // also switches UseExtensionDataPort on.
    void SetIPVersion(TIdIPVersion v);
    bool UseExtensionDataPort() const { return m_useExtDataPort; }
    void SetUseExtensionDataPort(bool v);
    bool Passive() const { return m_passive; }
    void SetPassive(bool v);
    bool TryNATFastTrack() const { return m_tryNATFastTrack; }
    void SetTryNATFastTrack(bool v);
    TIdFTPTransferType TransferType() const { return m_transferType; }
    void SetTransferType(TIdFTPTransferType t);

    // --- events ---
    TIdStatusEvent OnStatus;
    TIdNotifyEvent OnConnected;
    TIdNotifyEvent OnDisconnected;
    TIdBannerEvent OnBannerWarning;
    TIdBannerEvent OnBannerBeforeLogin;
    TIdBannerEvent OnBannerAfterLogin;
    TIdNotifyEvent OnAfterClientLogin;
    TIdNeedAccountEvent OnNeedAccount;
    TIdNotifyEvent OnCustomFTPProxy;
    TIdWorkBeginEvent OnWorkBegin;
    TIdWorkEvent OnWork;
    TIdWorkEndEvent OnWorkEnd;
    TIdStreamEvent OnAfterGet;
    TIdStreamEvent OnAfterPut;

    // --- transfers ---
    void Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume);
    void Get(const std::string& source, TIdStream& dest, bool resume);
    void Put(const std::string& sourceFile, const std::string& destFile = "", bool append = false,
             int64_t startPos = -1);
    void Put(TIdStream& source, const std::string& destFile, bool append, int64_t startPos);
    virtual void Abort();
    // The stop signal: every wait of this component's sockets (resolve, connect, accept,
    // read, write) ends with EIdStopped once Stop is called, until ClearStop. Safe from
    // any thread.
    void Stop() { m_stop = true; }
    void ClearStop() { m_stop = false; }
    bool StopRequested() const { return m_stop; }
    // True while a download, upload or listing moves data.
    bool TransferRunning() const { return m_transferRunning; }
    // Of the bytes an upload has handed to the data connection so far, those the server
    // has not taken yet (the socket's send queue); 0 without a data connection.
    int64_t DataUnsent() const { return m_data ? int64_t(m_data->Unsent()) : 0; }
    // Whether the server resumes ("REST"); probed once in the life of the component.
    bool CanResume();

    // --- listings ---
    // Fetches a listing (MLSD when the server offers it, else LIST or NLST); the raw lines
    // go to dest when given. DirectoryListing parses them on first access.
    void List(std::vector<std::string>* dest, const std::string& specifier = "", bool details = true);
    TIdFTPListItems& DirectoryListing() { return m_listing.DirectoryListing(); }
    const std::string& DirectoryFormat() const { return m_listing.DirectoryFormat(); }
    const TIdFTPListResult& ListResult() const { return m_listing.ListResult(); }
    TIdFTPListingState& ListingState() { return m_listing; }
    TIdNotifyEvent OnRetrievedDir;

    // --- file and folder commands ---
    void ChangeDir(const std::string& dir);
    void ChangeDirUp();
    std::string RetrieveCurrentDir();
    void MakeDir(const std::string& dir);
    void RemoveDir(const std::string& dir);
    void Delete(const std::string& file);
    void Rename(const std::string& oldName, const std::string& newName);
    int64_t Size(const std::string& file);
    void Site(const std::string& command);
    void Noop();

    // --- command channel ---
    int SendCmd(const std::string& cmd, std::initializer_list<int> accepted);
    int SendCmd(const std::string& cmd, const std::vector<int>& accepted);
    int SendCmd(const std::string& cmd, int accepted = -1);
    int SendCmd(const std::string& cmd, int accepted, TIdTextEncoding enc);
    int GetResponse(const std::vector<int>& accepted);
    int GetResponse(int accepted = -1);
    virtual void GetInternalResponse(TIdTextEncoding enc);
    virtual int CheckResponse(int code, const std::vector<int>& accepted);
    [[noreturn]] virtual void RaiseExceptionForLastCmdResult();

    // --- connection ---
    virtual void Connect();
    virtual bool Connected();
    void Quit() { Disconnect(true); }
    void Disconnect() { Disconnect(true); }
    virtual void Disconnect(bool notifyPeer);

    // --- state read by callers ---
    const TIdReplyFTP& LastCmdResult() const { return m_lastCmdResult; }
    const TIdReplyFTP& Greeting() const { return m_greeting; }
    const TIdReplyFTP& LoginMsg() const { return m_loginMsg; }
    const std::string& ServerDesc() const { return m_serverDesc; }
    const std::string& SystemDesc() const { return m_systemDesc; }
    const std::vector<std::string>& Capabilities() const { return m_capabilities; }
    bool IsExtSupported(const std::string& cmd) const;
    std::vector<std::string> ExtFacts(const std::string& cmd) const;
    bool CanUseMLS() const { return m_canUseMLS; }
    const std::vector<std::string>& LangSupport() const { return m_langSupport; }
    bool IsCompressionSupported() const { return m_compressionSupported; }
    bool UsingExtDataPort() const { return m_usingExtDataPort; }
    const TIdFTPTZInfo& TZInfo() const { return m_tzInfo; }
    TIdTextEncoding CurrentEncoding() const { return m_io ? m_io->DefStringEncoding : DefStringEncoding; }
    // The line handler; null until the first Connect.
    TIdIOHandlerSocket* IOHandler() const { return m_io.get(); }

    // "227 ... (h1,h2,h3,h4,p1,p2)" to address and port; raises EConvertError on bad numbers.
    static void ParsePasvReply(const std::string& text, std::string& ip, uint16_t& port);
    // "229 ... (|||port|)" to the port; raises EConvertError unless it names one (1-65535).
    static uint16_t ParseEpsvReply(const std::string& text);
    // The address a passive data connection goes to.
    static std::string PassiveTarget(const std::string& announced, const std::string& peer, bool useControlHost);
    // The XAUT login line for a WS_FTP challenge number (exposed for tests).
    static std::string BuildXAutCommand(const std::string& user, const std::string& pass, uint32_t challenge);

protected:
    void DoStatus(TIdStatus status, const std::string& text);
    // The steps of Connect.
    void ResetSessionState();
    void OpenControlConnection();
    void ReadGreeting();
    // Sends HOST; false when the server hung up on it.
    bool SendHost();
    void LoginAfterGreeting();
    void Login();
    void LoginSequence();
    void SendAccount();
    std::string LoginPassword() const;
    std::string FtpHostText() const;
    bool NeedsAccount() const;
    void SendPlainLogin(bool allowOtp);
    void NegotiateFeatures();
    void SendSyst();
    void SendSiteZone();
    bool NeedsSiteZone() const;
    void SendTransferType();
    // TLS steps of Connect.
    void StartControlTls();
    void NegotiateExplicitTls();
    void ProtectDataChannel();
    // A TLS data connection's handshake done and its log line written.
    void FinishDataTls();
    void CloseNoQuit();
    bool TryWsFtpChallenge();

    // Data connections and transfers.
    void InternalGet(const std::string& cmd, TIdStream& dest, bool resume);
    void InternalPut(const std::string& cmd, TIdStream& source, bool fromBeginning, bool resume);
    void OpenPassive(const std::string& transferCmd);
    void ConnectPassive();
    void StartActive();
    void AcceptActive();
    // Returns the number of bytes that arrived.
    int64_t ReadDataToEnd(TIdStream& dest);
    // Ends a transfer that raised (call it from the handler): a failure here stays the
    // error, the server's last word going to the log only.
    void FinishAfterFailure();
    void noteLatin1Lines(std::vector<std::string> lines);
    void WriteData(TIdStream& source, bool fromBeginning);
    // Ends our side of a data connection whose transfer went through.
    void EndData();
    // The anti-freeze's turn between transfer blocks.
    void idleTurn();
    void FinishDataOperation();
    void FreeData();
    void DoWorkBegin(TWorkMode mode, int64_t max);
    void DoWork(TWorkMode mode, int64_t blockSize);
    void DoWorkEnd(TWorkMode mode);
    virtual void DoBeforeGet() {}
    virtual void DoBeforePut() {}

    TIdFTPListingState m_listing;
    std::unique_ptr<TIdTransport> m_data;
    std::unique_ptr<TIdListener> m_listener;
    std::string m_pendingDataIP;
    uint16_t m_pendingDataPort = 0;
    std::atomic<bool> m_aborted{false};
    std::atomic<bool> m_stop{false};
    // What the waits of this engine's connections consult.
    TIdWaits waits()
    {
        return {[this] { return m_stop.load(); }, [this] { return AntiFreeze; }};
    }
    TIdTransportFactory& transports()
    {
        return Transports ? *Transports : static_cast<TIdTransportFactory&>(TIdTcpTransportFactory::Instance());
    }
    // While above 0, no reply is awaited longer (ms) than this, whatever ReadTimeout says.
    int m_replyWaitCap = 0;
    static constexpr int kFinalReplyAfterLocalFailureMs = 3000;
    bool m_resumeProbed = false;
    bool m_canResume = false;
    int m_workLevel[2] = {0, 0};
    int64_t m_workCount[2] = {0, 0};

    std::unique_ptr<TIdIOHandlerSocket> m_io;
    std::unique_ptr<TIdTlsContext> m_tls;
    bool m_dataProtected = false;
    TIdReplyFTP m_lastCmdResult;
    TIdReplyFTP m_greeting;
    TIdReplyFTP m_loginMsg;
    std::string m_serverDesc;
    std::string m_systemDesc;
    std::vector<std::string> m_capabilities;
    std::vector<std::string> m_langSupport;
    bool m_canUseMLS = false;
    bool m_compressionSupported = false;
    bool m_usingExtDataPort = false;
    TIdFTPTZInfo m_tzInfo;
    TIdFTPTransferType m_transferType = TIdFTPTransferType::ftASCII;
    TIdIPVersion m_ipVersion = TIdIPVersion::Id_IPv4;
    bool m_useExtDataPort = false;
    bool m_passive = false;
    bool m_tryNATFastTrack = false;
    bool m_transferRunning = false;
};

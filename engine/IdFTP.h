// The FTP client engine: one control connection, login, commands and transfers.
#pragma once

#include "IdComponent.h"
#include "IdException.h"
#include "IdFTPTypes.h"
#include "IdIOHandler.h"
#include "IdReplyFTP.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A forward declaration is enough, since this header only holds a pointer to it.
class TIdLogEvent;

using TIdBannerEvent = std::function<void(TIdComponent* sender, const std::vector<std::string>& lines)>;
using TIdNeedAccountEvent = std::function<void(TIdComponent* sender, std::string& account)>;

// Simple settings are public fields; those that need code to run on a change sit behind setters
// and keep their value in the m_ members. The unique_ptr member makes the class non-copyable.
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
    // List sends MLSD only if this is on, details are wanted and m_canUseMLS is set; otherwise it
    // falls back to LIST or NLST.
    bool UseMLIS = true;
    bool AutoLogin = true;
    bool AutoIssueFEAT = true;
    TIdFTPClientIdentifier ClientInfo;
    TIdTextEncoding DefStringEncoding = TIdTextEncoding::Enc8Bit;
    TIdLogEvent* Intercept = nullptr;

    TIdIPVersion IPVersion() const { return m_ipVersion; }
    void SetIPVersion(TIdIPVersion v);
    bool UseExtensionDataPort() const { return m_useExtDataPort; }
    void SetUseExtensionDataPort(bool v);
    bool Passive() const { return m_passive; }
    void SetPassive(bool v);
    bool TryNATFastTrack() const { return m_tryNATFastTrack; }
    void SetTryNATFastTrack(bool v);
    TIdFTPTransferType TransferType() const { return m_transferType; }
    // List calls this to switch to ASCII for LIST and NLST and calls it again to restore the
    // caller's type, also when the transfer throws. MLSD leaves the type alone.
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

    // --- command channel ---
    int SendCmd(const std::string& cmd, std::initializer_list<int> accepted);
    // For a list built at run time; braced codes such as {230, 331} go to the initializer_list
    // overload.
    int SendCmd(const std::string& cmd, const std::vector<int>& accepted);
    int SendCmd(const std::string& cmd, int accepted = -1);
    int SendCmd(const std::string& cmd, int accepted, TIdTextEncoding enc);
    int GetResponse(const std::vector<int>& accepted);
    int GetResponse(int accepted = -1);
    virtual void GetInternalResponse(TIdTextEncoding enc);
    virtual int CheckResponse(int code, const std::vector<int>& accepted);
    // Callers may rely on control not coming back, so an override has to throw as well; returning
    // would be undefined behaviour.
    [[noreturn]] virtual void RaiseExceptionForLastCmdResult();

    // --- connection ---
    virtual void Connect();
    virtual bool Connected();
    void Quit() { Disconnect(true); }
    void Disconnect() { Disconnect(true); }
    // Quit and the form without arguments both end up here with true, so overriding this one
    // covers all three. An override hides the short form in the subclass unless a using
    // declaration brings it back.
    virtual void Disconnect(bool notifyPeer);

    // --- state read by callers ---
    const TIdReplyFTP& LastCmdResult() const { return m_lastCmdResult; }
    // Like its neighbours, this returns a reference into the object; copy the value if it must
    // outlive the object or a later change.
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
    // Reads m_usingExtDataPort, which is a separate flag from the setting behind
    // UseExtensionDataPort.
    bool UsingExtDataPort() const { return m_usingExtDataPort; }
    const TIdFTPTZInfo& TZInfo() const { return m_tzInfo; }
    // Once a line handler exists its own encoding is the answer, and assigning DefStringEncoding
    // on this object no longer changes the result.
    TIdTextEncoding CurrentEncoding() const { return m_io ? m_io->DefStringEncoding : DefStringEncoding; }
    // The line handler; null until the first Connect.
    TIdIOHandlerSocket* IOHandler() const { return m_io.get(); }

    // The XAUT login line for a WS_FTP challenge number (exposed for tests).
    static std::string BuildXAutCommand(const std::string& user, const std::string& pass, uint32_t challenge);

protected:
    void DoStatus(TIdStatus status, const std::string& text);
    void DoConnectOnce();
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
    void CloseNoQuit();
    bool TryWsFtpChallenge();

    // Null before a connection is set up, so code that can run that early has to test it, as
    // CurrentEncoding does.
    std::unique_ptr<TIdIOHandlerSocket> m_io;
    TIdReplyFTP m_lastCmdResult;
    TIdReplyFTP m_greeting;
    TIdReplyFTP m_loginMsg;
    std::string m_serverDesc;
    std::string m_systemDesc;
    std::vector<std::string> m_capabilities;
    std::vector<std::string> m_langSupport;
    // While this is false, List uses LIST or NLST even with UseMLIS on.
    bool m_canUseMLS = false;
    bool m_compressionSupported = false;
    bool m_usingExtDataPort = false;
    TIdFTPTZInfo m_tzInfo;
    // ASCII is also the type an FTP session starts with. List compares against this value and
    // skips the switch when it is already ASCII.
    TIdFTPTransferType m_transferType = TIdFTPTransferType::ftASCII;
    TIdIPVersion m_ipVersion = TIdIPVersion::Id_IPv4;
    bool m_useExtDataPort = false;
    // Active mode is the default: the server opens the data connection to the client.
    bool m_passive = false;
    bool m_tryNATFastTrack = false;
    bool m_transferRunning = false;
};

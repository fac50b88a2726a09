// The runner's session when the window speaks more than one protocol: it holds one
// session per protocol and passes every call to the one chosen for the next connect.
// The events of both arrive on this object's own events, so the controllers wire
// their handlers once, whatever protocol the user connects with.
#pragma once

#include "IdRemoteSession.h"
#include "QfServerAddress.h"

#include <memory>

class TQfProtocolSession : public TIdRemoteSession {
public:
    TQfProtocolSession(std::unique_ptr<TIdRemoteSession> ftp, std::unique_ptr<TIdRemoteSession> sftp);
    ~TQfProtocolSession() override;
    TQfProtocolSession(const TQfProtocolSession&) = delete;
    TQfProtocolSession& operator=(const TQfProtocolSession&) = delete;

    // The protocol of the calls from now on. Ignored while a connection is open: that
    // one is closed by its own protocol first.
    void Use(TQfProtocol protocol);
    TQfProtocol Protocol() const { return m_protocol; }

    void SetPassive(bool passive) override { Active().SetPassive(passive); }
    void Configure(const TIdSessionLogin& login, const TIdConnectionOptions& options) override
    {
        Active().Configure(login, options);
    }
    void Connect() override { Active().Connect(); }
    TIdTlsInfo Security() const override { return Active().Security(); }
    bool Connected() override { return Active().Connected(); }
    void Quit() override { Active().Quit(); }
    void Disconnect(bool notifyPeer) override { Active().Disconnect(notifyPeer); }

    void Abort() override { Active().Abort(); }
    bool TransferRunning() const override { return Active().TransferRunning(); }
    int64_t DataUnsent() const override { return Active().DataUnsent(); }
    void Stop() override { Active().Stop(); }
    void ClearStop() override { Active().ClearStop(); }
    bool StopRequested() const override { return Active().StopRequested(); }

    void ChangeDir(const std::string& folder) override { Active().ChangeDir(folder); }
    std::string CurrentDir() override { return Active().CurrentDir(); }
    void SetTransferType(TIdFTPTransferType type) override { Active().SetTransferType(type); }
    void List() override { Active().List(); }
    TIdFTPListItems& Listing() override { return Active().Listing(); }
    void ClearListing() override { Active().ClearListing(); }

    void Get(const std::string& source, TIdStream& dest, bool resume) override { Active().Get(source, dest, resume); }
    void Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume) override
    {
        Active().Get(source, destFile, canOverwrite, resume);
    }
    void Put(const std::string& sourceFile, const std::string& destFile, bool append, int64_t startPos) override
    {
        Active().Put(sourceFile, destFile, append, startPos);
    }
    int64_t Size(const std::string& file) override { return Active().Size(file); }
    bool ModifiedTime(const std::string& file, int64_t& unixUtc) override
    {
        return Active().ModifiedTime(file, unixUtc);
    }
    bool SetModifiedTime(const std::string& file, int64_t unixUtc) override
    {
        return Active().SetModifiedTime(file, unixUtc);
    }

    void Delete(const std::string& file) override { Active().Delete(file); }
    void Rename(const std::string& oldName, const std::string& newName) override { Active().Rename(oldName, newName); }
    void MakeDir(const std::string& folder) override { Active().MakeDir(folder); }
    void RemoveDir(const std::string& folder) override { Active().RemoveDir(folder); }
    void ChangeMode(const std::string& folder, const std::string& name, const std::string& octalMode) override
    {
        Active().ChangeMode(folder, name, octalMode);
    }

private:
    TIdRemoteSession& Active() const { return m_protocol == TQfProtocol::Sftp ? *m_sftp : *m_ftp; }
    void Forward(TIdRemoteSession& inner);
    static void Unhook(TIdRemoteSession& inner);

    std::unique_ptr<TIdRemoteSession> m_ftp;
    std::unique_ptr<TIdRemoteSession> m_sftp;
    TQfProtocol m_protocol = TQfProtocol::Ftp;
};

// The remote session over FTP: a TIdFTP engine behind the session interface. The
// engine stays reachable for what only FTP has (time-outs, HOST, MLSD, the log intercept).
#pragma once

#include "IdFTP.h"
#include "IdRemoteSession.h"

class TIdFTPSession : public TIdRemoteSession {
public:
    TIdFTPSession();
    TIdFTP& Ftp() { return m_ftp; }

    void SetPassive(bool passive) override;
    void Configure(const TIdSessionLogin& login, const TIdConnectionOptions& options) override;
    void Connect() override;
    bool Connected() override;
    TIdTlsInfo Security() const override { return m_ftp.TlsInfo(); }
    void Quit() override;
    void Disconnect(bool notifyPeer) override;

    void Abort() override;
    bool TransferRunning() const override;
    void Stop() override;
    void ClearStop() override;
    bool StopRequested() const override;

    void ChangeDir(const std::string& folder) override;
    std::string CurrentDir() override;
    void SetTransferType(TIdFTPTransferType type) override;
    void List() override;
    TIdFTPListItems& Listing() override;
    void ClearListing() override;

    void Get(const std::string& source, TIdStream& dest, bool resume) override;
    void Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume) override;
    void Put(const std::string& sourceFile, const std::string& destFile, bool append, int64_t startPos) override;
    int64_t Size(const std::string& file) override;
    // MDTM and MFMT, where the server lists them in FEAT.
    bool ModifiedTime(const std::string& file, int64_t& unixUtc) override;
    bool SetModifiedTime(const std::string& file, int64_t unixUtc) override;

    void Delete(const std::string& file) override;
    void Rename(const std::string& oldName, const std::string& newName) override;
    void MakeDir(const std::string& folder) override;
    void RemoveDir(const std::string& folder) override;
    void ChangeMode(const std::string& folder, const std::string& name, const std::string& octalMode) override;

private:
    TIdFTP m_ftp;
};

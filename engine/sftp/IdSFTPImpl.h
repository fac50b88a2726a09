// The worker side of TIdSFTPSession: the libssh session and SFTP channel, and every step
// that talks to them. Only the session's worker thread uses it.
#pragma once

#include "IdSFTPSession.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <string>

class TIdSFTPSession::Impl {
public:
    explicit Impl(TIdSFTPSession& owner) : s(owner) {}
    ~Impl() { Close(false); }

    void Connect();
    void Close(bool notifyPeer);
    bool Open() const { return m_sftp != nullptr; }

    void ChangeDir(const std::string& folder);
    void List();
    void Get(const std::string& source, TIdStream& dest, bool resume);
    void Put(TIdStream& source, const std::string& dest, bool append, int64_t startPos);
    int64_t Size(const std::string& file);
    void Delete(const std::string& file);
    void Rename(const std::string& oldName, const std::string& newName);
    void MakeDir(const std::string& folder);
    void RemoveDir(const std::string& folder);
    void ChangeMode(const std::string& path, unsigned mode);

    // Raises for the failed request on path: the stop signal, a time-out, a lost connection
    // or the server's status, in that order of precedence. action is a German noun phrase.
    [[noreturn]] void FailRequest(const std::string& action, const std::string& path);
    // The same for a status read off the wire (pipelined writes).
    [[noreturn]] void FailStatus(const std::string& action, const std::string& path, int status,
                                 const std::string& serverText);
    // Raises when the connection itself went (stop, time-out, closed by the peer).
    void CheckConnectionLost(const std::string& action);
    void Require() const;

private:
    int ConnectSocket();
    void CheckHostKey();
    void Authenticate();
    bool TryKeyFile(const std::string& path);
    bool TryKeyboardInteractive();
    void StartSftp();
    [[noreturn]] void FailSsh(const std::string& what);

    // Pipelined writes straight onto the SFTP channel (libssh 0.10 writes one request
    // at a time); see IdSFTPTransfer.cpp.
    void SendWrite(sftp_file file, uint32_t id, uint64_t offset, const char* data, uint32_t len);
    void ReadStatusReply(uint32_t& id, int& status, std::string& text);
    void ReadChannel(char* buf, size_t len);
    // Hands a downloaded piece to the calling thread, which writes it to dest.
    void WriteOnCaller(TIdStream& dest, std::shared_ptr<char[]> data, size_t len);

    TIdSFTPSession& s;
    ssh_session m_ssh = nullptr;
    sftp_session m_sftp = nullptr;
};

// One connection to a file server as the program uses it, whatever the protocol:
// log in, browse folders, move files, change them. The window, its controllers and the
// operation runner see only this; the FTP engine is the first implementation.
//
// Calls block and raise engine exceptions (EIdException and its kin) on failure, as
// the engine does. Listings arrive as listing items, never as protocol text, so a
// protocol without text listings fills the same items.
#pragma once

#include "IdComponent.h"
#include "IdFTPListTypes.h"
#include "IdSessionTypes.h"
#include "IdStream.h"

#include <cstdint>
#include <functional>
#include <string>

class TIdRemoteSession {
public:
    virtual ~TIdRemoteSession() = default;

    // --- events (the sender is the protocol component that reports) ---
    TIdStatusEvent OnStatus;
    TIdNotifyEvent OnConnected;
    TIdNotifyEvent OnDisconnected;
    TIdWorkBeginEvent OnWorkBegin;
    TIdWorkEvent OnWork;
    TIdWorkEndEvent OnWorkEnd;
    // A server certificate that failed its check and is not trusted: true goes on with
    // it (this once), false or no handler ends the connect with EIdTLSCertificateRejected.
    std::function<bool(const TIdCertificateInfo& cert)> OnCertificate;

    // --- connection ---
    virtual void SetPassive(bool passive) = 0;
    // Login and connection options for the next Connect.
    virtual void Configure(const TIdSessionLogin& login, const TIdConnectionOptions& options) = 0;
    // Opens the connection and logs in.
    virtual void Connect() = 0;
    virtual bool Connected() = 0;
    // What the connection negotiated (Active false while it is not encrypted).
    virtual TIdTlsInfo Security() const { return {}; }
    // Logs out politely (where the protocol has a word for it) and closes.
    virtual void Quit() = 0;
    // Closes; notifyPeer false drops the connection without a word.
    virtual void Disconnect(bool notifyPeer) = 0;

    // --- interrupting (Stop is safe from any thread) ---
    // Ends the running data transfer; the transfer call raises.
    virtual void Abort() = 0;
    virtual bool TransferRunning() const = 0;
    // Every wait (host name, connect, reply, data) ends at once until ClearStop.
    virtual void Stop() = 0;
    virtual void ClearStop() = 0;
    virtual bool StopRequested() const = 0;

    // --- folders and listings ---
    virtual void ChangeDir(const std::string& folder) = 0;
    virtual std::string CurrentDir() = 0;
    virtual void SetTransferType(TIdFTPTransferType type) = 0;
    // Fetches the current folder's detailed listing; Listing() holds its items until
    // the next listing or ClearListing.
    virtual void List() = 0;
    virtual TIdFTPListItems& Listing() = 0;
    // Lets go of the last listing (a big folder need not fit twice).
    virtual void ClearListing() = 0;

    // --- transfers ---
    virtual void Get(const std::string& source, TIdStream& dest, bool resume) = 0;
    virtual void Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume) = 0;
    virtual void Put(const std::string& sourceFile, const std::string& destFile, bool append, int64_t startPos) = 0;
    // The size of a server file, -1 when the server does not tell.
    virtual int64_t Size(const std::string& file) = 0;
    // A server file's modification time in UTC (seconds since 1970). False when the
    // protocol or the server does not tell; the default is for protocols without it.
    virtual bool ModifiedTime(const std::string& /*file*/, int64_t& /*unixUtc*/) { return false; }
    // Sets it; false when the server does not offer it (the file stays as it is).
    virtual bool SetModifiedTime(const std::string& /*file*/, int64_t /*unixUtc*/) { return false; }

    // --- file and folder commands ---
    virtual void Delete(const std::string& file) = 0;
    virtual void Rename(const std::string& oldName, const std::string& newName) = 0;
    virtual void MakeDir(const std::string& folder) = 0;
    virtual void RemoveDir(const std::string& folder) = 0;
    // Unix permission bits ("644") of name in folder.
    virtual void ChangeMode(const std::string& folder, const std::string& name, const std::string& octalMode) = 0;
};

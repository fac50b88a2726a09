// Downloads and uploads: RETR, STOR, APPE, REST and the local file rules.
#include "IdFTP.h"

#include "IdOutputFile.h"
#include "IdText.h"

#include <sys/stat.h>

bool TIdFTP::CanResume()
{
    // Probed once per component: later connections, even to other servers, reuse the answer.
    if (!m_resumeProbed) {
        const int code = SendCmd("REST 1", -1);
        SendCmd("REST 0", -1);
        m_canResume = code == 350;
        m_resumeProbed = true;
    }
    return m_canResume;
}

namespace {
// The size a preliminary reply announces, "... (100000 bytes)"; -1 when it names none.
int64_t announcedSize(const TIdReplyFTP& reply)
{
    for (const auto& line : reply.Text) {
        const size_t end = line.rfind(" bytes)");
        if (end == std::string::npos)
            continue;
        const size_t open = line.rfind('(', end);
        long long n = 0;
        if (open != std::string::npos && IdTryStrToInt64(line.substr(open + 1, end - open - 1), n) && n >= 0)
            return n;
    }
    return -1;
}
} // namespace

void TIdFTP::FinishAfterFailure()
{
    // Called while the transfer's exception is handled. A data connection the server
    // dropped is explained by the server's reply, which is then the error to show; any
    // other failure (a full disk, a listing too large, a time-out) stopped the transfer
    // here and stays the error, the server's answer to it going to the log only.
    bool serverSide = false;
    try {
        throw;
    } catch (const EIdConnClosedGracefully&) {
        serverSide = true;
    } catch (const EIdTLSCertificateRejected&) {
        // We refused the data connection's certificate: our decision, whatever the server says.
    } catch (const EIdSocketError&) {
        serverSide = true;
    } catch (...) {
        // Any other failure is ours: serverSide stays false.
    }
    if (serverSide) {
        FinishDataOperation();
        return;
    }
    // The transfer broke off on our side, and the server may answer late or never (still
    // sending into the closed connection, or waiting for data that will not come): a few
    // seconds are enough for one that noticed, instead of a whole read time-out. As after
    // any read time-out the connection stays open.
    struct CapReplyWait {
        int& cap;
        explicit CapReplyWait(int& c) : cap(c) { cap = kFinalReplyAfterLocalFailureMs; }
        ~CapReplyWait() { cap = 0; }
    } capped(m_replyWaitCap);
    try {
        FinishDataOperation();
    } catch (...) {
        // The server's answer (or its silence) goes to the log only: the failure that
        // stopped the transfer is the error to report.
    }
}

void TIdFTP::InternalGet(const std::string& cmd, TIdStream& dest, bool resume)
{
    if (!m_io)
        throw EIdNotConnected("Not Connected");
    m_io->EncodeLine(cmd, m_io->DefStringEncoding); // refused before anything is sent
    m_aborted = false;
    DoStatus(TIdStatus::ftpTransfer, "Starting FTP transfer");
    bool cmdSent = false;
    m_transferRunning = true;
    const int64_t restAt = resume ? dest.Position() : 0;
    int64_t announced = -1;
    int64_t received = 0;
    try {
        if (m_passive) {
            OpenPassive(cmd);
            ConnectPassive();
            if (resume)
                SendCmd("REST " + std::to_string(restAt), 350);
            cmdSent = true;
            if (SendCmd(cmd, {125, 150, 154, 450}) != 450) {
                announced = announcedSize(m_lastCmdResult);
                dest.BeginTransfer();
                received = ReadDataToEnd(dest);
                EndData();
            }
        } else {
            StartActive();
            if (resume)
                SendCmd("REST " + std::to_string(restAt), 350);
            cmdSent = true;
            SendCmd(cmd, {125, 150, 154});
            announced = announcedSize(m_lastCmdResult);
            AcceptActive();
            dest.BeginTransfer();
            received = ReadDataToEnd(dest);
            EndData();
        }
    } catch (...) {
        m_transferRunning = false;
        if (!cmdSent && m_lastCmdResult.NumericCode() < 300) {
            // The command never went out, so no final reply will come: waiting for one
            // would only turn the real error into a read time-out.
            FreeData();
            DoStatus(TIdStatus::ftpAborted, "Transfer aborted");
            throw;
        }
        FinishAfterFailure();
        throw;
    }
    m_transferRunning = false;
    const bool aborted = m_aborted;
    // Without its TLS close the end of the data may have been cut off by anyone on the way.
    const auto* tls = dynamic_cast<const TIdTlsTransport*>(m_data.get());
    const bool cutTls = tls && tls->EndedWithoutNotify();
    FinishDataOperation();
    if (cutTls && !aborted && announced >= 0 && restAt + received < announced && received < announced)
        throw EIdFTPIncompleteTransfer("Incomplete transfer: " + std::to_string(restAt + received) + " of " +
                                       std::to_string(announced) + " bytes arrived, without the TLS close.");
    // A binary copy shorter than announced is broken off, whatever the final reply says
    // (text mode may change line ends, so its count is not comparable).
    if (!aborted && announced >= 0 && m_transferType == TIdFTPTransferType::ftBinary && restAt + received < announced &&
        received < announced)
        throw EIdFTPIncompleteTransfer("Incomplete transfer: " + std::to_string(restAt + received) + " of " +
                                       std::to_string(announced) + " bytes arrived.");
}

void TIdFTP::InternalPut(const std::string& cmd, TIdStream& source, bool fromBeginning, bool resume)
{
    if (!m_io)
        throw EIdNotConnected("Not Connected");
    m_io->EncodeLine(cmd, m_io->DefStringEncoding); // refused before anything is sent
    m_aborted = false;
    DoStatus(TIdStatus::ftpTransfer, "Starting FTP transfer");
    m_transferRunning = true;
    try {
        if (m_passive) {
            OpenPassive(cmd);
            if (resume)
                SendCmd("REST " + std::to_string(source.Position()), 350);
            // Some servers only open the passive port once they have the command.
            m_io->WriteLn(cmd);
            ConnectPassive();
            GetResponse({110, 125, 150});
        } else {
            StartActive();
            if (resume)
                SendCmd("REST " + std::to_string(source.Position()), 350);
            SendCmd(cmd, {125, 150});
            AcceptActive();
        }
        WriteData(source, fromBeginning);
        EndData();
    } catch (...) {
        m_transferRunning = false;
        FinishAfterFailure();
        throw;
    }
    m_transferRunning = false;
    FinishDataOperation();
}

void TIdFTP::Get(const std::string& source, TIdStream& dest, bool resume)
{
    resume = resume && CanResume();
    DoBeforeGet();
    InternalGet("RETR " + source, dest, resume);
    if (OnAfterGet)
        OnAfterGet(this, dest);
}

void TIdFTP::Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume)
{
    if (!m_io)
        throw EIdNotConnected("Not Connected");
    m_io->EncodeLine("RETR " + source, m_io->DefStringEncoding);
    IdCheckDownloadDestination(destFile);
    resume = resume && CanResume();
    // The file is made only once the server has accepted the download: a refused one
    // leaves what is on disk as it was and creates nothing.
    TIdOutputFile::Options file;
    file.open = TIdOutputFile::WhenAccepted;
    if (!canOverwrite && resume) {
        file.create = TIdOutputFile::Append;
    } else if (!(canOverwrite && !resume) && IdFileExists(destFile)) {
        throw EIdFTPFileAlreadyExists("Destination file already exists.");
    }
    TIdOutputFile dest(destFile, file);
    InternalGet("RETR " + source, dest, resume);
    dest.Commit();
}

void TIdFTP::Put(TIdStream& source, const std::string& destFile, bool append, int64_t startPos)
{
    if (destFile.empty())
        throw EIdFTPUploadFileNameCanNotBeEmpty("The destination filename can not be empty");
    if (startPos != -1)
        source.SetPosition(startPos);
    DoBeforePut();
    if (append)
        InternalPut("APPE " + destFile, source, false, false);
    else
        InternalPut("STOR " + destFile, source, startPos == -1, startPos >= 0);
    if (OnAfterPut)
        OnAfterPut(this, source);
}

void TIdFTP::Put(const std::string& sourceFile, const std::string& destFile, bool append, int64_t startPos)
{
    std::string dest = destFile;
    if (dest.empty()) {
        const size_t slash = sourceFile.find_last_of('/');
        dest = slash == std::string::npos ? sourceFile : sourceFile.substr(slash + 1);
    }
    TIdFileStream file(sourceFile, TIdFileStream::OpenRead);
    Put(file, dest, append, startPos);
}

// Downloads and uploads: RETR, STOR, APPE, REST and the local file rules.
#include "IdFTP.h"

#include <cstdio>

// Only a 350 reply to REST 1 counts as support. The code is compared here, so any other reply
// simply makes the answer false.
bool TIdFTP::CanResume()
{
    // Probed once per component: later connections, even to other servers, reuse the answer.
    if (!m_resumeProbed) {
        const int code = SendCmd("REST 1", -1);
        // Puts the restart marker back to 0; otherwise a server that accepted REST 1 could begin
        // the next transfer one byte in.
        SendCmd("REST 0", -1);
        m_canResume = code == 350;
        m_resumeProbed = true;
    }
    return m_canResume;
}

// Runs one download for both Get overloads. REST goes directly before the transfer command because
// the marker applies to the command that follows it. dest must already stand where the new bytes
// belong: at position 5000, a resume sends REST 5000.
void TIdFTP::InternalGet(const std::string& cmd, TIdStream& dest, bool resume)
{
    m_aborted = false;
    DoStatus(TIdStatus::ftpTransfer, "Starting FTP transfer");
    bool cmdSent = false;
    m_transferRunning = true;
    try {
        if (m_passive) {
            OpenPassive(cmd);
            ConnectPassive();
            if (resume)
                SendCmd("REST " + std::to_string(dest.Position()), 350);
            // Set before sending, so an error raised inside SendCmd counts as sent and the handler
            // below goes through FinishDataOperation.
            cmdSent = true;
            // On 450 nothing is read from the data connection, and control goes straight to the
            // finishing step.
            if (SendCmd(cmd, {125, 150, 154, 450}) != 450)
                ReadDataToEnd(dest);
        } else {
            StartActive();
            if (resume)
                SendCmd("REST " + std::to_string(dest.Position()), 350);
            cmdSent = true;
            SendCmd(cmd, {125, 150, 154});
            // In active mode the server connects back only after it has the command, so accepting
            // comes after SendCmd.
            AcceptActive();
            ReadDataToEnd(dest);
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
        FinishDataOperation();
        throw;
    }
    m_transferRunning = false;
    FinishDataOperation();
}

// Works like InternalGet, except that in passive mode the command line is written without waiting
// for its reply. GetResponse collects that reply after ConnectPassive, so a server that answers
// only once the data connection exists does not block the upload.
void TIdFTP::InternalPut(const std::string& cmd, TIdStream& source, bool fromBeginning, bool resume)
{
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
    } catch (...) {
        // The flag drops before FinishDataOperation on success and failure alike.
        m_transferRunning = false;
        FinishDataOperation();
        throw;
    }
    m_transferRunning = false;
    FinishDataOperation();
}

void TIdFTP::Get(const std::string& source, TIdStream& dest, bool resume)
{
    // Settled first because the probe sends REST commands of its own, which must not fall between
    // the transfer's REST and RETR.
    resume = resume && CanResume();
    DoBeforeGet();
    InternalGet("RETR " + source, dest, resume);
    if (OnAfterGet)
        OnAfterGet(this, dest);
}

void TIdFTP::Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume)
{
    // The answer also picks the open mode below, so it has to be known before the file is touched.
    resume = resume && CanResume();
    std::unique_ptr<TIdFileStream> file;
    if (canOverwrite && !resume) {
        std::remove(destFile.c_str());
        file = std::make_unique<TIdFileStream>(destFile, TIdFileStream::CreateNew);
    } else if (!canOverwrite && resume) {
        // Writing starts at the end of the file, and InternalGet sends that position: a partial
        // file of 5000 bytes asks for the rest from byte 5000.
        file = std::make_unique<TIdFileStream>(destFile, TIdFileStream::OpenWriteAtEnd);
    } else {
        // When canOverwrite is false, a resume the server cannot do lands here too, so a partial
        // file raises an error instead of being truncated by CreateNew.
        if (IdFileExists(destFile))
            throw EIdFTPFileAlreadyExists("Destination file already exists.");
        file = std::make_unique<TIdFileStream>(destFile, TIdFileStream::CreateNew);
    }
    try {
        InternalGet("RETR " + source, *file, resume);
    } catch (...) {
        try {
            file->Close(); // keep what arrived; the transfer's error is the one to report
        } catch (...) {
        }
        throw;
    }
    // Closing here rather than in the destructor lets an error from Close reach the caller.
    file->Close();
}

// With startPos -1, STOR sends the source from its beginning; with 100, the source moves to 100
// and REST 100 precedes STOR. With append the server adds at the end of its file, so no REST is
// sent and startPos only moves the source.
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
        // "docs/a.txt" is stored as "a.txt"; a name without a slash is used whole.
        dest = slash == std::string::npos ? sourceFile : sourceFile.substr(slash + 1);
    }
    TIdFileStream file(sourceFile, TIdFileStream::OpenRead);
    Put(file, dest, append, startPos);
}

// Single-command operations on the server's folders and files.
#include "IdFTP.h"

#include "IdText.h"

void TIdFTP::ChangeDir(const std::string& dir) { SendCmd("CWD " + dir, {200, 250, 257}); }

void TIdFTP::ChangeDirUp() { SendCmd("CDUP", {200, 250}); }

std::string TIdFTP::RetrieveCurrentDir()
{
    SendCmd("PWD", 257);
    const std::string line = m_lastCmdResult.Text.empty() ? "" : m_lastCmdResult.Text.front();
    // The path is the text between the first two quote marks: "/pub" is current gives /pub. A
    // reply without such a pair gives an empty string, not an error.
    const size_t first = line.find('"');
    if (first == std::string::npos)
        return {};
    const size_t second = line.find('"', first + 1);
    if (second == std::string::npos)
        return {};
    return line.substr(first + 1, second - first - 1);
}

void TIdFTP::MakeDir(const std::string& dir) { SendCmd("MKD " + dir, 257); }

void TIdFTP::RemoveDir(const std::string& dir) { SendCmd("RMD " + dir, 250); }

void TIdFTP::Delete(const std::string& file) { SendCmd("DELE " + file, {200, 250, 257}); }

void TIdFTP::Rename(const std::string& oldName, const std::string& newName)
{
    // 350 means the server holds the old name and waits for RNTO, so another reply ends the rename
    // here.
    SendCmd("RNFR " + oldName, 350);
    SendCmd("RNTO " + newName, 250);
}

int64_t TIdFTP::Size(const std::string& file)
{
    int64_t result = -1;
    const TIdFTPTransferType saved = m_transferType;
    // Under the ASCII type a server may count converted line ends, so SIZE is asked under binary.
    // The caller's type is put back on both the normal and the error path.
    if (saved != TIdFTPTransferType::ftBinary)
        SetTransferType(TIdFTPTransferType::ftBinary);
    try {
        if (SendCmd("SIZE " + file, -1) == 213) {
            std::string text;
            for (const auto& l : m_lastCmdResult.Text)
                text += l;
            text = IdTrim(text);
            // With a blank in the text, the number is read after the first one: "213 1024" gives
            // 1024, as does a plain "1024". Text that is no number leaves -1, the same result as a
            // refused SIZE.
            const size_t blank = text.find(' ');
            if (blank != std::string::npos)
                text = IdTrim(text.substr(blank + 1));
            long long v = 0;
            if (IdTryStrToInt64(text, v))
                result = v;
        }
    } catch (...) {
        if (saved != TIdFTPTransferType::ftBinary)
            SetTransferType(saved);
        throw;
    }
    if (saved != TIdFTPTransferType::ftBinary)
        SetTransferType(saved);
    return result;
}

void TIdFTP::Site(const std::string& command) { SendCmd("SITE " + command, 200); }

void TIdFTP::Noop() { SendCmd("NOOP", 200); }

// Command channel: writing one command line, reading one reply, checking its code.
#include "IdFTP.h"

#include "IdText.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr size_t kMaxReplyLines = 100000;
constexpr size_t kMaxReplyBytes = 16 * 1024 * 1024;
// One reply may take this many read time-outs in all.
constexpr int kReplyTimeoutFactor = 4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The end line of a multi-line reply: "ccc" alone or "ccc text" with the opening code.
bool isEndLine(const std::string& line, const std::string& endCode)
{
    if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]))
        return false;
    if (line.size() > 3 && line[3] != ' ')
        return false;
    return IdSameText(line.substr(0, 3), endCode);
}
} // namespace

int TIdFTP::SendCmd(const std::string& cmd, std::initializer_list<int> accepted)
{
    return SendCmd(cmd, std::vector<int>(accepted));
}

int TIdFTP::SendCmd(const std::string& cmd, const std::vector<int>& accepted)
{
    if (!m_io)
        throw EIdNotConnected("Not Connected");
    m_io->WriteLn(cmd); // refuses a line break or NUL in the bytes it would send
    GetInternalResponse(m_io->DefStringEncoding);
    return CheckResponse(m_lastCmdResult.NumericCode(), accepted);
}

int TIdFTP::SendCmd(const std::string& cmd, int accepted)
{
    return SendCmd(cmd, accepted < 0 ? std::vector<int>{} : std::vector<int>{accepted});
}

int TIdFTP::SendCmd(const std::string& cmd, int accepted, TIdTextEncoding enc)
{
    if (!m_io)
        throw EIdNotConnected("Not Connected");
    const TIdTextEncoding saved = m_io->DefStringEncoding;
    m_io->DefStringEncoding = enc;
    try {
        const int code = SendCmd(cmd, accepted);
        m_io->DefStringEncoding = saved;
        return code;
    } catch (...) {
        if (m_io)
            m_io->DefStringEncoding = saved;
        throw;
    }
}

int TIdFTP::GetResponse(const std::vector<int>& accepted)
{
    if (!m_io)
        throw EIdNotConnected("Not Connected");
    GetInternalResponse(m_io->DefStringEncoding);
    return CheckResponse(m_lastCmdResult.NumericCode(), accepted);
}

int TIdFTP::GetResponse(int accepted)
{
    return GetResponse(accepted < 0 ? std::vector<int>{} : std::vector<int>{accepted});
}

// Replies are decoded by their bytes, whatever the encoding commands are written in: a
// server may answer in UTF-8 before or after OPTS UTF8 ON. The parameter stays for callers
// that name one.
void TIdFTP::GetInternalResponse(TIdTextEncoding)
{
    if (!m_io)
        throw EIdNotConnected("Not Connected");
    int timeout = ReadTimeout;
    if (m_replyWaitCap > 0 && (timeout < 0 || timeout > m_replyWaitCap))
        timeout = m_replyWaitCap;
    // A reply trickled line by line still ends: the whole of it has a bound of its own.
    const auto bound =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(timeout) * kReplyTimeoutFactor);
    const auto* boundPtr = timeout > 0 ? &bound : nullptr;
    std::vector<std::string> lines;
    lines.push_back(m_io->ReadLnWait(timeout, boundPtr));
    const std::string& first = lines.front();
    if (first.size() >= 4 && first[3] == '-') {
        const std::string endCode = first.substr(0, 3);
        size_t bytes = first.size();
        for (;;) {
            std::string line = m_io->ReadLnWait(timeout, boundPtr);
            bytes += line.size();
            lines.push_back(std::move(line));
            if (isEndLine(lines.back(), endCode))
                break;
            if (lines.size() > kMaxReplyLines || bytes > kMaxReplyBytes) {
                // The rest of it would be taken as the next replies: the channel is lost.
                CloseNoQuit();
                throw EIdReplyTooLarge("Reply too large: more than 100000 lines or 16 MiB.");
            }
        }
    }
    m_lastCmdResult.SetReply(lines);
}

int TIdFTP::CheckResponse(int code, const std::vector<int>& accepted)
{
    if (code == 421) {
        if (std::find(accepted.begin(), accepted.end(), 421) != accepted.end())
            return code;
        // The server is going away: close at once, no QUIT.
        CloseNoQuit();
        RaiseExceptionForLastCmdResult();
    }
    if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), code) == accepted.end())
        RaiseExceptionForLastCmdResult();
    return code;
}

void TIdFTP::RaiseExceptionForLastCmdResult()
{
    const int code = m_lastCmdResult.NumericCode();
    if (code == 421)
        throw EIdFTPServiceNotAvailable(code, m_lastCmdResult.TextAsMessage());
    throw EIdReplyRFCError(code, m_lastCmdResult.TextAsMessage());
}

void TIdFTP::CloseNoQuit()
{
    Disconnect(false);
    if (m_io)
        m_io->InputBufferClear();
}

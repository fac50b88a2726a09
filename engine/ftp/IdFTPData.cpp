// Data connections: passive and active set-up, reading and writing the data, work events,
// the finishing step of every transfer, and ABOR.
#include "IdFTP.h"

#include "IdAntiFreeze.h"
#include "IdText.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kBlockSize = 32768;
} // namespace

void TIdFTP::DoWorkBegin(TWorkMode mode, int64_t max)
{
    const int m = int(mode);
    if (m_workLevel[m]++ == 0) {
        m_workCount[m] = 0;
        if (OnWorkBegin)
            OnWorkBegin(this, mode, max);
    }
}

void TIdFTP::DoWork(TWorkMode mode, int64_t blockSize)
{
    const int m = int(mode);
    m_workCount[m] += blockSize;
    if (OnWork)
        OnWork(this, mode, m_workCount[m]);
}

void TIdFTP::DoWorkEnd(TWorkMode mode)
{
    const int m = int(mode);
    if (m_workLevel[m] > 0 && --m_workLevel[m] == 0 && OnWorkEnd)
        OnWorkEnd(this, mode);
}

void TIdFTP::OpenPassive(const std::string& transferCmd)
{
    if (IsExtSupported("PRET"))
        SendCmd("PRET " + transferCmd, -1);
    const std::string peer = m_io->PeerAddress();
    std::string ip;
    long long port = 0;
    if (m_usingExtDataPort) {
        // "229 Entering Extended Passive Mode (|||port|)": the host is always the control peer.
        SendCmd("EPSV", 229);
        port = ParseEpsvReply(m_lastCmdResult.Text.empty() ? "" : m_lastCmdResult.Text.front());
        ip = peer;
    } else {
        SendCmd("PASV", 227);
        uint16_t p = 0;
        ParsePasvReply(m_lastCmdResult.Text.empty() ? "" : m_lastCmdResult.Text.front(), ip, p);
        port = p;
        ip = PassiveTarget(ip, peer, PassiveUseControlHost);
    }
    // Made now, connected later: an upload sends its command in between, and an Abort
    // meanwhile must find the data connection to close.
    m_data = transports().NewTransport(TIdConnectionRole::Data, waits());
    m_pendingDataIP = ip;
    m_pendingDataPort = uint16_t(port & 0xFFFF);
}

void TIdFTP::ConnectPassive() { m_data->Connect(m_pendingDataIP, m_pendingDataPort, ConnectTimeout); }

void TIdFTP::StartActive()
{
    const std::string local = m_io->LocalAddress();
    if (DataPort != 0)
        m_listener = transports().Listen(local, DataPort, DataPort, waits());
    else
        m_listener = transports().Listen(local, DataPortMin, DataPortMax, waits());
    const std::string announce = ExternalIP.empty() ? local : ExternalIP;
    const unsigned port = m_listener->LocalPort();
    // PORT cannot name an IPv6 address: such a listener is announced by EPRT (RFC 2428).
    const bool v6 = TIdSocket::IsIPv6Address(announce);
    if (m_usingExtDataPort || v6) {
        SendCmd("EPRT |" + std::string(v6 ? "2" : "1") + "|" + announce + "|" + std::to_string(port) + "|", 200);
    } else {
        std::string a = announce;
        for (auto& c : a)
            if (c == '.')
                c = ',';
        SendCmd("PORT " + a + "," + std::to_string(port / 256) + "," + std::to_string(port % 256), 200);
    }
}

void TIdFTP::AcceptActive()
{
    // Only the server we talk to may connect; anyone else is refused and the wait goes on.
    m_data = m_listener->Accept(ListenTimeout, m_io->PeerAddress());
    m_listener.reset();
}

int64_t TIdFTP::ReadDataToEnd(TIdStream& dest)
{
    DoWorkBegin(TWorkMode::wmRead, 0);
    // Reads take what the socket holds, up to several blocks at once; the work events
    // still come per block.
    constexpr size_t kReadSize = 4 * kBlockSize;
    std::vector<char> buffer(kReadSize);
    size_t start = 0; // buffer[start, filled) is not written yet
    size_t filled = 0;
    int64_t total = 0;
    // Hands the whole blocks (or, at the end, everything) to dest, a work event after each.
    // A block counts as taken before it is written, so a failing write is not repeated;
    // after an abort from a work event nothing more is written.
    const auto flush = [&](bool all) {
        while (filled - start >= kBlockSize || (all && start < filled)) {
            const size_t n = std::min(kBlockSize, filled - start);
            const char* block = buffer.data() + start;
            start += n;
            dest.Write(block, n);
            DoWork(TWorkMode::wmRead, int64_t(n));
            if (m_aborted)
                start = filled;
        }
        if (start > 0 && start < filled)
            std::memmove(buffer.data(), buffer.data() + start, filled - start);
        filled -= start;
        start = 0;
    };
    try {
        const int timeout = TransferTimeout > 0 ? TransferTimeout : -1;
        for (;;) {
            size_t n = 0;
            try {
                bool timedOut = false;
                n = m_data->Read(buffer.data() + filled, kReadSize - filled, timeout, timedOut);
                if (timedOut)
                    throw EIdReadTimeout("Read timed out.");
            } catch (const EIdConnClosedGracefully&) {
                n = 0;
            } catch (const EIdSocketError& e) {
                if (e.LastError != ECONNABORTED && e.LastError != ECONNRESET && e.LastError != ESHUTDOWN)
                    throw;
                n = 0;
            }
            if (n == 0) {
                // The server closed (or we aborted): keep what arrived.
                flush(true);
                break;
            }
            filled += n;
            total += int64_t(n);
            if (filled >= kBlockSize)
                flush(false);
            // Not only per block: data trickling in small pieces would leave the window
            // without its turn for as long as a block takes to fill. DoIdle is rate-limited.
            idleTurn();
        }
    } catch (...) {
        // A stalled or broken transfer still keeps the bytes that arrived.
        try {
            flush(true);
        } catch (...) {
            // The transfer's own error is the one to report; what could be kept was.
        }
        DoWorkEnd(TWorkMode::wmRead);
        throw;
    }
    DoWorkEnd(TWorkMode::wmRead);
    return total;
}

void TIdFTP::WriteData(TIdStream& source, bool fromBeginning)
{
    const int64_t total = fromBeginning ? source.Size() : std::max<int64_t>(0, source.Size() - source.Position());
    DoWorkBegin(TWorkMode::wmWrite, total);
    try {
        // One send call per block: larger calls were measured to cost vsftpd about twice
        // the CPU per byte and to gain pure-ftpd nothing beyond the noise.
        std::vector<char> block(kBlockSize);
        const int timeout = TransferTimeout > 0 ? TransferTimeout : -1;
        for (;;) {
            // A stream may hand out less than asked; a block is filled before it goes out,
            // so the work events come per block whatever the source.
            size_t n = 0;
            while (n < kBlockSize) {
                const size_t got = source.Read(block.data() + n, kBlockSize - n);
                if (got == 0)
                    break;
                n += got;
            }
            if (n == 0)
                break;
            try {
                m_data->Write(block.data(), n, timeout);
            } catch (const EIdSocketError& e) {
                if (e.LastError != ENOTSOCK)
                    throw;
                break;
            }
            DoWork(TWorkMode::wmWrite, int64_t(n));
            idleTurn();
        }
    } catch (...) {
        DoWorkEnd(TWorkMode::wmWrite);
        throw;
    }
    DoWorkEnd(TWorkMode::wmWrite);
}

void TIdFTP::idleTurn()
{
    if (AntiFreeze)
        AntiFreeze->DoIdle();
}

void TIdFTP::EndData()
{
    // A clean end (a layer such as TLS says goodbye here) before the final reply is read.
    if (m_data)
        m_data->Shutdown();
}

void TIdFTP::FreeData()
{
    m_data.reset();
    m_listener.reset();
}

void TIdFTP::FinishDataOperation()
{
    FreeData();
    if (m_lastCmdResult.NumericCode() >= 300) {
        DoStatus(TIdStatus::ftpAborted, "Transfer aborted");
        return;
    }
    DoStatus(TIdStatus::ftpReady, "Transfer complete");
    if (m_aborted) {
        const std::vector<int> abortCodes{225, 226, 250, 426, 450, 451, 425, 550, 552};
        GetInternalResponse(m_io->DefStringEncoding);
        if (m_lastCmdResult.NumericCode() / 100 == 1) {
            // Some servers (pure-ftpd) end a broken-off transfer with a stray preliminary
            // line instead of its final reply; what follows is the answer to ABOR alone.
            while (m_lastCmdResult.NumericCode() / 100 == 1)
                GetInternalResponse(m_io->DefStringEncoding);
            CheckResponse(m_lastCmdResult.NumericCode(), abortCodes);
            DoStatus(TIdStatus::ftpAborted, "Transfer aborted");
            return;
        }
        const int first = CheckResponse(m_lastCmdResult.NumericCode(), abortCodes);
        if (first == 226 || first == 426 || first == 450 || first == 451 || first == 425 || first == 550)
            GetResponse({226, 225});
        if (first == 226 && m_io->Readable(10))
            GetResponse({226, 426, 450, 451, 425, 550});
        DoStatus(TIdStatus::ftpAborted, "Transfer aborted");
        return;
    }
    GetResponse({226, 225, 250});
}

void TIdFTP::Abort()
{
    if (Connected())
        m_io->WriteLn("ABOR");
    if (m_data || m_listener) {
        // Only close here: the interrupted transfer reads the replies itself.
        if (m_data)
            m_data->Close();
        if (m_listener)
            m_listener->Close();
        m_aborted = true;
    } else {
        GetResponse(-1);
    }
}

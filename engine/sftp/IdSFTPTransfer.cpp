// Downloads and uploads with many requests in flight: one request per round trip would
// leave a fast link idle most of the time.
//
// The worker thread encrypts, decrypts and copies through libssh's buffers; the local file
// is written and read on the calling thread, which waits anyway, so the two run side by side.
//
// Reads use libssh's asynchronous read requests. libssh 0.10 writes one request at a time
// and waits for its answer, so uploads send their write requests onto the SFTP channel
// themselves and read the status answers off it; between two libssh calls the channel
// carries nothing else, and every answer is read before libssh is used again.
#include "IdSFTPImpl.h"

#include <cstring>
#include <deque>
#include <fcntl.h>
#include <vector>

namespace {
// Read requests of 128 KiB (OpenSSH answers up to 255 KiB); a server that answers less
// sets the size of the later requests. Writes stay at 64 KiB, which every server takes.
constexpr uint32_t kReadChunk = 128 * 1024;
constexpr size_t kReadInFlight = 32;
constexpr uint32_t kWriteChunk = 64 * 1024;
constexpr size_t kWriteInFlight = 64;
// Downloaded bytes the calling thread may be behind with before the worker waits.
constexpr int64_t kMaxUnwritten = 16 * 1024 * 1024;
constexpr uint8_t kFxpWrite = 6;
constexpr uint8_t kFxpStatus = 101;

void putU32(std::string& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(char((v >> shift) & 0xFF));
}

void putU64(std::string& b, uint64_t v)
{
    putU32(b, uint32_t(v >> 32));
    putU32(b, uint32_t(v));
}

uint32_t getU32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
}

// An upload's local reads, run on the calling thread a few pieces ahead of the worker. The
// state is shared with the queued reads, which may run after the worker has left.
class ReadAhead {
public:
    struct Piece {
        std::shared_ptr<char[]> packet; // header room, then the data; null: reading failed
        size_t len = 0;                 // 0 with a packet: the end of the file
    };
    ReadAhead(std::function<void(std::function<void()>)> post, TIdStream& source, size_t head)
        : m_post(std::move(post)), m_source(source), m_head(head)
    {
    }
    // The next piece; stop is asked while waiting for it.
    Piece Next(const std::function<bool()>& stop)
    {
        for (; m_posted - m_taken < kAhead; ++m_posted) {
            m_post([st = m_state, &source = m_source, head = m_head] {
                if (st->end || st->failed)
                    return;
                std::shared_ptr<char[]> packet(new char[head + kWriteChunk]);
                size_t n = 0;
                try {
                    n = source.Read(packet.get() + head, kWriteChunk);
                } catch (...) {
                    {
                        std::lock_guard<std::mutex> lock(st->mutex);
                        st->failed = true;
                    }
                    st->cv.notify_all();
                    throw;
                }
                {
                    std::lock_guard<std::mutex> lock(st->mutex);
                    st->ready.push_back({packet, n});
                    st->end = n == 0;
                }
                st->cv.notify_all();
            });
        }
        std::unique_lock<std::mutex> lock(m_state->mutex);
        while (m_state->ready.empty()) {
            if (m_state->failed || stop())
                return {};
            m_state->cv.wait_for(lock, std::chrono::milliseconds(50));
        }
        Piece piece = m_state->ready.front();
        m_state->ready.pop_front();
        ++m_taken;
        return piece;
    }

private:
    static constexpr size_t kAhead = 8;
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<Piece> ready;
        bool end = false;
        bool failed = false;
    };
    std::function<void(std::function<void()>)> m_post;
    TIdStream& m_source;
    size_t m_head;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    size_t m_posted = 0;
    size_t m_taken = 0;
};

// A transfer from start to end: marked running, its work events begun, and both ended
// whichever way the transfer leaves.
class TransferScope {
public:
    using Post = std::function<void(std::function<void()>)>;
    TransferScope(TIdSFTPSession& s, std::atomic<bool>& running, TWorkMode mode, int64_t total, Post post)
        : m_s(s), m_running(running), m_mode(mode), m_post(std::move(post))
    {
        m_running = true;
        m_post([session = &m_s, mode, total] {
            if (session->OnWorkBegin)
                session->OnWorkBegin(session, mode, total);
        });
    }
    ~TransferScope()
    {
        // The event runs later on the calling thread: it captures copies, not this scope.
        m_post([session = &m_s, m = m_mode] {
            if (session->OnWorkEnd)
                session->OnWorkEnd(session, m);
        });
        m_running = false;
    }

private:
    TIdSFTPSession& m_s;
    std::atomic<bool>& m_running;
    TWorkMode m_mode;
    Post m_post;
};

// Closes the server's file, unless the connection has gone and the handle with it.
struct FileCloser {
    TIdSFTPSession::Impl& impl;
    sftp_file file;
    ~FileCloser()
    {
        if (impl.Open())
            sftp_close(file);
    }
};
} // namespace

void TIdSFTPSession::Impl::Get(const std::string& source, TIdStream& dest, bool resume)
{
    Require();
    const std::string path = s.ResolvePath(source);
    const std::string action = "Der Download von";
    sftp_file file = sftp_open(m_sftp, path.c_str(), O_RDONLY, 0);
    if (!file)
        FailRequest(action, path);
    FileCloser closer{*this, file};

    int64_t total = -1;
    if (sftp_attributes a = sftp_fstat(file)) {
        if (a->flags & SSH_FILEXFER_ATTR_SIZE)
            total = int64_t(a->size);
        sftp_attributes_free(a);
    }
    const int64_t start = resume ? dest.Size() : 0;
    dest.BeginTransfer();
    if (resume)
        dest.SetPosition(start);
    TransferScope scope(s, s.m_transferRunning, TWorkMode::wmRead, total,
                        [this](std::function<void()> fn) { s.Post(std::move(fn)); });

    struct Request {
        uint32_t id;
        uint64_t offset;
        uint32_t len;
    };
    uint32_t chunk = kReadChunk;
    std::deque<Request> queue;
    uint64_t next = uint64_t(start);
    bool eof = false;
    auto issue = [&] {
        sftp_seek64(file, next);
        const int id = sftp_async_read_begin(file, chunk);
        if (id < 0)
            FailRequest(action, path);
        queue.push_back({uint32_t(id), next, chunk});
        next += chunk;
    };
    std::shared_ptr<char[]> buf(new char[kReadChunk]);
    // Answers still on the way are collected so none is left behind in libssh's queue.
    auto drain = [&] {
        while (!queue.empty()) {
            const Request r = queue.front();
            queue.pop_front();
            if (sftp_async_read(file, buf.get(), r.len, r.id) < 0)
                CheckConnectionLost(action + " \"" + path + "\"");
        }
    };
    for (size_t i = 0; i < kReadInFlight; ++i)
        issue();
    uint64_t written = uint64_t(start);
    while (!queue.empty()) {
        const Request r = queue.front();
        queue.pop_front();
        const int n = sftp_async_read(file, buf.get(), r.len, r.id);
        if (n < 0) {
            CheckConnectionLost(action + " \"" + path + "\"");
            const int status = sftp_get_error(m_sftp);
            const std::string server = ssh_get_error(m_ssh);
            drain();
            FailStatus(action, path, status, server);
        }
        if (n == 0) {
            eof = true;
            drain();
            break;
        }
        WriteOnCaller(dest, buf, size_t(n));
        buf.reset(new char[kReadChunk]);
        written += uint64_t(n);
        if (uint32_t(n) < r.len) {
            // A short answer before the end: the rest of that piece, before the next one.
            uint64_t at = r.offset + uint64_t(n);
            const uint64_t end = r.offset + r.len;
            sftp_seek64(file, at);
            while (at < end) {
                const ssize_t got = sftp_read(file, buf.get(), size_t(end - at));
                if (got < 0) {
                    CheckConnectionLost(action + " \"" + path + "\"");
                    const int status = sftp_get_error(m_sftp);
                    const std::string server = ssh_get_error(m_ssh);
                    drain();
                    FailStatus(action, path, status, server);
                }
                if (got == 0) {
                    eof = true;
                    break;
                }
                chunk = std::min(chunk, uint32_t(n)); // the server's largest answer
                WriteOnCaller(dest, buf, size_t(got));
                buf.reset(new char[kReadChunk]);
                written += uint64_t(got);
                at += uint64_t(got);
            }
        }
        s.Progress();
        s.PostWork(TWorkMode::wmRead, int64_t(written) - start);
        if (eof) {
            drain();
            break;
        }
        if (s.m_abort) {
            drain();
            throw EIdSFTPAborted("Der Download wurde abgebrochen.");
        }
        issue();
    }
}

void TIdSFTPSession::Impl::WriteOnCaller(TIdStream& dest, std::shared_ptr<char[]> data, size_t len)
{
    {
        std::unique_lock<std::mutex> lock(s.m_mutex);
        s.m_writeRoom.wait(lock, [&] { return s.m_unwritten < kMaxUnwritten || s.m_abort || s.m_stop; });
        s.m_unwritten += int64_t(len);
    }
    s.Post([session = &s, &dest, data = std::move(data), len] {
        struct Done {
            TIdSFTPSession* session;
            size_t len;
            ~Done()
            {
                {
                    std::lock_guard<std::mutex> lock(session->m_mutex);
                    session->m_unwritten -= int64_t(len);
                }
                session->m_writeRoom.notify_all();
            }
        } done{session, len};
        // After a failed write the rest of the file is not written at a wrong place.
        if (session->m_writeFailed)
            return;
        try {
            dest.Write(data.get(), len);
        } catch (...) {
            session->m_writeFailed = true;
            throw;
        }
    });
}

void TIdSFTPSession::Impl::Put(TIdStream& source, const std::string& dest, bool append, int64_t startPos)
{
    Require();
    if (dest.empty())
        throw EIdException("Der Name der Zieldatei fehlt.");
    const std::string path = s.ResolvePath(dest);
    const std::string action = "Der Upload nach";
    const bool resume = startPos >= 0;
    int flags = O_WRONLY | O_CREAT;
    if (!append && !resume)
        flags |= O_TRUNC;
    sftp_file file = sftp_open(m_sftp, path.c_str(), flags, 0644);
    if (!file)
        FailRequest(action, path);
    FileCloser closer{*this, file};

    uint64_t offset = 0;
    if (resume) {
        offset = uint64_t(startPos);
        source.SetPosition(startPos);
    } else if (append) {
        sftp_attributes a = sftp_fstat(file);
        if (!a)
            FailRequest(action, path);
        offset = a->size;
        sftp_attributes_free(a);
    }
    const int64_t total = source.Size() - source.Position();
    TransferScope scope(s, s.m_transferRunning, TWorkMode::wmWrite, total,
                        [this](std::function<void()> fn) { s.Post(std::move(fn)); });

    struct Request {
        uint32_t id;
        uint32_t len;
    };
    std::deque<Request> queue;
    ReadAhead ahead([this](std::function<void()> fn) { s.Post(std::move(fn)); }, source, WriteHeaderSize(file));
    bool localEnd = false;
    bool readFailed = false;
    int firstStatus = SSH_FX_OK;
    std::string firstText;
    int64_t acknowledged = 0;
    for (;;) {
        const bool stopSending = localEnd || readFailed || firstStatus != SSH_FX_OK || s.m_abort;
        while (!stopSending && queue.size() < kWriteInFlight) {
            // Waiting for the calling thread is no silence of the server.
            const ReadAhead::Piece piece = ahead.Next([this] { return s.m_abort || s.m_stop; });
            s.Progress();
            if (!piece.packet) {
                readFailed = true;
                break;
            }
            const size_t n = piece.len;
            if (n == 0) {
                localEnd = true;
                break;
            }
            const uint32_t id = ++m_sftp->id_counter;
            SendWrite(file, id, offset, piece.packet.get(), uint32_t(n));
            offset += n;
            queue.push_back({id, uint32_t(n)});
        }
        if (queue.empty())
            break;
        uint32_t id = 0;
        int status = 0;
        std::string text;
        ReadStatusReply(id, status, text);
        bool known = false;
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (it->id == id) {
                acknowledged += it->len;
                queue.erase(it);
                known = true;
                break;
            }
        }
        if (!known) {
            Close(false);
            throw EIdSSHError(action + " \"" + path +
                              "\" fehlgeschlagen: der Server antwortet auf eine unbekannte "
                              "Anfrage.");
        }
        if (status != SSH_FX_OK && firstStatus == SSH_FX_OK) {
            firstStatus = status;
            firstText = text;
        }
        s.Progress();
        s.PostWork(TWorkMode::wmWrite, acknowledged);
    }
    if (firstStatus != SSH_FX_OK)
        FailStatus(action, path, firstStatus, firstText);
    // A failed local read is reported by the calling thread, which raises its error.
    if (s.m_abort || readFailed)
        throw EIdSFTPAborted("Der Upload wurde abgebrochen.");
}

size_t TIdSFTPSession::Impl::WriteHeaderSize(sftp_file file)
{
    return 4 + 1 + 4 + 4 + ssh_string_len(file->handle) + 8 + 4;
}

void TIdSFTPSession::Impl::SendWrite(sftp_file file, uint32_t id, uint64_t offset, char* packet, uint32_t len)
{
    // The data already sits after the header's room: it is sent without another copy.
    const size_t head = WriteHeaderSize(file);
    const uint32_t handleLen = uint32_t(ssh_string_len(file->handle));
    std::string header;
    header.reserve(head);
    putU32(header, uint32_t(head - 4 + len));
    header.push_back(char(kFxpWrite));
    putU32(header, id);
    putU32(header, handleLen);
    header.append(static_cast<const char*>(ssh_string_data(file->handle)), handleLen);
    putU64(header, offset);
    putU32(header, len);
    std::memcpy(packet, header.data(), head);
    const size_t total = head + len;
    size_t sent = 0;
    while (sent < total) {
        const int n = ssh_channel_write(m_sftp->channel, packet + sent, uint32_t(total - sent));
        if (n <= 0) {
            CheckConnectionLost("Der Upload");
            Close(false);
            throw EIdSSHError("Der Upload ist fehlgeschlagen: der SFTP-Kanal nimmt keine Daten an.");
        }
        sent += size_t(n);
    }
}

void TIdSFTPSession::Impl::ReadChannel(char* buf, size_t len)
{
    size_t got = 0;
    while (got < len) {
        const int n = ssh_channel_read_timeout(m_sftp->channel, buf + got, uint32_t(len - got), 0, 250);
        if (n < 0 || (n == 0 && ssh_channel_is_eof(m_sftp->channel))) {
            CheckConnectionLost("Der Upload");
            Close(false);
            throw EIdSSHError("Der Upload ist fehlgeschlagen: die Verbindung zum Server ist abgebrochen.");
        }
        if (n == 0 && (s.m_stop || s.m_timedOut))
            CheckConnectionLost("Der Upload");
        got += size_t(n);
    }
}

void TIdSFTPSession::Impl::ReadStatusReply(uint32_t& id, int& status, std::string& text)
{
    char head[4];
    ReadChannel(head, 4);
    const uint32_t length = getU32(head);
    // A status answer is small; anything large is not one.
    if (length < 9 || length > 64 * 1024) {
        Close(false);
        throw EIdSSHError("Der Upload ist fehlgeschlagen: der Server hat eine ungültige Antwort geschickt.");
    }
    std::string body(length, '\0');
    ReadChannel(body.data(), length);
    if (uint8_t(body[0]) != kFxpStatus || length < 9) {
        Close(false);
        throw EIdSSHError("Der Upload ist fehlgeschlagen: der Server hat keine Status-Antwort geschickt.");
    }
    id = getU32(body.data() + 1);
    status = int(getU32(body.data() + 5));
    text.clear();
    if (length >= 13) {
        const uint32_t textLen = getU32(body.data() + 9);
        if (textLen <= length - 13)
            text.assign(body.data() + 13, textLen);
    }
}

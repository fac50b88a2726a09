/*
 * Implements a stream in memory and a buffered one on a file, and words the file errors. The file
 * stream keeps its own position, m_pos, and uses pread and pwrite, so the kernel's file offset
 * plays no part after opening. Writes collect in m_wbuf; Read, SetPosition, Size and Close send
 * them out first. A failed write can therefore surface in a later call, and only an explicit Close
 * reports the last one.
 */
#include "IdStream.h"

#include <algorithm>

#include "IdException.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

size_t TIdStringStream::Read(char* buf, size_t len)
{
    if (m_pos >= int64_t(m_data.size()))
        return 0;
    const size_t n = std::min(len, m_data.size() - size_t(m_pos));
    std::memcpy(buf, m_data.data() + m_pos, n);
    m_pos += int64_t(n);
    return n;
}

void TIdStringStream::Write(const char* data, size_t len)
{
    if (m_pos == int64_t(m_data.size())) {
        m_data.append(data, len);
    } else {
        // Writing past the end fills the gap with zeros: with 4 bytes held and the position at 6,
        // 3 more make the size 9, and bytes 4 and 5 are zero.
        if (size_t(m_pos) + len > m_data.size())
            m_data.resize(size_t(m_pos) + len);
        std::memcpy(m_data.data() + m_pos, data, len);
    }
    m_pos += int64_t(len);
}

void TIdStringStream::SetPosition(int64_t pos) { m_pos = std::max<int64_t>(0, pos); }

void IdRaiseFileError(TIdFileStep step, const std::string& path, int err, TIdFileErrorRaiser raise)
{
    // A raiser that returns without throwing still ends in the EIdException below, so this
    // function never returns to its caller.
    if (raise)
        raise(step, path, err);
    const char* what = "Cannot write file";
    switch (step) {
    case TIdFileStep::Remove:
        what = "Cannot replace file";
        break;
    case TIdFileStep::Open:
        what = "Cannot open file";
        break;
    case TIdFileStep::Create:
        what = "Cannot create file";
        break;
    case TIdFileStep::Read:
        what = "Cannot read file";
        break;
    case TIdFileStep::Write:
        break;
    }
    throw EIdException(std::string(what) + " \"" + path + "\": " + IdSystemErrorText(err));
}

TIdFileStream::TIdFileStream(const std::string& path, Mode mode, TIdFileErrorRaiser raise, bool writeThrough)
    : m_raise(raise), m_bufferLimit(writeThrough ? 0 : kBufferSize), m_path(path)
{
    int flags = O_CLOEXEC;
    mode_t access = 0666;
    switch (mode) {
    case OpenRead:
        flags |= O_RDONLY;
        break;
    case CreateNew:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case OpenWriteAtEnd:
        flags |= O_WRONLY | O_CREAT;
        break;
    case CreateExclusive:
        flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        access = 0600;
        break;
    }
    m_fd = ::open(path.c_str(), flags, access);
    if (m_fd < 0)
        IdRaiseFileError(mode == OpenRead ? TIdFileStep::Open : TIdFileStep::Create, m_path, errno, m_raise);
    if (mode == OpenWriteAtEnd) {
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        m_pos = end < 0 ? 0 : int64_t(end);
    }
}

TIdFileStream::~TIdFileStream()
{
    try {
        Close();
    } catch (...) {
        // Callers that care about the last bytes call Close() themselves.
    }
}

void TIdFileStream::flush() const
{
    size_t done = 0;
    // m_pos already counts the buffered bytes, so they belong just before it: at 1000 with 300
    // buffered, writing starts at 700.
    const int64_t at = m_pos - int64_t(m_wbuf.size());
    while (done < m_wbuf.size()) {
        const ssize_t n = ::pwrite(m_fd, m_wbuf.data() + done, m_wbuf.size() - done, off_t(at + int64_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            m_wbuf.clear();
            IdRaiseFileError(TIdFileStep::Write, m_path, err, m_raise);
        }
        done += size_t(n);
    }
    m_wbuf.clear();
}

void TIdFileStream::Close()
{
    if (m_fd < 0)
        return;
    try {
        flush();
    } catch (...) {
        ::close(m_fd);
        // Marked closed even on failure, so the Close in the destructor returns at once instead of
        // closing a number that may by then belong to another file.
        m_fd = -1;
        throw;
    }
    const int rc = ::close(m_fd);
    m_fd = -1;
    if (rc != 0 && errno != EINTR)
        IdRaiseFileError(TIdFileStep::Write, m_path, errno, m_raise);
}

size_t TIdFileStream::Read(char* buf, size_t len)
{
    if (!m_wbuf.empty())
        flush();
    // m_rbuf holds the file from m_rpos on: with m_rpos 0 and 100 bytes, positions 0 to 99 come
    // from memory and 100 refills it.
    if (m_pos < m_rpos || m_pos >= m_rpos + int64_t(m_rbuf.size())) {
        // Sized to what is left of the file: growing the buffer fills it with zeros first,
        // a whole megabyte per read of a small file.
        const int64_t left = Size() - m_pos;
        // At least one byte is asked for, so at or past the end pread itself reports the end by
        // returning 0.
        m_rbuf.resize(size_t(std::clamp<int64_t>(left, 1, int64_t(kBufferSize))));
        ssize_t n;
        do {
            n = ::pread(m_fd, m_rbuf.data(), m_rbuf.size(), off_t(m_pos));
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            m_rbuf.clear();
            IdRaiseFileError(TIdFileStep::Read, m_path, errno, m_raise);
        }
        m_rbuf.resize(size_t(n));
        m_rpos = m_pos;
        if (n == 0)
            return 0;
    }
    const size_t off = size_t(m_pos - m_rpos);
    const size_t n = std::min(len, m_rbuf.size() - off);
    std::memcpy(buf, m_rbuf.data() + off, n);
    m_pos += int64_t(n);
    return n;
}

void TIdFileStream::Write(const char* data, size_t len)
{
    if (m_fd < 0)
        throw EIdException("Cannot write file \"" + m_path + "\": it is closed");
    // Bytes read ahead may cover the range now being overwritten.
    m_rbuf.clear();
    m_wbuf.append(data, len);
    m_pos += int64_t(len);
    // With writeThrough the limit is 0, so this holds after every Write.
    if (m_wbuf.size() >= m_bufferLimit)
        flush();
}

void TIdFileStream::SetPosition(int64_t pos)
{
    // flush() places the pending bytes by counting back from m_pos, so they must go out before it
    // moves.
    if (!m_wbuf.empty())
        flush();
    m_pos = std::max<int64_t>(0, pos);
}

int64_t TIdFileStream::Size() const
{
    if (!m_wbuf.empty())
        flush();
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

bool IdFileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

/*
 * Gives in-memory text and local files the same interface of reading, writing and positioning.
 * Each stream keeps its own m_pos, which reads and writes advance and SetPosition moves. The file
 * stream passes that position to every pread and pwrite, so the descriptor's own offset plays no
 * part. Failed file operations become an EIdException with the path and the system's text.
 */
#include "IdStream.h"

#include "IdException.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

size_t TIdStringStream::Read(char* buf, size_t len)
{
    // SetPosition allows a place past the end; returning here also keeps the subtraction below
    // from wrapping around.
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
        // Grows the text only when the write passes its end; a gap is filled with zero bytes.
        // Writing 2 bytes at position 5 into "abc" gives 7 bytes, with 3 and 4 zero.
        if (size_t(m_pos) + len > m_data.size())
            m_data.resize(size_t(m_pos) + len);
        std::memcpy(m_data.data() + m_pos, data, len);
    }
    m_pos += int64_t(len);
}

void TIdStringStream::SetPosition(int64_t pos)
{
    m_pos = std::max<int64_t>(0, pos);
}

namespace {
[[noreturn]] void fileError(const std::string& what, const std::string& path, int err)
{
    throw EIdException(what + " \"" + path + "\": " + std::strerror(err));
}
} // namespace

TIdFileStream::TIdFileStream(const std::string& path, Mode mode) : m_path(path)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenRead:
        flags |= O_RDONLY;
        break;
    case CreateNew:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    // No O_TRUNC here: what is already in the file must survive for a resume.
    case OpenWriteAtEnd:
        flags |= O_WRONLY | O_CREAT;
        break;
    }
    m_fd = ::open(path.c_str(), flags, 0666);
    if (m_fd < 0)
        fileError(mode == OpenRead ? "Cannot open file" : "Cannot create file", path, errno);
    if (mode == OpenWriteAtEnd) {
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        m_pos = end < 0 ? 0 : int64_t(end);
    }
}

TIdFileStream::~TIdFileStream() { Close(); }

void TIdFileStream::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second Close, such as the destructor's after an explicit one, do nothing.
        m_fd = -1;
    }
}

size_t TIdFileStream::Read(char* buf, size_t len)
{
    for (;;) {
        const ssize_t n = ::pread(m_fd, buf, len, off_t(m_pos));
        if (n >= 0) {
            m_pos += n;
            return size_t(n);
        }
        if (errno != EINTR)
            fileError("Cannot read file", m_path, errno);
    }
}

void TIdFileStream::Write(const char* data, size_t len)
{
    size_t done = 0;
    // pwrite may take fewer bytes than asked, so the loop continues with the remainder. m_pos
    // moves with each part and matches what was written even if a later part fails.
    while (done < len) {
        const ssize_t n = ::pwrite(m_fd, data + done, len - done, off_t(m_pos));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fileError("Cannot write file", m_path, errno);
        }
        done += size_t(n);
        m_pos += n;
    }
}

void TIdFileStream::SetPosition(int64_t pos)
{
    m_pos = std::max<int64_t>(0, pos);
}

int64_t TIdFileStream::Size() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

// Follows symbolic links and accepts regular files only, so a folder gives false.
bool IdFileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

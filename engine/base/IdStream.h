// Byte streams the transfers read from and write to: a local file or memory.
#pragma once

#include <cstdint>
#include <string>

class TIdStream {
public:
    virtual ~TIdStream() = default;
    // Reads up to len bytes at the current position; returns how many (0 at the end).
    virtual size_t Read(char* buf, size_t len) = 0;
    virtual void Write(const char* data, size_t len) = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t pos) = 0;
    virtual int64_t Size() const = 0;
    // A download calls this once the server has accepted it, before the first byte.
    virtual void BeginTransfer() {}
};

// A stream in memory; the tests and the listing use it.
class TIdStringStream : public TIdStream {
public:
    TIdStringStream() = default;
    explicit TIdStringStream(std::string data) : m_data(std::move(data)) {}
    size_t Read(char* buf, size_t len) override;
    void Write(const char* data, size_t len) override;
    int64_t Position() const override { return m_pos; }
    void SetPosition(int64_t pos) override;
    int64_t Size() const override { return int64_t(m_data.size()); }
    const std::string& DataString() const { return m_data; }
    std::string& Data() { return m_data; }

private:
    std::string m_data;
    int64_t m_pos = 0;
};

// The steps of a local file that can fail, for callers that word their errors themselves.
enum class TIdFileStep { Remove, Open, Create, Read, Write };
// Raises the error of a failed step (err is the errno); it must not return.
using TIdFileErrorRaiser = void (*)(TIdFileStep step, const std::string& path, int err);
// Raises through raise when one is given, else in the engine's wording: EIdException
// "Cannot create file "PATH": <system text>" and so on.
[[noreturn]] void IdRaiseFileError(TIdFileStep step, const std::string& path, int err,
                                   TIdFileErrorRaiser raise = nullptr);

// A local file, 64-bit throughout. Failures raise EIdException with the system's text,
// or what the raiser given makes of them.
class TIdFileStream : public TIdStream {
public:
    enum Mode {
        OpenRead,        // existing file, for reading
        CreateNew,       // create (or truncate) for writing
        OpenWriteAtEnd,  // create when missing, else keep and write at its end
        CreateExclusive, // a new file for the owner only; an entry of the name (a link too) fails
    };
    // writeThrough hands every write to the system at once, so a failing disk shows at
    // that write and not only at a later one or at Close.
    TIdFileStream(const std::string& path, Mode mode, TIdFileErrorRaiser raise = nullptr, bool writeThrough = false);
    ~TIdFileStream() override;
    TIdFileStream(const TIdFileStream&) = delete;
    TIdFileStream& operator=(const TIdFileStream&) = delete;

    size_t Read(char* buf, size_t len) override;
    void Write(const char* data, size_t len) override;
    int64_t Position() const override { return m_pos; }
    void SetPosition(int64_t pos) override;
    int64_t Size() const override;
    // Writes what is buffered and closes; raises when the data could not be written.
    void Close();

private:
    void flush() const;
    // Transfers move 32 KiB blocks; the file sees them in larger pieces, which halves the
    // system calls of a fast transfer.
    static constexpr size_t kBufferSize = 1 << 20;
    TIdFileErrorRaiser m_raise;
    size_t m_bufferLimit;
    int m_fd = -1;
    int64_t m_pos = 0;          // logical position, buffered bytes included
    mutable std::string m_wbuf; // bytes written but not yet in the file, ending at m_pos
    std::string m_rbuf;         // bytes read ahead, starting at m_rpos
    int64_t m_rpos = 0;
    std::string m_path;
};

bool IdFileExists(const std::string& path);

// Fetching a folder listing: MLSD when offered, else LIST or NLST with the ASCII type.
#include "IdFTP.h"

#include "IdText.h"
#include "listparsers/IdFTPListErrors.h"

#include <cstdint>
#include <cstring>
#include <new>

#include <algorithm>

namespace {
// Collects a listing in memory and decodes its lines as they arrive (while the server
// is still sending); refuses to grow past the listing size limit. Running out of memory
// ends the transfer as an error like any other.
class TIdListingBuffer : public TIdStringStream {
public:
    TIdListingBuffer(bool utf8, TIdFTPListKind kind) : m_decoder(utf8, kind) {}
    void Write(const char* data, size_t len) override
    {
        m_decoder.Feed(std::string_view(data, len));
        try {
            TIdStringStream::Write(data, len);
        } catch (const std::bad_alloc&) {
            throw EIdOutOfMemory(IdListingOutOfMemoryText);
        }
    }
    TIdFTPListResult Decoded() { return m_decoder.Finish(); }
    // The bytes, for noteLatin1Lines; plain ASCII holds no line to note.
    std::string_view BytesWithHighOnes() const
    {
        return m_decoder.AllAscii() ? std::string_view() : std::string_view(DataString());
    }

private:
    TIdListingDecoder m_decoder;
};

// The caller's copy of the lines, as separate strings.
void CopyLines(const TIdListingLines& lines, std::vector<std::string>* dest)
{
    if (!dest)
        return;
    try {
        *dest = lines.ToVector();
    } catch (const std::bad_alloc&) {
        throw EIdOutOfMemory(IdListingOutOfMemoryText);
    }
}
// Any byte of 0x80 or above, eight bytes at a time.
bool HasHighBytes(std::string_view bytes)
{
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        seen |= w;
    }
    for (; i < bytes.size(); ++i)
        seen |= static_cast<unsigned char>(bytes[i]);
    return (seen & 0x8080808080808080ULL) != 0;
}
} // namespace

void TIdFTP::noteLatin1Lines(std::string_view bytes)
{
    // The lines read one byte per character; a name taken from them goes back in those bytes.
    std::vector<std::string> lines;
    size_t start = HasHighBytes(bytes) ? 0 : bytes.size(); // plain ASCII has no such line
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const bool high =
            std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (high && !IdIsValidUtf8(line))
            lines.push_back(IdLatin1ToUtf8(line));
        start = end + 1;
    }
    if (m_io)
        m_io->ServerNames().SetListingLines(std::move(lines));
}

void TIdFTP::List(std::vector<std::string>* dest, const std::string& specifier, bool details)
{
    if (details && UseMLIS && m_canUseMLS) {
        TIdListingBuffer buf(false, TIdFTPListKind::MLSD);
        InternalGet(IdTrim("MLSD " + specifier), buf, false);
        TIdFTPListResult raw = buf.Decoded();
        noteLatin1Lines(buf.BytesWithHighOnes());
        CopyLines(raw.Lines, dest);
        m_listing.SetListing(std::move(raw), m_systemDesc);
        if (OnRetrievedDir)
            OnRetrievedDir(this);
        return;
    }

    const TIdFTPTransferType saved = m_transferType;
    if (saved != TIdFTPTransferType::ftASCII)
        SetTransferType(TIdFTPTransferType::ftASCII);
    try {
        // Servers that do not announce UTF8 (vsftpd) often store UTF-8 names all the same:
        // lines that are UTF-8 are read so, others one byte per character.
        TIdListingBuffer buf(true, details ? TIdFTPListKind::List : TIdFTPListKind::NList);
        InternalGet(IdTrim((details ? "LIST " : "NLST ") + specifier), buf, false);
        TIdFTPListResult raw = buf.Decoded();
        noteLatin1Lines(buf.BytesWithHighOnes());
        CopyLines(raw.Lines, dest);
        m_listing.SetListing(std::move(raw), m_systemDesc);
        if (OnRetrievedDir)
            OnRetrievedDir(this);
    } catch (...) {
        if (saved != TIdFTPTransferType::ftASCII)
            SetTransferType(saved);
        throw;
    }
    if (saved != TIdFTPTransferType::ftASCII)
        SetTransferType(saved);
}

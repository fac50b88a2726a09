// Fetching a folder listing: MLSD when offered, else LIST or NLST with the ASCII type.
#include "IdFTP.h"

#include "IdFTPListErrors.h"
#include "IdFTPListRegistry.h"
#include "IdText.h"

#include <new>

namespace {
// Decodes a listing as it arrives (while the server is still sending); refuses to grow
// past the listing size limit. The bytes themselves are not kept: the decoder has what
// later steps need. Running out of memory ends the transfer as an error like any other.
class TIdListingBuffer : public TIdStream {
public:
    TIdListingBuffer(bool utf8, TIdFTPListKind kind, size_t maxBytes) : m_decoder(utf8, kind)
    {
        m_decoder.SetMaxBytes(maxBytes);
    }
    size_t Read(char*, size_t) override { return 0; }
    void Write(const char* data, size_t len) override
    {
        m_decoder.Feed(std::string_view(data, len));
        m_bytes += static_cast<int64_t>(len);
    }
    int64_t Position() const override { return m_bytes; }
    void SetPosition(int64_t) override {}
    int64_t Size() const override { return m_bytes; }
    TIdListingDecoder& Decoder() { return m_decoder; }

private:
    TIdListingDecoder m_decoder;
    int64_t m_bytes = 0;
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
} // namespace

void TIdFTP::noteLatin1Lines(std::vector<std::string> lines)
{
    // The lines read one byte per character; a name taken from them goes back in those bytes.
    if (m_io)
        m_io->ServerNames().SetListingLines(std::move(lines));
}

void TIdFTP::List(std::vector<std::string>* dest, const std::string& specifier, bool details)
{
    // Fetches the listing into buf and hands it to the caller and to the listing state.
    const auto fetch = [&](const std::string& cmd, TIdListingBuffer& buf) {
        InternalGet(IdTrim(cmd), buf, false);
        TIdFTPListResult raw = buf.Decoder().Finish();
        noteLatin1Lines(buf.Decoder().TakeLatin1Lines());
        CopyLines(raw.Lines, dest);
        m_listing.SetListing(std::move(raw), m_systemDesc, buf.Decoder().TakeItems());
        if (OnRetrievedDir)
            OnRetrievedDir(this);
    };
    if (details && UseMLIS && m_canUseMLS) {
        TIdListingBuffer buf(false, TIdFTPListKind::MLSD, m_listing.MaxBytes());
        // The fact lines are parsed while the server still sends.
        const TIdFTPListParserRef facts = m_listing.TakesParsedItems() ? FindFTPListParser("MLST") : nullptr;
        if (facts)
            buf.Decoder().ParseAsTheyArrive(facts);
        fetch("MLSD " + specifier, buf);
        return;
    }

    const TIdFTPTransferType saved = m_transferType;
    if (saved != TIdFTPTransferType::ftASCII)
        SetTransferType(TIdFTPTransferType::ftASCII);
    try {
        // Servers that do not announce UTF8 (vsftpd) often store UTF-8 names all the same:
        // lines that are UTF-8 are read so, others one byte per character.
        TIdListingBuffer buf(true, details ? TIdFTPListKind::List : TIdFTPListKind::NList, m_listing.MaxBytes());
        // Detailed lines are parsed while the server still sends, in the layout their first
        // lines show.
        if (details && m_listing.TakesParsedItems())
            buf.Decoder().ParseAsTheyArrive(nullptr, m_systemDesc);
        fetch((details ? "LIST " : "NLST ") + specifier, buf);
    } catch (...) {
        if (saved != TIdFTPTransferType::ftASCII)
            SetTransferType(saved);
        throw;
    }
    if (saved != TIdFTPTransferType::ftASCII)
        SetTransferType(saved);
}

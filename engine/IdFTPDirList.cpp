// Fetching a folder listing: MLSD when offered, else LIST or NLST with the ASCII type.
#include "IdFTP.h"

#include "IdText.h"
#include "listparsers/IdFTPListErrors.h"

#include <new>

namespace {
// Collects a listing in memory and refuses to grow past the listing size limit; running
// out of memory ends the transfer as an error like any other.
class TIdListingBuffer : public TIdStringStream {
public:
    void Write(const char* data, size_t len) override
    {
        IdCheckListingSize(size_t(Size()) + len);
        try {
            TIdStringStream::Write(data, len);
        } catch (const std::bad_alloc&) {
            throw EIdOutOfMemory(IdListingOutOfMemoryText);
        }
    }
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

void TIdFTP::List(std::vector<std::string>* dest, const std::string& specifier, bool details)
{
    if (details && UseMLIS && m_canUseMLS) {
        TIdListingBuffer buf;
        InternalGet(IdTrim("MLSD " + specifier), buf, false);
        TIdFTPListResult raw = IdDecodeListing(buf.DataString(), false, TIdFTPListKind::MLSD);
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
        TIdListingBuffer buf;
        InternalGet(IdTrim((details ? "LIST " : "NLST ") + specifier), buf, false);
        const bool utf8 = m_io && m_io->DefStringEncoding == TIdTextEncoding::EncUTF8;
        TIdFTPListResult raw = IdDecodeListing(buf.DataString(), utf8,
                                               details ? TIdFTPListKind::List : TIdFTPListKind::NList);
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

// Fetching a folder listing: MLSD when offered, else LIST or NLST with the ASCII type.
#include "IdFTP.h"

#include "IdText.h"

namespace {
// Collects a listing in memory and refuses to grow past the listing size limit.
class TIdListingBuffer : public TIdStringStream {
public:
    void Write(const char* data, size_t len) override
    {
        IdCheckListingSize(size_t(Size()) + len);
        TIdStringStream::Write(data, len);
    }
};
} // namespace

void TIdFTP::List(std::vector<std::string>* dest, const std::string& specifier, bool details)
{
    if (details && UseMLIS && m_canUseMLS) {
        TIdListingBuffer buf;
        InternalGet(IdTrim("MLSD " + specifier), buf, false);
        TIdFTPListResult raw = IdDecodeListing(buf.DataString(), false, TIdFTPListKind::MLSD);
        if (dest)
            *dest = raw.Lines;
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
        if (dest)
            *dest = raw.Lines;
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

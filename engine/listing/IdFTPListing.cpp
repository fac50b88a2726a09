#include "IdFTPListing.h"

#include "IdText.h"

#include "IdFTPListErrors.h"
#include "IdFTPListParseBase.h"
#include "IdFTPListRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

void IdCheckListingSize(size_t bytes, size_t limit)
{
    if (bytes > limit)
        throw EIdFTPListTooLarge(IdListingTooLargeText(limit));
}

namespace {

// Calls take(line, ascii) for every line of bytes, in order; ascii tells whether the line
// has only bytes below 0x80. Eight bytes at a time while no line end is among them.
template <class Take>
void ForEachListingLine(std::string_view bytes, Take take)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    const auto anyZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    size_t start = 0;
    uint64_t high = 0; // high bits seen in the current line
    const char* const data = bytes.data();
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            uint64_t w;
            std::memcpy(&w, data + i, 8);
            if (!(anyZeroByte(w ^ (kOnes * '\n')) | anyZeroByte(w ^ (kOnes * '\r')))) {
                high |= w & kHighs;
                i += 8;
                continue;
            }
        }
        const char c = data[i];
        if (c != '\r' && c != '\n') {
            high |= static_cast<unsigned char>(c) & 0x80;
            ++i;
            continue;
        }
        take(bytes.substr(start, i - start), high == 0);
        high = 0;
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = ++i;
    }
    if (start < size)
        take(bytes.substr(start), high == 0);
}

// A first guess of the line count, so the vector does not grow step by step.
size_t LineCountHint(std::string_view bytes)
{
    size_t n = 1;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
        ++n;
        ++p;
    }
    return n;
}

} // namespace

TIdListingLines IdSplitListingLines(std::string_view bytes)
{
    TIdListingLines lines;
    lines.reserve(LineCountHint(bytes), bytes.size() + 1);
    ForEachListingLine(bytes, [&](std::string_view line, bool) { lines.push_back(line); });
    return lines;
}

namespace {

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

TIdFTPListResult IdDecodeListing(std::string_view bytes, bool utf8, TIdFTPListKind kind)
{
    IdCheckListingSize(bytes.size());
    TIdListingDecoder decoder(utf8, kind);
    // A line end gives room for the NUL that may follow the line (one byte more for a last
    // line without an end), so the bytes are enough unless 8-bit lines grow as UTF-8.
    decoder.Reserve(LineCountHint(bytes), bytes.size() + 1);
    decoder.Feed(bytes);
    return decoder.Finish();
}

TIdListingDecoder::TIdListingDecoder(bool utf8, TIdFTPListKind kind) : m_asUtf8(utf8 && kind != TIdFTPListKind::MLSD)
{
    m_result.Details = kind != TIdFTPListKind::NList;
    m_result.UsedMLSD = kind == TIdFTPListKind::MLSD;
}

void TIdListingDecoder::Take(std::string_view line, bool ascii)
{
    if (ascii) {
        m_result.Lines.push_back(line);
        return;
    }
    const bool utf8 = IdIsValidUtf8(line);
    if (utf8 && m_asUtf8) {
        m_result.Lines.push_back(line);
        return;
    }
    std::string wide = IdLatin1ToUtf8(line);
    m_result.Lines.push_back(wide);
    if (!utf8) {
        m_latin1Bytes += sizeof(std::string) + wide.capacity() + 1;
        m_latin1Lines.push_back(std::move(wide));
    }
}

TIdListingDecoder::~TIdListingDecoder() = default;

size_t TIdListingDecoder::HeldBytes() const
{
    return m_result.Lines.MemoryBytes() + m_latin1Bytes + m_pending.capacity() + (m_items ? m_items->MemoryBytes() : 0);
}

void TIdListingDecoder::Reserve(size_t lines, size_t bytes)
{
    try {
        m_result.Lines.reserve(lines, bytes);
    } catch (const std::bad_alloc&) {
        throw EIdOutOfMemory(IdListingOutOfMemoryText);
    }
}

void TIdListingDecoder::ParseAsTheyArrive(const TIdFTPListParserClass* parser, std::string sysDescript)
{
    m_parser = parser;
    m_sysDescript = std::move(sysDescript);
    m_ahead = parser ? Ahead::Parsing : Ahead::Detecting;
    ParseArrived();
}

TIdParsedAhead TIdListingDecoder::TakeItems()
{
    if (m_ahead != Ahead::Parsing)
        return {};
    m_ahead = Ahead::Off;
    m_parts.reset();
    return {std::move(m_items), m_parser};
}

void TIdListingDecoder::ParseArrived(bool last)
{
    // Enough lines for detection to tell the layout; a shorter listing is parsed afterwards.
    constexpr size_t kDetectionLines = 64;
    if (m_ahead == Ahead::Off)
        return;
    try {
        if (m_ahead == Ahead::Detecting) {
            if (m_result.Lines.size() < kDetectionLines) {
                if (last)
                    m_ahead = Ahead::Off;
                return;
            }
            m_parser = IdChooseListParser(m_result.Lines, m_sysDescript, m_result.Details);
            m_ahead = Ahead::Parsing;
        }
        if (!m_parts) {
            m_parts = m_parser ? IdStartListingParts(*m_parser) : nullptr;
            if (!m_parts) {
                m_ahead = Ahead::Off;
                return;
            }
            m_items = std::make_unique<TIdFTPListItems>();
        }
        m_parts->Parse(m_result.Lines, m_result.Lines.size(), *m_items);
    } catch (...) {
        // Parsing the finished listing meets the same failure and reports it.
        m_ahead = Ahead::Off;
        m_parts.reset();
        m_items.reset();
    }
}

void TIdListingDecoder::Feed(std::string_view bytes)
{
    IdCheckListingSize(std::max(m_bytes, HeldBytes()) + bytes.size(), m_maxBytes);
    m_bytes += bytes.size();
    if (bytes.empty())
        return;
    try {
        if (m_afterCR) {
            m_afterCR = false;
            if (bytes.front() == '\n')
                bytes.remove_prefix(1);
        }
        // Past a line end at, CR LF counting as one; a CR at the very end may be the first
        // half of a CR LF whose LF comes with the next bytes.
        const auto pastEnd = [&](size_t at) {
            size_t next = at + 1;
            if (bytes[at] == '\r') {
                if (next < bytes.size() && bytes[next] == '\n')
                    ++next;
                else if (next == bytes.size())
                    m_afterCR = true;
            }
            return next;
        };
        const size_t first = bytes.find_first_of("\r\n");
        if (first == std::string_view::npos) {
            m_pendingHigh = m_pendingHigh || !IsAscii(bytes);
            m_pending.append(bytes);
            return;
        }
        // The line that began in earlier bytes (or the first line of these) ends here.
        const std::string_view head = bytes.substr(0, first);
        if (m_pending.empty()) {
            Take(head, IsAscii(head));
        } else {
            m_pending.append(head);
            Take(m_pending, !m_pendingHigh && IsAscii(head));
            m_pending.clear();
        }
        m_pendingHigh = false;
        size_t from = pastEnd(first);
        // Every line that ends in these bytes, its line end included.
        const size_t last = from < bytes.size() ? bytes.find_last_of("\r\n") : std::string_view::npos;
        if (last != std::string_view::npos && last >= from) {
            const size_t to = pastEnd(last);
            ForEachListingLine(bytes.substr(from, to - from),
                               [&](std::string_view line, bool ascii) { Take(line, ascii); });
            from = to;
        }
        const std::string_view rest = bytes.substr(from);
        m_pendingHigh = !IsAscii(rest);
        m_pending.assign(rest);
    } catch (const std::bad_alloc&) {
        throw EIdOutOfMemory(IdListingOutOfMemoryText);
    }
    ParseArrived();
    // The items of these lines count as well.
    IdCheckListingSize(HeldBytes(), m_maxBytes);
}

TIdFTPListResult TIdListingDecoder::Finish()
{
    try {
        if (!m_pending.empty())
            Take(m_pending, !m_pendingHigh);
        m_pending.clear();
        ParseArrived(true);
        m_result.Lines.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        throw EIdOutOfMemory(IdListingOutOfMemoryText);
    }
    return std::move(m_result);
}

void TIdFTPListingState::SetListing(TIdFTPListResult raw, std::string systemDescription, TIdParsedAhead ahead)
{
    FRaw = std::move(raw);
    FSystemDescription = std::move(systemDescription);
    FParsed.reset();
    FAhead = TakesParsedItems() && ahead.items && ahead.parser ? std::move(ahead) : TIdParsedAhead();
    FParserClass = nullptr;
    FFormat = FRaw.UsedMLSD ? "MLST" : "";
}

bool TIdFTPListingState::TakeParsedAhead()
{
    TIdParsedAhead ahead = std::move(FAhead);
    FAhead = {};
    if (!ahead.items || FRaw.Lines.empty())
        return false;
    if (FRaw.UsedMLSD) {
        if (ahead.parser != FindFTPListParser("MLST"))
            return false;
        FParsed = std::move(ahead.items);
        return true;
    }
    if (IdChooseListParser(FRaw.Lines, FSystemDescription, FRaw.Details) != ahead.parser)
        return false;
    FParsed = std::move(ahead.items);
    FFormat = ahead.parser->GetIdent();
    FParserClass = ahead.parser;
    return true;
}

void TIdFTPListingState::Clear()
{
    FRaw = TIdFTPListResult();
    FParsed.reset();
    FAhead = {};
    FParserClass = nullptr;
    FFormat.clear();
}

void TIdFTPListingState::ForgetParse()
{
    FParsed.reset();
    FParserClass = nullptr;
    FFormat = FRaw.UsedMLSD ? "MLST" : "";
}

TIdFTPListItems& TIdFTPListingState::DirectoryListing()
{
    if (FParsed)
        return *FParsed;
    try {
        if (TakeParsedAhead())
            return *FParsed;
    } catch (const std::bad_alloc&) {
        // Parsed below as any listing.
    }
    FParsed = OnCreateFTPList ? OnCreateFTPList() : nullptr;
    if (!FParsed)
        FParsed = std::make_unique<TIdFTPListItems>();
    // The items may take what the lines leave of the limit.
    const size_t text = FRaw.Lines.MemoryBytes();
    FParsed->SetMemoryLimit(FMaxBytes - std::min(FMaxBytes, text), FMaxBytes);
    if (OnDirParseStart)
        OnDirParseStart();
    try {
        if (FRaw.Lines.empty()) {
            FFormat.clear();
        } else if (FRaw.UsedMLSD) {
            ParseListing(FRaw.Lines, *FParsed, "MLST");
        } else {
            // A listing no parser recognises is simply empty.
            CheckListParseCapa(FRaw.Lines, *FParsed, FFormat, FParserClass, FSystemDescription, FRaw.Details);
        }
    } catch (const std::bad_alloc&) {
        // Give the half-built items back at once; the raw listing stays for another try.
        ForgetParse();
        throw EIdOutOfMemory(IdListingOutOfMemoryText);
    } catch (const EIdFTPListTooLarge&) {
        ForgetParse();
        throw;
    }
    if (OnDirParseEnd)
        OnDirParseEnd();
    return *FParsed;
}

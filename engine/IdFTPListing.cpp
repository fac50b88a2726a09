/*
 * Turns the bytes of a directory listing into UTF-8 lines and keeps the latest listing with its
 * parsed items. IdDecodeListing checks the size, splits the lines and converts each one.
 * SetListing stores such a result without parsing it; the first DirectoryListing call parses, and
 * later calls return the same items until the next SetListing.
 */
#include "IdFTPListing.h"

#include "listparsers/IdFTPListErrors.h"
#include "listparsers/IdFTPListRegistry.h"

#include <algorithm>

void IdCheckListingSize(size_t bytes)
{
    // A listing of exactly the limit still passes.
    if (bytes > IdMaxListingBytes)
        throw EIdFTPListTooLarge("Directory listing too large (more than " +
                                 std::to_string(IdMaxListingBytes / (1024 * 1024)) + " MiB).");
}

namespace {

// Calls take(line) for every line of bytes, in order.
template <class Take>
void ForEachListingLine(std::string_view bytes, Take take)
{
    size_t start = 0;
    const char* const data = bytes.data();
    const size_t size = bytes.size();
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        // CR, LF and CR LF each end one line, and empty lines are passed on: "a\r\nb\n\nc" gives
        // "a", "b", "" and "c".
        if (c != '\r' && c != '\n')
            continue;
        take(bytes.substr(start, i - start));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Passes on a last line without a line end; text that does end in one yields no extra empty
    // line.
    if (start < size)
        take(bytes.substr(start));
}

// A first guess of the line count, so the vector does not grow step by step.
size_t LineCountHint(std::string_view bytes)
{
    // Lone CRs are not counted, so the guess can be low; the vector then simply grows.
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
}

} // namespace

std::vector<std::string> IdSplitListingLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    lines.reserve(LineCountHint(bytes));
    ForEachListingLine(bytes, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

namespace {

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Every byte is the character of that code (Latin-1), written as UTF-8.
std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    // Each byte becomes at most two, so the buffer never has to grow.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits go into the first byte and the low six into
            // the second.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len;
        unsigned int cp;
        if (c < 0x80) { ++i; continue; }
        // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 only values past
        // U+10FFFF, so neither is accepted as a lead byte.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        // A sequence cut off by the end of the line is invalid; this check also keeps the loop
        // below within bounds.
        if (i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (n & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

} // namespace

TIdFTPListResult IdDecodeListing(std::string_view bytes, bool utf8, TIdFTPListKind kind)
{
    IdCheckListingSize(bytes.size());
    TIdFTPListResult result;
    result.Details = kind != TIdFTPListKind::NList;
    result.UsedMLSD = kind == TIdFTPListKind::MLSD;
    // MLSD lines are read one byte per character even if the caller asks for UTF-8.
    const bool asUtf8 = utf8 && kind != TIdFTPListKind::MLSD;
    result.Lines.reserve(LineCountHint(bytes));
    // The choice is made line by line, so one listing may mix UTF-8 and Latin-1 names.
    ForEachListingLine(bytes, [&](std::string_view line) {
        if (IsAscii(line) || (asUtf8 && IsValidUtf8(line)))
            result.Lines.emplace_back(line);
        else
            result.Lines.push_back(Latin1ToUtf8(line));
    });
    return result;
}

void TIdFTPListingState::SetListing(TIdFTPListResult raw, std::string systemDescription)
{
    FRaw = std::move(raw);
    FSystemDescription = std::move(systemDescription);
    // Frees the old items, so references from an earlier DirectoryListing call must not be used
    // after this.
    FParsed.reset();
    FParserClass = nullptr;
    FFormat = FRaw.UsedMLSD ? "MLST" : "";
}

TIdFTPListItems& TIdFTPListingState::DirectoryListing()
{
    if (FParsed)
        return *FParsed;
    // The hook may supply a subclass of the list; if it is unset or returns null, a plain list is
    // used.
    FParsed = OnCreateFTPList ? OnCreateFTPList() : nullptr;
    if (!FParsed)
        FParsed = std::make_unique<TIdFTPListItems>();
    // FParsed is already set here, so a handler that calls DirectoryListing gets the still empty
    // list instead of starting a second parse.
    if (OnDirParseStart)
        OnDirParseStart();
    if (FRaw.Lines.empty()) {
        FFormat.clear();
    } else if (FRaw.UsedMLSD) {
        ParseListing(FRaw.Lines, *FParsed, "MLST");
    } else {
        // A listing no parser recognises is simply empty.
        CheckListParseCapa(FRaw.Lines, *FParsed, FFormat, FParserClass, FSystemDescription, FRaw.Details);
    }
    if (OnDirParseEnd)
        OnDirParseEnd();
    return *FParsed;
}

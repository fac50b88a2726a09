#include "IdFTPListing.h"

#include "listparsers/IdFTPListErrors.h"
#include "listparsers/IdFTPListRegistry.h"

#include <QString>

void IdCheckListingSize(size_t bytes)
{
    if (bytes > IdMaxListingBytes)
        throw EIdFTPListTooLarge("Directory listing too large (more than " +
                                 std::to_string(IdMaxListingBytes / (1024 * 1024)) + " MiB).");
}

std::vector<std::string> IdSplitListingLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.emplace_back(bytes.substr(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.emplace_back(bytes.substr(start));
    return lines;
}

namespace {

std::string Latin1ToUtf8(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len;
        unsigned int cp;
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80)
                return false;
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
    result.Lines = IdSplitListingLines(bytes);
    const bool asUtf8 = utf8 && kind != TIdFTPListKind::MLSD;
    for (std::string& line : result.Lines)
        if (!(asUtf8 && IsValidUtf8(line)))
            line = Latin1ToUtf8(line);
    return result;
}

void TIdFTPListingState::SetListing(TIdFTPListResult raw, std::string systemDescription)
{
    FRaw = std::move(raw);
    FSystemDescription = std::move(systemDescription);
    FParsed.reset();
    FParserClass = nullptr;
    FFormat = FRaw.UsedMLSD ? "MLST" : "";
}

TIdFTPListItems& TIdFTPListingState::DirectoryListing()
{
    if (FParsed)
        return *FParsed;
    FParsed = OnCreateFTPList ? OnCreateFTPList() : nullptr;
    if (!FParsed)
        FParsed = std::make_unique<TIdFTPListItems>();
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

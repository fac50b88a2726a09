/*
 * Trims, compares, splits and parses text, and converts between 8-bit characters and UTF-8. Case
 * handling goes through up and low, which change ASCII letters only and ignore the locale. Bytes
 * from 0x80 up therefore pass through trimming and case changes untouched, and UTF-8 sequences
 * stay whole. The functions keep no state and return new strings.
 */
#include "IdText.h"

#include <cctype>
#include <charconv>

namespace {
// The unsigned parameter matters: as signed char, bytes from 0x80 up would be negative and be
// trimmed as blanks.
bool isTrimmed(unsigned char c) { return c <= ' '; }
char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char low(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
}

std::string IdTrim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b]))
        ++b;
    while (e > b && isTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string IdTrimLeft(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && isTrimmed(s[b]))
        ++b;
    return std::string(s.substr(b));
}

std::string IdTrimRight(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && isTrimmed(s[e - 1]))
        --e;
    return std::string(s.substr(0, e));
}

std::string IdUpper(std::string_view s)
{
    std::string r(s);
    for (auto& c : r)
        c = up(c);
    return r;
}

std::string IdLower(std::string_view s)
{
    std::string r(s);
    for (auto& c : r)
        c = low(c);
    return r;
}

bool IdSameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (up(a[i]) != up(b[i]))
            return false;
    return true;
}

bool IdStartsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && IdSameText(s.substr(0, prefix.size()), prefix);
}

// An empty part is found in every text, so the result is then true.
bool IdContainsNoCase(std::string_view s, std::string_view part)
{
    return IdUpper(s).find(IdUpper(part)) != std::string::npos;
}

// Always returns at least one part: an empty text gives one empty string, and "a,,b" split at a
// comma gives "a", "" and "b".
std::vector<std::string> IdSplit(std::string_view s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, p - start));
        start = p + 1;
    }
}

// Use out only when the result is true: "12x" stores 12 but returns false because the x is left
// over. A number too large for the type also returns false.
bool IdTryStrToInt64(std::string_view s, long long& out)
{
    if (s.empty())
        return false;
    size_t i = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (s[0] == '+')
        i = 1;
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string IdLatin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // The top two bits go into the first byte and the low six into the second: E9 becomes
            // C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string IdUtf8ToLatin1(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // The lead byte tells the length; a byte that cannot lead a sequence is taken alone.
        int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        // A sequence cut off by the end of the text is handled byte by byte, so a final E2 82
        // becomes two question marks and nothing is read past the end.
        if (i + len > s.size())
            len = 1;
        unsigned cp = 0;
        if (len == 2)
            cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        else
            cp = 0x100; // outside 8 bits, or not UTF-8 at all
        // C3 A9 gives 0xE9 and fits in one byte; C4 80 gives 0x100 and becomes '?'. A complete
        // three-byte or four-byte sequence yields a single '?'.
        out += cp <= 0xFF && len == 2 ? char(cp) : '?';
        i += len;
    }
    return out;
}

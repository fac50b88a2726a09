/*
 * Compares, splits, parses and re-encodes byte strings without consulting a locale. Case changes
 * go through two per-byte helpers that touch ASCII letters alone, so multi-byte UTF-8 text passes
 * unchanged. Number parsing rests on std::from_chars and reports failure through the return value.
 * The UTF-8 checks and replacements share one strict decoder, utf8At, so they agree on which bytes
 * are valid. No function keeps state between calls.
 */
#include "IdText.h"

#include <cctype>
#include <charconv>

namespace {
char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char low(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
} // namespace

std::string IdTrim(std::string_view s) { return std::string(IdTrimView(s)); }

std::string IdTrimLeft(std::string_view s) { return std::string(IdTrimLeftView(s)); }

std::string IdTrimRight(std::string_view s) { return std::string(IdTrimRightView(s)); }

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

bool IdContainsNoCase(std::string_view s, std::string_view part)
{
    // An empty part is found at position 0, so it counts as contained in any text.
    return IdUpper(s).find(IdUpper(part)) != std::string::npos;
}

bool IdContains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool IdEndsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

bool IdIsWhiteLine(std::string_view s)
{
    for (char c : s)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

bool IdIsDigits(std::string_view s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::vector<std::string> IdSplit(std::string_view s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t p = s.find(sep, start);
        // What follows the last separator is a part too: "a,,b" gives "a", "" and "b", and an
        // empty s gives one empty part.
        if (p == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, p - start));
        start = p + 1;
    }
}

bool IdTryStrToInt64(std::string_view s, long long& out)
{
    if (s.empty())
        return false;
    size_t i = 0;
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over here.
    if (s[0] == '+') {
        i = 1;
        if (s.size() < 2 || s[1] == '-') // "+-5" is no number
            return false;
    }
    auto r = std::from_chars(s.data() + i, s.data() + s.size(), out);
    // The end pointer must be checked as well: "12x" parses without an error but stops at the x.
    // By then out already holds 12, so it counts only when the result is true.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool IdTryParseDigits(std::string_view s, unsigned long long max, unsigned long long& out)
{
    if (!IdIsDigits(s))
        return false;
    // Parsing into a local leaves out untouched on every failure.
    unsigned long long value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // The error code catches numbers too large for 64 bits, which a comparison with max alone
    // would miss.
    if (r.ec != std::errc() || value > max)
        return false;
    out = value;
    return true;
}

std::string IdLatin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // The top two bits go into the lead byte, the low six into the next: 0xE9 becomes C3
            // A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {
// Length of the valid UTF-8 sequence at s[i] and its code point; 0 when there is none.
size_t utf8At(std::string_view s, size_t i, unsigned& cp)
{
    // Reads s[i] unchecked, so callers must pass i below s.size().
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms; leads above F4 would
    // pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char n = static_cast<unsigned char>(s[i + k]);
        if ((n & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (n & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 is overlong, and ED A0 80 gives the
    // surrogate U+D800. cp has been written even when 0 is returned.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}
} // namespace

size_t IdUtf8SequenceAt(std::string_view s, size_t i, unsigned& cp) { return i < s.size() ? utf8At(s, i, cp) : 0; }

namespace {
// Copies s character by character through put(out, sequence, code point); a byte that
// starts no valid UTF-8 sequence becomes '?'.
template <class Put>
std::string mapUtf8(std::string_view s, Put put)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned cp = 0;
        const size_t len = utf8At(s, i, cp);
        if (len == 0) {
            out += '?';
            // Moving on by a single byte lets decoding pick up at the next valid character; a
            // cut-off E2 82 yields two question marks.
            ++i;
            continue;
        }
        put(out, s.substr(i, len), cp);
        i += len;
    }
    return out;
}
} // namespace

std::string IdUtf8ToLatin1(std::string_view s)
{
    // A valid character above 0xFF gives one '?' for its whole sequence, not one per byte.
    return mapUtf8(s, [](std::string& out, std::string_view, unsigned cp) { out += cp <= 0xFF ? char(cp) : '?'; });
}

bool IdIsValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        unsigned cp = 0;
        const size_t len = utf8At(s, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string IdSanitizeUtf8(std::string_view s)
{
    if (IdIsValidUtf8(s))
        return std::string(s);
    return mapUtf8(s, [](std::string& out, std::string_view sequence, unsigned) { out.append(sequence); });
}

std::string IdDecodeServerText(std::string_view bytes)
{
    // The choice covers the whole text: one invalid byte makes even its valid multi-byte sequences
    // convert byte by byte.
    return IdIsValidUtf8(bytes) ? std::string(bytes) : IdLatin1ToUtf8(bytes);
}

bool IdIsSafeEntryName(const std::string& name)
{
    // A std::string can hold a NUL, but a C path call would end the name there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

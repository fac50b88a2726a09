/*
 * Cuts and counts the fields of separated strings, completes paths, formats sizes, shortens text
 * to a pixel width, and matches or compares names. Nothing is kept between calls, so results
 * follow from the arguments, except that the one-argument GetSizeStr takes Qt's default locale and
 * hands it on. Positions are byte offsets; code that must respect whole characters steps over
 * UTF-8 sequences itself, as the width fitting does, or goes through NextCodePoint, as the
 * comparison does.
 */
#include "Tz_text.h"

#include "IdText.h"

#include <QChar>
#include <QLocale>

#include <cstdio>

std::string GetFieldStr(char sep, std::string_view s, int32_t n)
{
    // Positions are 1-based; 0 means "no separator seen yet".
    int32_t count = 0;
    size_t prev = 0, last = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == sep) {
            ++count;
            prev = last;
            last = i + 1;
        }
        // Separator n closes field n: prev is the field's start, last is one past the separator.
        // For "a^b^" and n = 2 they are 2 and 4, which gives "b"; an empty field has last == prev
        // + 1.
        if (count == n) {
            if (last <= prev + 1)
                return {};
            return std::string(s.substr(prev, last - prev - 1));
        }
    }
    // An unterminated last field has no separator to close it: "a^b" gives "b" for n = 2, while
    // "a^" has no field 2. GetFieldsCount counts by the same rule.
    if (!s.empty() && s.back() != sep && count + 1 == n)
        return std::string(s.substr(last));
    return {};
}

int32_t GetFieldsCount(char sep, std::string_view s)
{
    int32_t count = 0;
    for (char c : s)
        if (c == sep)
            ++count;
    if (!s.empty() && s.back() != sep)
        ++count;
    return count;
}

std::string ChkPath(std::string_view p)
{
    // Empty stays empty because a lone "/" would name the root folder.
    if (p.empty() || p.back() == '/')
        return std::string(p);
    return std::string(p) + "/";
}

std::string ReplaceStr(std::string_view s, std::string_view oldPat, std::string_view newPat)
{
    // An empty pattern would be found at pos again and again without moving on, and the loop would
    // not end.
    if (oldPat.empty())
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (;;) {
        size_t hit = s.find(oldPat, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(s.substr(pos, hit - pos));
        out.append(newPat);
        pos = hit + oldPat.size();
    }
    out.append(s.substr(pos));
    return out;
}

namespace {

// printf's "%.2f", with the locale's decimal separator instead of the point.
std::string Fixed2(double v, const QLocale& locale)
{
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.2f", v);
    if (n <= 0 || n >= int(sizeof buf))
        return {};
    std::string text(buf, size_t(n));
    size_t dot = text.find('.');
    if (dot != std::string::npos)
        text.replace(dot, 1, locale.decimalPoint().toStdString());
    return text;
}

} // namespace

std::string GetSizeStr(int64_t size) { return GetSizeStr(size, QLocale()); }

std::string GetSizeStr(int64_t size, const QLocale& locale)
{
    constexpr int64_t KB = 1024, MB = 1048576, GB = 1073741824;
    std::string num;
    // The limits are strict: exactly 1073741824 bytes gives 1024 MB with two decimals, and exactly
    // 1048576 bytes gives "1024 kb".
    if (size > GB) {
        num = Fixed2(double(size) / double(GB), locale);
        return num.empty() ? num : num + " GB";
    }
    if (size > MB) {
        num = Fixed2(double(size) / double(MB), locale);
        return num.empty() ? num : num + " MB";
    }
    if (size < KB) {
        num = Fixed2(double(size) / double(KB), locale);
        if (num.empty())
            return num;
        // A file of a few bytes must not look empty.
        if (size > 0 && num == Fixed2(0.0, locale))
            num = Fixed2(0.01, locale);
        return num + " kb";
    }
    // Whole kilobytes, halves to the even neighbour; done in integers to stay exact.
    int64_t q = size / KB, r = size % KB;
    // 1536 bytes is q = 1, r = 512 and becomes "2 kb"; 2560 bytes is q = 2, r = 512 and also stays
    // "2 kb".
    if (r > KB / 2 || (r == KB / 2 && (q % 2) != 0))
        ++q;
    return std::to_string(q) + " kb";
}

std::string FitStrLen(int maxWidth, const TzTextWidthFn& textWidth, std::string_view s)
{
    // Declared outside the try so that, if measuring throws, the last prefix built is still
    // returned, or "" when none was.
    std::string result;
    try {
        std::string whole(s);
        if (textWidth(whole) <= maxWidth - 6)
            return whole;
        size_t len = 0;
        for (;;) {
            result = whole.substr(0, len) + "...";
            if (textWidth(result) >= maxWidth - 8 || len >= whole.size())
                break;
            // Next prefix ends on a whole UTF-8 character, so no half character is drawn.
            ++len;
            while (len < whole.size() && (static_cast<unsigned char>(whole[len]) & 0xC0) == 0x80)
                ++len;
        }
        return result;
    } catch (...) {
        return result;
    }
}

bool Tz_Like(std::string_view text, std::string_view pattern)
{
    constexpr size_t unset = std::string_view::npos;
    // rp is the pattern position after the latest star, rt the text position after the first
    // literal found behind it. A mismatch restarts from this pair; rt grows with each restart, so
    // the loop ends.
    size_t t = 0, p = 0, rt = unset, rp = unset;
    bool afterStar = false;
    for (;;) {
        if (!afterStar) {
            if (p == pattern.size()) {
                bool atEnd = t == text.size();
                if (atEnd || rt == unset || rp == unset)
                    return atEnd;
                t = rt;
                p = rp;
                afterStar = true;
                continue;
            }
            char c = pattern[p];
            if (c == '*') {
                rp = ++p;
                afterStar = true;
            } else if (c == '?') {
                if (t == text.size())
                    return false;
                ++t;
                ++p;
            } else {
                // No restart here: a later start would leave even less text to match.
                if (t == text.size())
                    return false;
                if (text[t] != c) {
                    if (rt == unset || rp == unset)
                        return false;
                    t = rt;
                    p = rp;
                    afterStar = true;
                } else {
                    ++t;
                    ++p;
                }
            }
        } else {
            if (p == pattern.size())
                return true;
            char c = pattern[p];
            if (c == '*') {
                rp = ++p;
            } else if (c == '?') {
                if (t == text.size())
                    return false;
                ++t;
                ++p;
            } else {
                while (t < text.size() && text[t] != c)
                    ++t;
                if (t == text.size())
                    return false;
                // For "aab" and "*ab" the first "a" sets rt to 1; "b" then fails on the second
                // "a", and the search resumes there and succeeds. A "?" between star and literal
                // takes its byte again from rt, which is why "babb" fails "*?b".
                rt = ++t;
                ++p;
                afterStar = false;
            }
        }
    }
}

namespace {

// Next code point of UTF-8 text; a byte that does not start a valid sequence yields
// a value above the Unicode range, unique per byte.
char32_t NextCodePoint(std::string_view s, size_t& i)
{
    unsigned cp = 0;
    const size_t len = IdUtf8SequenceAt(s, i, cp);
    if (len == 0)
        return 0x110000 + static_cast<unsigned char>(s[i++]);
    i += len;
    return cp;
}

} // namespace

int Tz_CompareText(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca = NextCodePoint(a, i), cb = NextCodePoint(b, j);
        // Values from 0x110000 up stand for stray bytes and must stay unfolded to remain distinct;
        // they sort after all real characters.
        if (ca < 0x110000)
            ca = QChar::toCaseFolded(ca);
        if (cb < 0x110000)
            cb = QChar::toCaseFolded(cb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // One text is a prefix of the other after folding; the shorter sorts first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

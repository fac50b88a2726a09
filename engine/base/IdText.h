// Small text helpers the engine shares (UTF-8 or 8-bit bytes in std::string).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Trimming removes blanks and control characters (<= ' '). The view forms are for
// per-line loops: views into the given text instead of new strings.
inline std::string_view IdTrimLeftView(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
        ++i;
    return s.substr(i);
}
inline std::string_view IdTrimRightView(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ')
        --n;
    return s.substr(0, n);
}
inline std::string_view IdTrimView(std::string_view s) { return IdTrimRightView(IdTrimLeftView(s)); }
std::string IdTrim(std::string_view s);
std::string IdTrimLeft(std::string_view s);
std::string IdTrimRight(std::string_view s);
// Letter case: ASCII letters only.
inline char IdUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string IdUpper(std::string_view s);
std::string IdLower(std::string_view s);
bool IdSameText(std::string_view a, std::string_view b);
bool IdStartsWithNoCase(std::string_view s, std::string_view prefix);
bool IdContainsNoCase(std::string_view s, std::string_view part);
bool IdContains(std::string_view s, std::string_view part);
// A name from a listing that stays inside its folder: not empty, not "." or "..", no
// separator, no NUL. Single downloads of the window and the transfer queue both use it.
bool IdIsSafeEntryName(const std::string& name);
bool IdEndsWith(std::string_view s, std::string_view suffix);
// Empty, or only blanks and tabs.
bool IdIsWhiteLine(std::string_view s);
// At least one character, and only the digits 0-9.
bool IdIsDigits(std::string_view s);
// Splits at every occurrence of sep, keeping empty parts (the parts are not trimmed).
std::vector<std::string> IdSplit(std::string_view s, char sep);
// Parses a whole decimal integer (optional sign); false when it is not one.
bool IdTryStrToInt64(std::string_view s, long long& out);
// Parses a whole unsigned decimal number (digits only, at least one) of at most max;
// false when it is not one or it is larger.
bool IdTryParseDigits(std::string_view s, unsigned long long max, unsigned long long& out);

// 8-bit text: each byte is one character code 0..255; converting between that and UTF-8.
std::string IdLatin1ToUtf8(std::string_view bytes);
// Characters above 255 cannot be sent in 8-bit mode; they become '?', and so does every
// byte that is not part of a valid UTF-8 sequence (an overlong C0 8A never becomes LF).
std::string IdUtf8ToLatin1(std::string_view utf8);
// Length of the valid UTF-8 sequence at s[i] (its code point in cp); 0 when there is none.
size_t IdUtf8SequenceAt(std::string_view s, size_t i, unsigned& cp);
// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IdIsValidUtf8(std::string_view s);
// The text with every byte that is not part of a valid UTF-8 sequence replaced by '?'.
std::string IdSanitizeUtf8(std::string_view s);
// Text from a server: valid UTF-8 is taken as it is, anything else one byte per character.
std::string IdDecodeServerText(std::string_view bytes);

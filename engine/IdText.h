// Small text helpers the engine shares (UTF-8 or 8-bit bytes in std::string).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Trims blanks and control characters (<= ' ') from both ends.
std::string IdTrim(std::string_view s);
std::string IdTrimLeft(std::string_view s);
std::string IdTrimRight(std::string_view s);
std::string IdUpper(std::string_view s);
std::string IdLower(std::string_view s);
bool IdSameText(std::string_view a, std::string_view b);
bool IdStartsWithNoCase(std::string_view s, std::string_view prefix);
bool IdContainsNoCase(std::string_view s, std::string_view part);
// Splits at every occurrence of sep (the parts are not trimmed).
std::vector<std::string> IdSplit(std::string_view s, char sep);
// Parses a whole decimal integer (optional sign); false when it is not one.
bool IdTryStrToInt64(std::string_view s, long long& out);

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

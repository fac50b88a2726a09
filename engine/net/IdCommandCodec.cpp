/*
 * Converts between program text in UTF-8 and the bytes of commands and replies. IdDecodeReply
 * reads a line that is not valid UTF-8 as Latin-1 and notes the decoded text in TIdServerNames;
 * IdEncodeCommand later asks the same object about each non-ASCII path component and sends a known
 * one back as Latin-1. Replies must therefore be decoded, or listing lines set, before a command
 * that uses their names is encoded.
 */
#include "IdCommandCodec.h"

#include "IdText.h"

#include <algorithm>

namespace {
bool isAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isBound(char c) { return c == ' ' || c == '/' || c == '"' || c == ';' || c == '\t'; }

bool holdsName(const std::string& line, std::string_view name)
{
    // A hit inside a longer word does not end the search: for "ab" in "xab ab" the hit at 1 fails
    // on the 'x' before it, and the one at 4 passes.
    for (size_t p = line.find(name); p != std::string::npos; p = line.find(name, p + 1)) {
        const size_t end = p + name.size();
        if ((p == 0 || isBound(line[p - 1])) && (end == line.size() || isBound(line[end])))
            return true;
    }
    return false;
}

// One path component: Latin-1 when the server named it so, else UTF-8.
void encodeComponent(std::string_view comp, const TIdServerNames* names, std::string& out)
{
    if (isAscii(comp)) {
        out.append(comp);
        return;
    }
    if (names && names->IsLatin1Name(comp)) {
        out += IdUtf8ToLatin1(comp);
        return;
    }
    out += IdSanitizeUtf8(comp);
}
} // namespace

void TIdServerNames::NoteReplyLine(std::string line)
{
    // The oldest line makes room first, so the deque never grows past kMaxReplyLines.
    if (m_replies.size() >= kMaxReplyLines)
        m_replies.pop_front();
    m_replies.push_back(std::move(line));
}

void TIdServerNames::SetListingLines(std::vector<std::string> lines) { m_listing = std::move(lines); }

void TIdServerNames::Clear()
{
    m_replies.clear();
    m_listing.clear();
}

bool TIdServerNames::IsLatin1Name(std::string_view text) const
{
    if (m_replies.empty() && m_listing.empty())
        return false;
    // The name may follow words of the command ("SITE CHMOD 644 name", a name with blanks):
    // try every start up to the first non-ASCII character.
    size_t firstHigh = 0;
    while (firstHigh < text.size() && static_cast<unsigned char>(text[firstHigh]) < 0x80)
        ++firstHigh;
    // For "644 né" firstHigh is 5, so the whole text is tried from 0 and then "né" from 4.
    for (size_t start = 0; start <= firstHigh && start < text.size();) {
        const std::string_view name = text.substr(start);
        for (const auto& l : m_listing)
            if (holdsName(l, name))
                return true;
        for (const auto& l : m_replies)
            if (holdsName(l, name))
                return true;
        const size_t blank = text.find(' ', start);
        // A start beyond firstHigh would cut off part of the name and could match a mere tail of
        // it.
        if (blank == std::string_view::npos || blank >= firstHigh)
            break;
        start = blank + 1;
    }
    return false;
}

std::string IdEncodeCommand(std::string_view text, TIdTextEncoding, const TIdServerNames* names)
{
    std::string out;
    out.reserve(text.size());
    if (isAscii(text)) {
        out.append(text);
        return out;
    }
    // The verb is never a name; the rest is cut at slashes into path components.
    size_t start = 0;
    const size_t blank = text.find(' ');
    if (blank != std::string_view::npos) {
        out += IdSanitizeUtf8(text.substr(0, blank + 1));
        start = blank + 1;
    }
    // Components are judged one by one, so a path may mix Latin-1 and UTF-8 parts.
    for (;;) {
        const size_t slash = text.find('/', start);
        if (slash == std::string_view::npos) {
            encodeComponent(text.substr(start), names, out);
            return out;
        }
        encodeComponent(text.substr(start, slash - start), names, out);
        out += '/';
        start = slash + 1;
    }
}

std::string IdDecodeReply(std::string_view bytes, TIdServerNames* names)
{
    if (IdIsValidUtf8(bytes))
        return std::string(bytes);
    // The decoded text is remembered, not the raw bytes, because IsLatin1Name compares it with
    // UTF-8 text.
    std::string text = IdLatin1ToUtf8(bytes);
    if (names)
        names->NoteReplyLine(text);
    return text;
}

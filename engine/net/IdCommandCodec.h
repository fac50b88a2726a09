// Turning command text into the bytes on the wire, and server bytes into text.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

enum class TIdTextEncoding { Enc8Bit, EncUTF8 };

// The lines a server sent whose bytes were not UTF-8 (read one byte per character), so
// that a name taken from them goes back as the very bytes the server used.
class TIdServerNames {
public:
    // A reply line; only the most recent ones are kept.
    void NoteReplyLine(std::string line);
    // The lines of the latest listing; they replace the previous listing's.
    void SetListingLines(std::vector<std::string> lines);
    void Clear();
    // True when text (a name, or "words name") appears in a remembered line as a whole
    // name: bounded by the line's ends, blanks, slashes, quotes or a semicolon.
    bool IsLatin1Name(std::string_view text) const;

private:
    static constexpr size_t kMaxReplyLines = 64;
    std::deque<std::string> m_replies;
    std::vector<std::string> m_listing;
};

// The wire bytes of a command line (without CR LF), the same in both encodings: ASCII goes
// unchanged; a name the server sent in one byte per character goes back that way; all other
// text goes as UTF-8. Invalid UTF-8 becomes '?', so no control character appears that was
// not in the text.
std::string IdEncodeCommand(std::string_view text, TIdTextEncoding enc, const TIdServerNames* names);
// A reply line's bytes as text; lines that are not UTF-8 are remembered in names.
std::string IdDecodeReply(std::string_view bytes, TIdServerNames* names);

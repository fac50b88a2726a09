// One server reply: its three-digit code and its text lines.
#pragma once

#include <string>
#include <vector>

class TIdReplyFTP {
public:
    std::string Code;              // "" or the three code characters
    std::vector<std::string> Text; // each line without the code and the character after it

    int NumericCode() const;
    static bool IsValidCode(const std::string& code);
    void Clear();
    // Fills Code and Text from the raw lines of one reply; raises on an invalid code.
    void SetReply(const std::vector<std::string>& lines);
    // The text as one string, every line followed by a line feed.
    std::string TextAsMessage() const;
    // The reply's lines with their code, as the banner events receive them.
    std::vector<std::string> FormattedReply() const;
};

/*
 * Splits the raw lines of one server reply into a code and its text, and joins them again for
 * display. SetReply replaces whatever the object held, and NumericCode gives callers a number to
 * compare, with 0 when the code is not a plain number.
 */
#include "IdReplyFTP.h"

#include "IdException.h"
#include "IdText.h"

int TIdReplyFTP::NumericCode() const
{
    const std::string c = IdTrim(Code);
    // At most nine digits keep v within the range of an int.
    if (c.empty() || c.size() > 9)
        return 0;
    int v = 0;
    for (char ch : c) {
        if (ch < '0' || ch > '9')
            return 0;
        v = v * 10 + (ch - '0');
    }
    return v;
}

bool TIdReplyFTP::IsValidCode(const std::string& code)
{
    const std::string c = IdTrim(code);
    if (c.empty())
        return true;
    TIdReplyFTP probe;
    probe.Code = c;
    const int v = probe.NumericCode();
    return v >= 100 && v <= 999;
}

void TIdReplyFTP::Clear()
{
    Code.clear();
    Text.clear();
}

void TIdReplyFTP::SetReply(const std::vector<std::string>& lines)
{
    Clear();
    if (lines.empty())
        return;
    // "230-Hello" gives "230-" here and "230" after the dash is dropped; skip is then 4 and the
    // text "Hello".
    std::string code = IdTrim(lines.front().substr(0, 4));
    if (code.size() == 4 && code.back() == '-')
        code.pop_back();
    Code = code;
    if (!IsValidCode(code))
        throw EIdException("Reply Code is not valid: " + code);
    const size_t skip = code.size() + 1;
    auto tail = [skip](const std::string& line) { return line.size() > skip ? line.substr(skip) : std::string(); };
    Text.push_back(tail(lines.front()));
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Continuation lines may repeat the code or leave it out; the latter lose only their
        // leading blanks.
        if (!code.empty() && IdStartsWithNoCase(line, code))
            Text.push_back(tail(line));
        else
            Text.push_back(IdTrimLeft(line));
    }
}

std::string TIdReplyFTP::TextAsMessage() const
{
    std::string s;
    for (const auto& line : Text)
        s += line + "\n";
    return s;
}

std::vector<std::string> TIdReplyFTP::FormattedReply() const
{
    std::vector<std::string> out;
    for (size_t i = 0; i < Text.size(); ++i) {
        const bool last = i + 1 == Text.size();
        out.push_back(Code + (last ? " " : "-") + Text[i]);
    }
    if (Text.empty() && !Code.empty())
        out.push_back(Code);
    return out;
}

// The bytes a control connection received and not yet read, cut into lines.
#pragma once

#include <cstddef>
#include <string>

class TIdLineBuffer {
public:
    static constexpr size_t MaxLineLength = 64 * 1024;

    void Append(const char* data, size_t len);
    // The next complete line without its LF (or CR LF); false when none is complete yet.
    // Raises EIdReplyTooLarge (and drops the input) when an unfinished line passes the limit.
    bool TakeLine(std::string& line);
    bool Empty() const { return m_pos == m_data.size(); }
    void Clear();
    // Appends to pending (a look at the socket puts what it found here).
    std::string& Raw()
    {
        compact();
        return m_data;
    }

private:
    void compact();
    std::string m_data;
    size_t m_pos = 0;  // start of the unread bytes
    size_t m_scan = 0; // no LF before this offset
};

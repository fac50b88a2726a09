#include "IdLineBuffer.h"

#include "IdException.h"

#include <algorithm>

void TIdLineBuffer::Append(const char* data, size_t len)
{
    // Read lines are dropped only now and then, so a burst of short lines costs linear time.
    if (m_pos > 0 && m_pos >= m_data.size() / 2)
        compact();
    m_data.append(data, len);
}

bool TIdLineBuffer::TakeLine(std::string& line)
{
    const size_t lf = m_data.find('\n', std::max(m_scan, m_pos));
    if (lf == std::string::npos) {
        m_scan = m_data.size();
        if (m_data.size() - m_pos > MaxLineLength) {
            // A server that never ends its line is not speaking FTP.
            Clear();
            throw EIdReplyTooLarge("Reply line longer than 65536 bytes; connection closed.");
        }
        return false;
    }
    size_t end = lf;
    if (end > m_pos && m_data[end - 1] == '\r')
        --end;
    line.assign(m_data, m_pos, end - m_pos);
    m_pos = lf + 1;
    m_scan = m_pos;
    if (m_pos == m_data.size())
        Clear();
    return true;
}

void TIdLineBuffer::Clear()
{
    m_data.clear();
    m_pos = 0;
    m_scan = 0;
}

void TIdLineBuffer::compact()
{
    if (m_pos == 0)
        return;
    m_data.erase(0, m_pos);
    m_scan -= std::min(m_scan, m_pos);
    m_pos = 0;
}

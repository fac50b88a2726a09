/*
 * Hands sent and received lines to their callbacks while Active is set, masking secrets in sent
 * lines.
 */
#include "IdLogEvent.h"

#include "IdText.h"

std::string TIdLogEvent::MaskSecrets(const std::string& line)
{
    for (const char* verb : {"PASS", "ACCT", "XAUT"}) {
        // The fifth character must be a blank, so "PASSX" stays as it is; a bare verb has nothing
        // to mask.
        if (IdStartsWithNoCase(line, verb) && (line.size() == 4 || line[4] == ' '))
            return line.size() > 4 ? line.substr(0, 5) + "****" : line;
    }
    return line;
}

void TIdLogEvent::LogSent(const std::string& line) const
{
    if (Active && OnSent)
        OnSent(MaskSecrets(line));
}

void TIdLogEvent::LogReceived(const std::string& line) const
{
    if (Active && OnReceived)
        OnReceived(line);
}

// "sftp://[user@]host[:port]" as typed into the server field, a profile or the command
// line. Kept apart from the FTP address readers so the two can share one file later.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TIdSFTPAddress {
    std::string User; // empty when the text names none
    std::string Host; // an IPv6 address without its brackets
    uint16_t Port = 22;
};

// True when the text starts with "sftp://" (any case): the text is meant for SFTP.
bool IdIsSFTPAddress(std::string_view text);
// Reads the address; a single "/" may follow the port. False, with a German reason in
// *why, for an empty host, a bad port, a path, spaces or a text that is not sftp://.
bool IdParseSFTPAddress(std::string_view text, TIdSFTPAddress& out, std::string* why = nullptr);

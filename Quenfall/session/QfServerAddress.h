// Which protocol the server field (or a profile's host) asks for, and reading it into a
// login. The scheme alone picks the protocol; text without one is FTP as always.
#pragma once

#include "IdSessionTypes.h"

#include <string>

enum class TQfProtocol { Ftp, Sftp };

// The protocol the text names by its scheme ("sftp://"); FTP without a scheme.
TQfProtocol Qf_ServerProtocol(const std::string& text);

// "sftp://[user@]host[:port]" into login (port 22 when none is given). A user named in
// the address fills login.User only when that is empty. False, with the German message
// in *error, for an address that cannot be read.
bool Qf_ParseSftpServerField(const std::string& text, TIdSessionLogin& login, std::string* error);

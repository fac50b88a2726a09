// Checks on names that come from a server before they become local files; shared by
// everything that writes server files into a local folder.
#pragma once

#include <string>

// Whether a name from the server's listing may become a file in the target folder:
// not empty, not "." or "..", without "/" and without NUL.
bool Qf_IsSafeLocalName(const std::string& name);

// The driver on a terminal: a password read without echo, server text that cannot steer
// the terminal.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

// Reads one line from in; when standard input is a terminal, asks for it on standard error
// with the echo turned off.
std::string QfReadPassword(std::istream& in, const std::string& user);
// Control characters (C0, DEL, C1) and bytes that are not UTF-8 as \xNN; the rest unchanged.
std::string QfEscapeControls(std::string_view text);
// The text as a terminal on fd may show it: escaped when fd is a terminal, else unchanged.
std::string QfShown(std::string_view text, int fd);

/*
 * Reads a password without echo and escapes text bound for a terminal. QfShown decides by file
 * descriptor whether text goes through QfEscapeControls, so piped output keeps its bytes.
 * QfReadPassword uses it too, for the user name in its prompt.
 */
#include "Terminal.h"

#include "IdText.h"

#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

std::string QfReadPassword(std::istream& in, const std::string& user)
{
    std::string password;
    termios saved{};
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved) != 0) {
        std::getline(in, password);
        return password;
    }
    std::cerr << "Password for " << QfShown(user, STDERR_FILENO) << ": " << std::flush;
    termios silent = saved;
    silent.c_lflag &= ~tcflag_t(ECHO);
    // With ECHO off, ECHONL still echoes the Enter key, so later output starts on a new line.
    silent.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    std::getline(in, password);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return password;
}

std::string QfEscapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto hex = [&out](unsigned char b) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", b);
        out += buf;
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            hex(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        unsigned cp = 0;
        const size_t len = IdUtf8SequenceAt(text, i, cp);
        if (len == 0 || (cp >= 0x80 && cp <= 0x9F)) {
            // Not UTF-8, or a C1 control (CSI and its kin steer terminals as well).
            const size_t n = len == 0 ? 1 : len;
            // A C1 control is escaped byte by byte: U+009B, stored as C2 9B, becomes \xC2\x9B.
            for (size_t k = 0; k < n; ++k)
                hex(static_cast<unsigned char>(text[i + k]));
            i += n;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

std::string QfShown(std::string_view text, int fd)
{
    // Looked up once per process for the standard descriptors, so a redirection made later goes
    // unnoticed.
    static const bool tty[3] = {bool(::isatty(0)), bool(::isatty(1)), bool(::isatty(2))};
    const bool isTty = fd >= 0 && fd < 3 ? tty[fd] : bool(::isatty(fd));
    return isTty ? QfEscapeControls(text) : std::string(text);
}

#include "IdException.h"

#include <cstring>

std::string IdSystemErrorText(int err)
{
    // strerror may share one buffer between threads; the GNU strerror_r fills ours or
    // returns a text of its own.
    char buf[256] = {};
    return strerror_r(err, buf, sizeof buf);
}

std::string IdSocketErrorText(int err)
{
    std::string text = IdSystemErrorText(err);
    if (!text.empty() && text.back() != '.')
        text += '.';
    return "Socket Error # " + std::to_string(err) + "\r\n" + text;
}

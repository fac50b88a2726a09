#include "IdException.h"

#include <cstring>

std::string IdSocketErrorText(int err)
{
    std::string text = std::strerror(err);
    if (!text.empty() && text.back() != '.')
        text += '.';
    return "Socket Error # " + std::to_string(err) + "\r\n" + text;
}

#include "QfOptionValues.h"

TQfOptions QfOptions;
bool InternetQuestion = true;
bool CheckOnlineStatus = true;

int TQfOptions::ProxyPortNumber() const
{
    if (ProxyPort.empty() || ProxyPort.size() > 5)
        return 0;
    int value = 0;
    for (char c : ProxyPort) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value <= 65535 ? value : 0;
}

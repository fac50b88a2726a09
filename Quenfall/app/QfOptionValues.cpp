/*
 * Holds the option globals' storage and turns the typed port into a number.
 */
#include "QfOptionValues.h"

#include "IdText.h"

TQfOptions QfOptions;
bool InternetQuestion = true;
bool CheckOnlineStatus = true;

int TQfOptions::ProxyPortNumber() const
{
    unsigned long long value = 0;
    return IdTryParseDigits(ProxyPort, 65535, value) ? int(value) : 0;
}

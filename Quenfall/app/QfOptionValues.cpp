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

int Qf_TlsChoiceIndex(TIdTlsMode mode)
{
    switch (mode) {
    case TIdTlsMode::Auto:
        return 1;
    case TIdTlsMode::Required:
        return 2;
    default:
        return 0;
    }
}

TIdTlsMode Qf_TlsChoiceMode(int index)
{
    return index == 1 ? TIdTlsMode::Auto : index == 2 ? TIdTlsMode::Required : TIdTlsMode::Plain;
}

// Settings types of the FTP engine.
#pragma once

#include "IdSessionTypes.h"

#include <cstdint>
#include <string>

enum class TIdFtpProxyType {
    fpcmNone,
    fpcmUserSite,
    fpcmSite,
    fpcmOpen,
    fpcmUserPass,
    fpcmTransparent,
    fpcmUserHostFireWallID,
    fpcmNovellBorder,
    fpcmHttpProxyWithFtp,
    fpcmCustomProxy
};

enum class TIdIPVersion { Id_IPv4, Id_IPv6 };

struct TIdFtpProxySettings {
    TIdFtpProxyType ProxyType = TIdFtpProxyType::fpcmNone;
    std::string Host;
    uint16_t Port = 0;
    std::string UserName;
    std::string Password;
};

struct TIdFTPClientIdentifier {
    std::string ClientName;
    std::string ClientVersion;
    std::string PlatformDescription;
};

// Server time zone as learnt from "SITE ZONE"; GMTOffset in days (date-time units).
struct TIdFTPTZInfo {
    double GMTOffset = 0.0;
    bool GMTOffsetAvailable = false;
};

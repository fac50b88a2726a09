// The engine under a transcript test: our login data, a short read time-out.
#pragma once

#include "IdFTP.h"
#include "ScriptedDialogue.h"

#include <memory>

inline std::unique_ptr<TIdFTP> makeFtp(uint16_t port)
{
    auto ftp = std::make_unique<TIdFTP>();
    ftp->Host = "127.0.0.1";
    ftp->Port = port;
    ftp->Username = "bob";
    ftp->Password = "secret";
    ftp->ReadTimeout = 5000;
    return ftp;
}

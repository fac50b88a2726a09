// Shared bits of the engine's transcript tests.
#pragma once

#include "IdFTP.h"
#include "ScriptedFtpServer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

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

// The server side of a plain login with our defaults (HOST, USER/PASS, FEAT without
// extras, TYPE A, SYST, TYPE A).
inline ScriptedFtpServer& plainLogin(ScriptedFtpServer& srv, const std::string& feat = "211-Features:\n SIZE\n211 End")
{
    return srv.send("220 Scripted server ready")
        .on("HOST [127.0.0.1]", "220 Host accepted")
        .on("USER bob", "331 Password required")
        .on("PASS secret", "230 Logged in")
        .on("FEAT", feat)
        .on("TYPE A", "200 Type set to A")
        .on("SYST", "215 UNIX Type: L8")
        .on("TYPE A", "200 Type set to A");
}

inline void expectScriptOk(ScriptedFtpServer& srv)
{
    const auto errors = srv.finish();
    for (const auto& e : errors)
        ADD_FAILURE() << "server script: " << e;
}

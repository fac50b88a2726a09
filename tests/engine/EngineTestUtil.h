// Shared bits of the engine's transcript tests.
#pragma once

#include "IdFTP.h"
#include "ScriptedFtpServer.h"

#include <algorithm>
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

using Lines = std::vector<std::string>;

// What the client sends for plainLogin(), then `rest`.
inline Lines loginThen(const Lines& rest)
{
    Lines all{"HOST [127.0.0.1]", "USER bob", "PASS secret", "FEAT", "TYPE A", "SYST", "TYPE A"};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// Ends a transcript test: the script ran to its end, and the client sent exactly `dialogue`
// over all its control connections, nothing left out and nothing added. A line ending in
// '*' matches any line that starts with the text before it (PORT and EPRT name our port).
inline void expectDialogue(ScriptedFtpServer& srv, const Lines& dialogue)
{
    expectScriptOk(srv);
    const Lines got = srv.received();
    bool same = got.size() == dialogue.size();
    for (size_t i = 0; same && i < got.size(); ++i) {
        const std::string& want = dialogue[i];
        same = !want.empty() && want.back() == '*' ? got[i].rfind(want.substr(0, want.size() - 1), 0) == 0
                                                   : got[i] == want;
    }
    if (same)
        return;
    std::string table;
    for (size_t i = 0; i < std::max(got.size(), dialogue.size()); ++i)
        table +=
            "\n  " + std::string(i < dialogue.size() ? dialogue[i] : "-") + " | " + (i < got.size() ? got[i] : "-");
    ADD_FAILURE() << "the client's dialogue differs (expected | sent):" << table;
}

// Shared bits of the transcript tests (engine, window, tool): our default login as a
// table, and the end of a test that compares what the client sent with the script.
#pragma once

#include "ScriptedFtpServer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// The server side of a plain login with our defaults (HOST, USER/PASS, FEAT without
// extras, TYPE A, SYST, TYPE A).
inline ScriptedDialogue plainLoginDialogue(const std::string& feat = "211-Features:\n SIZE\n211 End")
{
    return {{"HOST [127.0.0.1]", "220 Host accepted"},
            {"USER bob", "331 Password required"},
            {"PASS secret", "230 Logged in"},
            {"FEAT", feat},
            {"TYPE A", "200 Type set to A"},
            {"SYST", "215 UNIX Type: L8"},
            {"TYPE A", "200 Type set to A"}};
}

inline ScriptedFtpServer& plainLogin(ScriptedFtpServer& srv, const std::string& feat = "211-Features:\n SIZE\n211 End")
{
    return srv.send("220 Scripted server ready").dialogue(plainLoginDialogue(feat));
}

inline void expectScriptOk(ScriptedFtpServer& srv)
{
    const auto errors = srv.finish();
    for (const auto& e : errors)
        ADD_FAILURE() << "server script: " << e;
}

// Ends a transcript test: the script ran to its end, and the client sent exactly
// `dialogue` over all its control connections, nothing left out and nothing added. A
// line ending in '*' matches any line that starts with the text before it (PORT and EPRT
// name our port).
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

// The same, with the lines the script itself expects: the dialogue is written once.
inline void expectDialogue(ScriptedFtpServer& srv) { expectDialogue(srv, srv.transcript()); }

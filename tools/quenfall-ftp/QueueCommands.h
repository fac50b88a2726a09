// get -r and put -r: whole folders through the transfer queue, several connections at once.
#pragma once

#include "Session.h"

// ftp is the tool's logged-in engine: each worker gets a session with its settings.
int QfRunTreeGet(TIdFTP& ftp, const ToolOptions& opts, const std::vector<std::string>& args);
int QfRunTreePut(TIdFTP& ftp, const ToolOptions& opts, const std::vector<std::string>& args);
